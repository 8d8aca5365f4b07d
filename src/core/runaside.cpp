#include "core/runaside.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <limits>
#include <memory>
#include <vector>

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

AsideWork::AsideWork(const std::function<void()>& work)
{
    if (!QCoreApplication::instance()) {
        work();
        return;
    }
    worker_.reset(QThread::create(work));
    worker_->start();
}

AsideWork::~AsideWork()
{
    finish({});
}

bool AsideWork::done() const
{
    return !worker_ || worker_->isFinished();
}

void AsideWork::wait() const
{
    if (worker_)
        worker_->wait();
}

void AsideWork::finish(const std::function<void()>& yield)
{
    if (!worker_)
        return;
    // The window thread turns only through the yield, as it does in the loops of the engines. The yield itself
    // decides whether a turn is due; waking more often than that keeps a late wake-up on a busy machine from
    // stretching the gap between turns.
    constexpr int kTurnMs = 4;
    if (!yield)
        worker_->wait();
    while (!worker_->wait(QDeadlineTimer(kTurnMs)))
        yield();
    worker_.reset();
}

namespace {

// Starts `work` over the ranges of [0, count) on several worker threads.
std::vector<std::unique_ptr<QThread>> startRanges(qsizetype count,
                                                  const std::function<void(qsizetype, qsizetype)>& work)
{
    constexpr int kMostThreads = 4;
    const int threads = qBound(1, QThread::idealThreadCount() - 1, kMostThreads);
    const qsizetype step = (count + threads - 1) / threads;
    std::vector<std::unique_ptr<QThread>> workers;
    for (qsizetype from = 0; from < count; from += step) {
        const qsizetype to = qMin(count, from + step);
        workers.emplace_back(QThread::create([&work, from, to] { work(from, to); }));
        workers.back()->start();
    }
    return workers;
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
    for (const auto& worker : startRanges(count, work))
        worker->wait();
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
    const std::vector<std::unique_ptr<QThread>> workers = startRanges(count, work);
    constexpr int kTurnMs = 4;
    for (auto& worker : workers) {
        while (!worker->wait(QDeadlineTimer(kTurnMs)))
            yield();
    }
}

} // namespace core
