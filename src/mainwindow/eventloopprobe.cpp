#include "mainwindow/eventloopprobe.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <chrono>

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

} // namespace

EventLoopProbe* EventLoopProbe::startFromEnvironment(QObject* parent)
{
    const QString path = qEnvironmentVariable("PELVORA_LOOP_PROBE");
    return path.isEmpty() ? nullptr : new EventLoopProbe(path, parent);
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
    out_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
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
#ifdef PELVORA_HAVE_GLIB
    if (hookedPoll_) {
        g_main_context_set_poll_func(g_main_context_default(), originalPoll);
        pollProbe = nullptr;
    }
#endif
}

void EventLoopProbe::noteReadyWhen(std::function<bool()> ready)
{
    auto* check = new QTimer(this);
    check->setInterval(1);
    connect(check, &QTimer::timeout, this, [this, check, ready = std::move(ready)] {
        if (!ready())
            return;
        check->stop();
        check->deleteLater();
        if (out_.isOpen()) {
            out_.write("ready " + QByteArray::number(clock_() / 1000000) + '\n');
            out_.flush();
        }
    });
    check->start();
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
