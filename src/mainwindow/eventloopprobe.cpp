#include "mainwindow/eventloopprobe.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <utility>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#ifdef PELVORA_HAVE_GLIB
#include <glib.h>
#endif

namespace mainwindow {

namespace {

constexpr qint64 kReportedGapMs = 20;

#ifdef PELVORA_HAVE_GLIB
// GLib's poll hook is a plain function: it reaches the one probe of the window thread through these.
EventLoopProbe* pollProbe = nullptr;
GPollFunc originalPoll = nullptr;

gint probedPoll(GPollFD* fds, guint count, gint timeout)
{
    if (pollProbe)
        pollProbe->entering();
    const gint result = originalPoll(fds, count, timeout);
    if (pollProbe)
        pollProbe->leaving();
    return result;
}
#endif

// What the SIGUSR2 handler needs, set before it is installed: a handler may only read plain data and make
// async-signal-safe calls.
int cpuFd = -1;
clockid_t windowClock = CLOCK_THREAD_CPUTIME_ID;
struct sigaction previousAction = {};

qint64 clockNs(clockid_t id)
{
    timespec t{};
    clock_gettime(id, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

char* putNumber(char* at, qint64 v)
{
    char digits[24];
    int n = 0;
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v > 0);
    while (n > 0)
        *at++ = digits[--n];
    return at;
}

void answerCpu(int)
{
    const int saved = errno;
    char line[96];
    char* at = line;
    for (const char c : {'c', 'p', 'u'})
        *at++ = c;
    // The thread's clock first: read after it, the process's figure holds all the thread had used.
    const qint64 window = clockNs(windowClock);
    const qint64 process = clockNs(CLOCK_PROCESS_CPUTIME_ID);
    for (const qint64 v : {clockNs(CLOCK_MONOTONIC), process, window}) {
        *at++ = ' ';
        at = putNumber(at, qMax<qint64>(v, 0));
    }
    *at++ = '\n';
    // O_APPEND: the line lands whole at the end, whatever the window thread is writing.
    [[maybe_unused]] const ssize_t written = ::write(cpuFd, line, size_t(at - line));
    errno = saved;
}

} // namespace

EventLoopProbe* EventLoopProbe::startFromEnvironment(QObject* parent)
{
    const QString path = qEnvironmentVariable("PELVORA_LOOP_PROBE");
    if (path.isEmpty())
        return nullptr;
    auto* probe = new EventLoopProbe(path, parent);
    probe->answerCpuQueries();
    return probe;
}

qint64 EventLoopProbe::monotonicNs()
{
    // steady_clock is the monotonic clock, the one the benchmark reads too.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

EventLoopProbe::EventLoopProbe(const QString& path, QObject* parent, Clock clock)
    : QObject(parent), out_(path), clock_(std::move(clock))
{
    // Emptied, then written at its end only, so the CPU lines written from outside Qt never overlap ours.
    if (out_.open(QIODevice::WriteOnly | QIODevice::Truncate))
        out_.close();
    out_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
    backNs_ = clock_();
#ifdef PELVORA_HAVE_GLIB
    // Qt's GLib loop in the application's thread runs GLib's default context.
    QAbstractEventDispatcher* loop = QThread::currentThread()->eventDispatcher();
    if (!pollProbe && loop && loop->inherits("QEventDispatcherGlib") &&
        QThread::currentThread() == QCoreApplication::instance()->thread()) {
        GMainContext* context = g_main_context_default();
        originalPoll = g_main_context_get_poll_func(context);
        pollProbe = this;
        g_main_context_set_poll_func(context, probedPoll);
        hookedPoll_ = true;
        return;
    }
#endif
    // Without the poll hook: a delivered event means the loop turned; "about to block" starts a possible sleep.
    QCoreApplication::instance()->installEventFilter(this);
    if (QAbstractEventDispatcher* dispatcher = QThread::currentThread()->eventDispatcher()) {
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { entering(); });
        connect(dispatcher, &QAbstractEventDispatcher::awake, this, [this] { leaving(); });
    }
}

EventLoopProbe::~EventLoopProbe()
{
    if (answersCpu_) {
        sigaction(SIGUSR2, &previousAction, nullptr);
        ::close(std::exchange(cpuFd, -1));
    }
#ifdef PELVORA_HAVE_GLIB
    if (hookedPoll_) {
        g_main_context_set_poll_func(g_main_context_default(), originalPoll);
        pollProbe = nullptr;
    }
#endif
}

namespace {
// Asks its question at the turn after each event the watched objects get, until the answer is yes.
class ReadyWatch : public QObject
{
public:
    ReadyWatch(QObject* parent, std::function<bool()> ready, std::function<void()> then)
        : QObject(parent), ready_(std::move(ready)), then_(std::move(then))
    {}
    void ask()
    {
        if (asked_)
            return;
        asked_ = true;
        QTimer::singleShot(0, this, [this] {
            asked_ = false;
            if (done_ || !ready_())
                return;
            done_ = true;
            then_();
            deleteLater(); // its filters go with it
        });
    }

protected:
    bool eventFilter(QObject*, QEvent*) override
    {
        if (!done_)
            ask();
        return false;
    }

private:
    std::function<bool()> ready_;
    std::function<void()> then_;
    bool asked_ = false;
    bool done_ = false;
};
} // namespace

void EventLoopProbe::noteReadyWhen(std::function<bool()> ready, const QList<QObject*>& watched)
{
    auto* watch = new ReadyWatch(this, std::move(ready), [this] {
        if (out_.isOpen()) {
            out_.write("ready " + QByteArray::number(clock_() / 1000000) + '\n');
            out_.flush();
        }
    });
    for (QObject* o : watched)
        if (o)
            o->installEventFilter(watch);
    watch->ask();
}

void EventLoopProbe::answerCpuQueries()
{
    if (cpuFd >= 0 || !out_.isOpen())
        return;
    if (pthread_getcpuclockid(pthread_self(), &windowClock) != 0)
        return;
    cpuFd = ::open(QFile::encodeName(out_.fileName()).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (cpuFd < 0)
        return;
    struct sigaction action = {};
    action.sa_handler = answerCpu;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR2, &action, &previousAction);
    answersCpu_ = true;
}

bool EventLoopProbe::eventFilter(QObject*, QEvent*)
{
    if (!inPoll_)
        entering();
    leaving();
    return false;
}

void EventLoopProbe::entering()
{
    const qint64 now = clock_();
    if (!inPoll_)
        report((now - backNs_) / 1000000, now);
    inPoll_ = true;
}

void EventLoopProbe::leaving()
{
    inPoll_ = false;
    backNs_ = clock_();
}

void EventLoopProbe::report(qint64 gapMs, qint64 nowNs)
{
    if (gapMs <= kReportedGapMs || !out_.isOpen())
        return;
    out_.write(QByteArray::number(nowNs / 1000000) + ' ' + QByteArray::number(gapMs) + '\n');
    out_.flush();
}

} // namespace mainwindow
