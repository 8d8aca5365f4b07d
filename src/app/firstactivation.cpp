/*
 * Listens to the window's events and the application's focus changes, and queues a check after
 * each relevant one until the window is exposed and active. The object is a child of the window,
 * so it goes with the window if the step never runs.
 */
#include "app/firstactivation.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace app {

void FirstActivation::then(QWidget& window, std::function<void()> step)
{
    new FirstActivation(window, std::move(step));
}

FirstActivation::FirstActivation(QWidget& window, std::function<void()> step)
    : QObject(&window), window_(window), step_(std::move(step))
{
    window_.installEventFilter(this);
    if (QWindow* handle = window_.windowHandle())
        handle->installEventFilter(this);
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this] { checkSoon(); });
    checkSoon();
}

bool FirstActivation::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Expose:
    case QEvent::Show:
    case QEvent::WindowActivate:
        // The event is seen before the window takes it: its state is read once it has.
        checkSoon();
        break;
    default:
        break;
    }
    return false;
}

void FirstActivation::checkSoon()
{
    // Several events in one turn share a single queued check; once the step is taken, no more are
    // queued.
    if (pending_ || !step_)
        return;
    pending_ = true;
    QMetaObject::invokeMethod(
        this, [this] { check(); }, Qt::QueuedConnection);
}

void FirstActivation::check()
{
    pending_ = false;
    const QWindow* handle = window_.windowHandle();
    if (!step_ || !handle || !handle->isExposed() || !handle->isActive())
        return;
    // The step is moved out and step_ cleared before it runs, so events it causes cannot start it
    // again.
    const std::function<void()> step = std::move(step_);
    step_ = nullptr;
    deleteLater();
    step();
}

} // namespace app
