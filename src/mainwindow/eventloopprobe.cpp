#include "mainwindow/eventloopprobe.h"

namespace mainwindow {

namespace {
constexpr int kTickMs = 5;
constexpr qint64 kReportedGapMs = 20;
} // namespace

EventLoopProbe* EventLoopProbe::startFromEnvironment(QObject* parent)
{
    const QString path = qEnvironmentVariable("PELVORA_LOOP_PROBE");
    return path.isEmpty() ? nullptr : new EventLoopProbe(path, parent);
}

EventLoopProbe::EventLoopProbe(const QString& path, QObject* parent) : QObject(parent), out_(path)
{
    out_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(kTickMs);
    connect(&timer_, &QTimer::timeout, this, &EventLoopProbe::tick);
    since_.start();
    timer_.start();
}

void EventLoopProbe::tick()
{
    const qint64 gap = since_.restart();
    if (gap <= kReportedGapMs || !out_.isOpen())
        return;
    // QElapsedTimer counts on the monotonic clock, the one the benchmark reads too.
    QElapsedTimer now;
    now.start();
    out_.write(QByteArray::number(now.msecsSinceReference()) + ' ' + QByteArray::number(gap) + '\n');
    out_.flush();
}

} // namespace mainwindow
