// Lets what a run shows reach the screen at most twice a second. Each redraw of the window costs a frame
// (about as much as storing a chapter), and nobody reads a status text that changes fifty times a second; so while
// pacing is on, a change goes to the screen at once only when the last one is an interval old, and otherwise at
// the end of that interval, merged with every later change of the same kind. Off, every change goes straight
// through.
#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <map>

namespace mainwindow {

class DisplayPacer : public QObject
{
    Q_OBJECT
public:
    explicit DisplayPacer(int intervalMs = 500, QObject* parent = nullptr);

    // Turning pacing off shows every pending change now.
    void setActive(bool active);
    bool isActive() const { return active_; }
    // Shows a change of one kind (a status panel, the progress page, the list): now, or with the next batch, where
    // the latest `show` given for the kind is the one that runs.
    void post(int kind, std::function<void()> show);
    // Shows every pending change now.
    void flush();

private:
    void tick();

    QTimer timer_;
    std::map<int, std::function<void()>> pending_;
    bool active_ = false;
};

} // namespace mainwindow
