#include "core/tasks/runaside.h"

#include "core/tasks/task.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QThread>
#include <QThreadPool>
#include <QWaitCondition>

#include <atomic>
#include <limits>
#include <memory>
#include <system_error>
#include <thread>

namespace core {

void runAside(const std::function<void()>& work, const std::function<void()>& yield)
{
    runAside(work, {}, yield, std::numeric_limits<qsizetype>::max());
}

void runAside(const std::function<void()>& work, const std::function<void()>& yield, qsizetype textSize)
{
    runAside(work, {}, yield, textSize);
}

void runAside(const std::function<void()>& work, const std::function<void()>& meanwhile,
              const std::function<void()>& yield, qsizetype textSize)
{
    // About the size of a contents page of a thousand chapters: passes over it take a few milliseconds.
    constexpr qsizetype kAsideFrom = 200 * 1000;
    if (!yield || !QCoreApplication::instance() || textSize < kAsideFrom) {
        work();
        if (meanwhile)
            meanwhile();
        return;
    }
    AsideWork worker(work);
    if (meanwhile)
        meanwhile();
    worker.finish(yield);
}

// The work of an AsideWork and whether it has ended, shared with the thread that runs it.
struct AsideWork::State
{
    std::function<void()> work;
    QMutex mutex;
    QWaitCondition ended;
    bool done = false;
    std::function<void()> onEnd; // set while a task waits for the end

