// The window benchmarks' freezes as the user sees them: bench/windowping pings the benchmark's own main window from
// outside every 2 ms (the window thread answers, after any wait for a processor), and an idle bare Qt window on the
// same display (bench/trivialwindow) is pinged the same way, so each figure has the machine's own beside it. Only on
// an X display; elsewhere the figures are -1.
#pragma once

#include <functional>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <time.h>

#include <algorithm>
#include <memory>

inline double MonotonicMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Ends a helper the benchmark started (asked first, so it writes what it still owes).
inline void EndHelper(QProcess* p)
{
    if (!p)
        return;
    p->terminate();
    if (!p->waitForFinished(3000))
        p->kill();
    p->waitForFinished(1000);
}

class OutsidePings
{
public:
    // Starts pinging the main window of this process and of a bare window it starts beside it; returns once both
    // answer (the event loop turned meanwhile). No pings without an X display or the helpers.
    OutsidePings()
    {
        const QString dir = QCoreApplication::applicationDirPath();
        if (QGuiApplication::platformName() != QStringLiteral("xcb") || !QFile::exists(dir + "/windowping") ||
            !QFile::exists(dir + "/trivialwindow") || !folder_.isValid())
            return;
        bare_ = std::make_unique<QProcess>();
        bare_->start(dir + "/trivialwindow", {QStringLiteral("--idle")});
        if (!bare_->waitForStarted())
            return;
        ours_ = ping(QCoreApplication::applicationPid(), QStringLiteral("ours.txt"));
        theirs_ = ping(bare_->processId(), QStringLiteral("bare.txt"));
        QElapsedTimer waited;
        waited.start();
        while ((!answered(QStringLiteral("ours.txt")) || !answered(QStringLiteral("bare.txt"))) &&
               waited.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // The bare window's web engine has started before anything is measured: its last 100 answers came within
        // 20 ms (or 15 s have passed).
        while (waited.elapsed() < 15000 && !settled(QStringLiteral("bare.txt")))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        on_ = answered(QStringLiteral("ours.txt")) && answered(QStringLiteral("bare.txt"));
    }

    ~OutsidePings()
    {
        for (QProcess* p : {ours_.get(), theirs_.get(), bare_.get()})
            EndHelper(p);
    }

    bool on() const { return on_; }

    // The longest wait for an answer to a ping sent from `fromMs` to `toMs` (MonotonicMs()), of this window and of
    // the bare one; -1 without pings. Turns the event loop a little first, so the stretch's last pings are answered.
    std::pair<double, double> longest(double fromMs, double toMs) const
    {
        if (!on_)
            return {-1, -1};
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 30)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return {longestIn(QStringLiteral("ours.txt"), fromMs, toMs), longestIn(QStringLiteral("bare.txt"), fromMs, toMs)};
    }

private:
    std::unique_ptr<QProcess> ping(qint64 pid, const QString& file)
    {
        auto p = std::make_unique<QProcess>();
        p->start(QCoreApplication::applicationDirPath() + "/windowping",
                 {QString::number(pid), folder_.filePath(file)});
        p->waitForStarted();
        return p;
    }

    bool answered(const QString& file) const { return QFile(folder_.filePath(file)).size() > 0; }

    bool settled(const QString& file) const
    {
        QFile f(folder_.filePath(file));
        if (!f.open(QIODevice::ReadOnly))
            return false;
        const QList<QByteArray> lines = f.readAll().split('\n');
        int recent = 0;
        for (qsizetype i = lines.size() - 1; i >= 0 && recent < 100; --i) {
            const QList<QByteArray> parts = lines[i].split(' ');
            if (parts.size() != 2)
                continue;
            if (parts[1].toDouble() > 20)
                return false;
            ++recent;
        }
        return recent == 100;
    }

    double longestIn(const QString& file, double fromMs, double toMs) const
    {
        QFile f(folder_.filePath(file));
        double worst = 0;
        if (!f.open(QIODevice::ReadOnly))
            return worst;
        while (!f.atEnd()) {
            const QList<QByteArray> parts = f.readLine().simplified().split(' ');
            if (parts.size() != 2)
                continue;
            const double sent = parts[0].toDouble();
            if (sent >= fromMs && sent <= toMs)
                worst = std::max(worst, parts[1].toDouble());
        }
        return worst;
    }

    QTemporaryDir folder_;
    std::unique_ptr<QProcess> bare_, ours_, theirs_;
    bool on_ = false;
};

// The worst freezes over a benchmark's runs: as the user sees them (pinged from outside, or the loop's own figure
// when there are no pings), the window thread's longest stretch away from its event loop, and the bare window's.
struct WorstFreezes
{
    double outside = 0, loop = 0, bare = -1;

    // One run from `fromMs` to now, whose loop stretched at most `loopMs` away from its events.
    void add(const OutsidePings& pings, double fromMs, double loopMs)
    {
        const auto [ours, bareMs] = pings.longest(fromMs, MonotonicMs());
        loop = std::max(loop, loopMs);
        outside = std::max(outside, pings.on() ? ours : loopMs);
        bare = std::max(bare, bareMs);
    }
    // As the counters freeze_ms, loop_freeze_ms and bare_freeze_ms.
    template <typename Counters> void report(Counters& counters) const
    {
        counters["freeze_ms"] = outside;
        counters["loop_freeze_ms"] = loop;
        counters["bare_freeze_ms"] = bare;
    }
};

// A click and the wait for what it starts: `click` runs, then the loop turns until `ended` says so or `limitMs` have
// passed. The time it took and the loop's longest stretch away from its events (the click itself included), from
// `fromMs` (MonotonicMs() as it was clicked) on. With `waitForEvents` the loop sleeps between events as the program's
// own does (something must wake it), rather than spinning beside work that wants the processor.
struct ClickedRun
{
    double fromMs = 0;
    double ms = 0;
    double loopFreezeMs = 0;
    bool ended = false;
};
inline ClickedRun ClickAndWait(const std::function<void()>& click, const std::function<bool()>& ended, qint64 limitMs,
                               bool waitForEvents = false)
{
    ClickedRun r;
    QElapsedTimer clock;
    r.fromMs = MonotonicMs();
    clock.start();
    click();
    r.loopFreezeMs = double(clock.nsecsElapsed()) / 1e6;
    while (!(r.ended = ended()) && clock.elapsed() < limitMs) {
        const qint64 before = clock.nsecsElapsed();
        if (waitForEvents)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        else
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        r.loopFreezeMs = std::max(r.loopFreezeMs, double(clock.nsecsElapsed() - before) / 1e6);
    }
    r.ms = double(clock.nsecsElapsed()) / 1e6;
    return r;
}

