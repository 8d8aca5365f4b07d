#include "app/whenshownandidle.h"

#include <QAbstractEventDispatcher>
#include <QEvent>
#include <QThread>
#include <QWidget>

namespace app {

void WhenShownAndIdle::then(QWidget& window, std::function<void()> step)
{
    new WhenShownAndIdle(window, std::move(step));
}

WhenShownAndIdle::WhenShownAndIdle(QWidget& window, std::function<void()> step)
    : QObject(&window), step_(std::move(step))
{
    window.installEventFilter(this);
    if (window.isVisible())
        shown();
}

bool WhenShownAndIdle::eventFilter(QObject*, QEvent* event)
{
    if (event->type() == QEvent::Show)
        shown();
    return false;
}

void WhenShownAndIdle::shown()
{
    if (shown_)
        return;
    shown_ = true;
    // The loop is about to wait for events: everything start-up had queued (its first paint, the window's own
    // start steps) has been handled by then.
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread());
    if (!dispatcher)
        return;
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &WhenShownAndIdle::idle);
}

void WhenShownAndIdle::idle()
{
    if (!step_)
        return;
    const std::function<void()> step = std::move(step_);
    step_ = nullptr;
    QObject::disconnect(QAbstractEventDispatcher::instance(thread()), nullptr, this, nullptr);
    deleteLater();
    step();
}

} // namespace app
