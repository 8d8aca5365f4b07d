// For the whole-program benchmark: when PELVORA_LOOP_PROBE names a file, a 5 ms timer notes every time the event
// loop went longer than 20 ms without turning, one line per gap: the monotonic time it ended (ms) and its length.
#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTimer>

namespace mainwindow {

class EventLoopProbe : public QObject
{
public:
    // Null when the variable is not set.
    static EventLoopProbe* startFromEnvironment(QObject* parent);

private:
    EventLoopProbe(const QString& path, QObject* parent);
    void tick();

    QFile out_;
    QTimer timer_;
    QElapsedTimer since_;
};

} // namespace mainwindow
