// A step that waits until the user has the window: it runs once, at the first turn of the event loop at which the
// main window is on screen and active, so work that would only compete with start-up (the stale-file sweep) does not.
#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace app {

class FirstActivation : public QObject
{
public:
    // Runs `step` once the shown window `window` is exposed and active (at once, on the next turn, when it already
    // is); never when the window goes before that.
    static void then(QWidget& window, std::function<void()> step);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FirstActivation(QWidget& window, std::function<void()> step);
    void checkSoon();
    void check();

    QWidget& window_;
    std::function<void()> step_;
    bool pending_ = false;
};

} // namespace app
