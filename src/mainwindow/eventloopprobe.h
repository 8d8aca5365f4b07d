// For the whole-program benchmark: when PELVORA_LOOP_PROBE names a file, notes every stretch longer than 20 ms in
// which the window thread did not get back to its event loop, one line per gap: the monotonic time it ended (ms)
// and its length (ms). Measuring must not cost the program what it measures, so nothing ticks: with GLib's loop
// the probe sits in the loop's poll (a gap is the time between leaving one poll and entering the next, sleeps
// excluded); elsewhere it watches event deliveries and the loop's announced sleeps. Asked by SIGUSR2, it notes the
// processor time the process and its window thread have used, to the nanosecond.
#pragma once

#include <QFile>
#include <QObject>

#include <functional>

namespace mainwindow {

class EventLoopProbe : public QObject
{
public:
    // Null when the variable is not set.
    static EventLoopProbe* startFromEnvironment(QObject* parent);
    // Monotonic time in nanoseconds; tests give a clock of their own so no figure depends on the machine's load.
    using Clock = std::function<qint64()>;
    static qint64 monotonicNs();

    // Watches the current thread's event loop and writes to `path`.
    EventLoopProbe(const QString& path, QObject* parent, Clock clock = &EventLoopProbe::monotonicNs);
    ~EventLoopProbe() override;

    // Writes one line "ready <ms>" (monotonic clock) at the first turn of the loop at which `ready` holds: the
    // start-up benchmark's end of start-up. `ready` is asked now and after each event `watched` get (the window's
    // exposure and activation come as such events), never on a timer: a window that is never activated costs the
    // loop nothing.
    void noteReadyWhen(std::function<bool()> ready, const QList<QObject*>& watched);

    // From now on each SIGUSR2 appends one line "cpu <monotonic ns> <process CPU ns> <window thread CPU ns>", the
    // window thread being the calling one. The process's own figures in /proc count in ticks of 10 ms and lose the
    // threads that have ended; a run of a twentieth of a second needs better. Answered in the signal handler, so a
    // busy window thread does not delay the reading.
    void answerCpuQueries();

    // The loop goes to look for work (and may sleep), and comes back with it.
    void entering();
    void leaving();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void report(qint64 gapMs, qint64 nowNs);

    QFile out_;
    Clock clock_;
    qint64 backNs_ = 0;   // when the loop last came back with work
    bool inPoll_ = false; // between entering and leaving the thread may sleep: no gap
    bool hookedPoll_ = false;
    bool answersCpu_ = false; // this probe installed the SIGUSR2 handler
};

} // namespace mainwindow