    void run()
    {
        work();
        QMutexLocker lock(&mutex);
        done = true;
        ended.wakeAll();
        if (onEnd)
            onEnd();
    }
    // True when the work ended within the deadline.
    bool wait(QDeadlineTimer deadline)
    {
        QMutexLocker lock(&mutex);
        while (!done)
            if (!ended.wait(&mutex, deadline))
                return done;
        return true;
    }
};

namespace {

// Work for a thread kept by Qt's shared pool: a thread started for each piece of work costs more, in this program's
// short passes over a page, than the pass itself. When every kept thread is taken, a thread of its own runs it, so
// work that waits for other work never waits for a pool it fills.
void startPooled(std::function<void()> run)
{
    QThreadPool* pool = QThreadPool::globalInstance();
    if (pool->tryStart(run))
        return;
    // The work's owner waits for its end through the shared state; the thread needs nothing else.
    try {
        std::thread(run).detach();
    } catch (const std::system_error&) {
        run(); // no thread to be had: here, as without an application object
    }
}

// A task waits for work on other threads without holding the window thread: it is taken up again when the work
// ends (the last one to end calls `onEnd`, under the mutex).
void waitInTask(QMutex& mutex, const bool& done, std::function<void()>& onEnd)
{
    TaskLoop loop;
    {
        QMutexLocker lock(&mutex);
        if (done)
            return;
        onEnd = [&loop] { loop.quitFromAnyThread(); };
    }
    loop.exec();
    QMutexLocker lock(&mutex);
    onEnd = nullptr; // the loop goes; the work can no longer reach it
}

} // namespace

AsideWork::AsideWork(const std::function<void()>& work)
{
    if (!QCoreApplication::instance()) {
        work();
        return;
    }
    state_ = std::make_shared<State>();
    state_->work = work;
    startPooled([state = state_] { state->run(); });
}

AsideWork::~AsideWork()
{
    finish({});
}

bool AsideWork::done() const
{
    if (!state_)
        return true;
    QMutexLocker lock(&state_->mutex);
    return state_->done;
}

void AsideWork::wait() const
{
    if (state_)
        state_->wait(QDeadlineTimer(QDeadlineTimer::Forever));
}

void AsideWork::finish(const std::function<void()>& yield)
{
    if (!state_)
        return;
    // The window thread turns only through the yield, as it does in the loops of the engines. The yield itself
    // decides whether a turn is due; waking more often than that keeps a late wake-up on a busy machine from
    // stretching the gap between turns.
    constexpr int kTurnMs = 4;
    if (!yield)
        state_->wait(QDeadlineTimer(QDeadlineTimer::Forever));
    else if (TaskLoop::suspends())
        waitInTask(state_->mutex, state_->done, state_->onEnd);
    while (!state_->wait(QDeadlineTimer(kTurnMs)))
        yield();
    state_.reset();
}

namespace {

// The ranges of [0, count), handed out one at a time to whichever thread asks next. The thread that started them
// takes ranges too, so they all end even when no pooled thread is free.
class Ranges
{
public:
    Ranges(qsizetype count, int pieces, const std::function<void(qsizetype, qsizetype)>& work)
        : work_(&work), count_(count), pieces_(pieces), step_((count + pieces - 1) / pieces)
    {}
    // Runs one range not yet taken; false when none is left (the work is not touched then).
    bool runOne()
    {
        const int k = next_.fetch_add(1);
        if (k >= pieces_)
            return false;
        const qsizetype from = qMin(count_, k * step_);
        (*work_)(from, qMin(count_, from + step_));
        QMutexLocker lock(&mutex_);
        if (++done_ == pieces_) {
            allDone_ = true;
            ended_.wakeAll();
            if (onEnd_)
                onEnd_();
        }
        return true;
    }
    // Returns when every range ended; the task waits without holding the thread.
    void waitInTask() { core::waitInTask(mutex_, allDone_, onEnd_); }
    // True when every range ended within the deadline.
    bool wait(QDeadlineTimer deadline)
    {
        QMutexLocker lock(&mutex_);
        while (done_ < pieces_)
            if (!ended_.wait(&mutex_, deadline))
                return done_ == pieces_;
        return true;
    }

private:
    const std::function<void(qsizetype, qsizetype)>* work_;
    const qsizetype count_;
    const int pieces_;
    const qsizetype step_;
    std::atomic<int> next_{0};
    QMutex mutex_;
    QWaitCondition ended_;
    int done_ = 0;
    bool allDone_ = false;
    std::function<void()> onEnd_;
};

// Hands the ranges of [0, count) to `helpers` pooled threads; the work must outlive the ranges' end.
std::shared_ptr<Ranges> startRanges(qsizetype count, const std::function<void(qsizetype, qsizetype)>& work, int pieces,
                                    int helpers)
{
    auto ranges = std::make_shared<Ranges>(count, pieces, work);
    for (int i = 0; i < helpers; ++i)
        QThreadPool::globalInstance()->start([ranges] {
            while (ranges->runOne()) {
            }
        });
    return ranges;
}

int rangeThreads()
{
    constexpr int kMostThreads = 4;
    return qBound(1, QThread::idealThreadCount() - 1, kMostThreads);
}

} // namespace

void runInRanges(qsizetype count, const std::function<void(qsizetype, qsizetype)>& work)
{
    // Below a few hundred items the threads cost more than they spare.
    constexpr qsizetype kAsideFrom = 256;
    if (count <= 0)
        return;
    if (!QCoreApplication::instance() || count < kAsideFrom) {
        work(0, count);
        return;
    }
    const int pieces = rangeThreads();
    const std::shared_ptr<Ranges> ranges = startRanges(count, work, pieces, pieces - 1);
    while (ranges->runOne()) {
    }
    ranges->wait(QDeadlineTimer(QDeadlineTimer::Forever));
}

void runInPieces(qsizetype count, qsizetype piece, const std::function<void(qsizetype, qsizetype)>& work)
{
    if (count <= 0)
        return;
    piece = qMax<qsizetype>(1, piece);
    const qsizetype pieces = (count + piece - 1) / piece;
    if (!QCoreApplication::instance() || pieces < 2) {
        work(0, count);
        return;
    }
    // A thread for each core: pieces of this kind are mostly the kernel's work for the thread (opening and reading
    // small files), and on a busy machine each thread is one more share of the processors.
    constexpr int kMostPieceThreads = 8;
    const int threads = qBound(1, QThread::idealThreadCount(), kMostPieceThreads);
    const int helpers = int(qMin<qsizetype>(pieces, threads)) - 1;
    const std::shared_ptr<Ranges> ranges = startRanges(count, work, int(pieces), helpers);
    while (ranges->runOne()) {
    }
    ranges->wait(QDeadlineTimer(QDeadlineTimer::Forever));
}

void runAsideInRanges(qsizetype count, const std::function<void(qsizetype, qsizetype)>& work,
                      const std::function<void()>& yield)
{
    // Below a few thousand items the threads cost more than they spare.
    constexpr qsizetype kAsideFrom = 4000;
    if (count <= 0)
        return;
    if (!yield) {
        work(0, count);
        return;
    }
    if (!QCoreApplication::instance() || count < kAsideFrom) {
        // Right here, turning between pieces as a loop that yields once per item would.
        constexpr qsizetype kPiece = 256;
        for (qsizetype from = 0; from < count; from += kPiece) {
            yield();
            work(from, qMin(count, from + kPiece));
        }
        return;
    }
    const int pieces = rangeThreads();
    const std::shared_ptr<Ranges> ranges = startRanges(count, work, pieces, pieces);
    if (TaskLoop::suspends())
        ranges->waitInTask();
    constexpr int kTurnMs = 4;
    while (!ranges->wait(QDeadlineTimer(kTurnMs)))
        yield();
}

} // namespace core
