// A step that waits until start-up is over: it runs once, the first time the event loop has nothing left to do after
// the main window was shown, so work that would only compete with start-up (the stale-file sweep) does not. Whether
// the window is active, minimised at once, hidden in the tray or never focused by the desktop does not matter.
#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace app {

class WhenShownAndIdle : public QObject
{
public:
    // Runs `step` once `window` has been shown and the event loop is idle (at once, on the next idle turn, when the
    // window is already shown); never when the window goes before that.
    static void then(QWidget& window, std::function<void()> step);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WhenShownAndIdle(QWidget& window, std::function<void()> step);
    void shown();
    void idle();

    std::function<void()> step_;
    bool shown_ = false;
};

} // namespace app
