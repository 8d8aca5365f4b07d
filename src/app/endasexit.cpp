#include "app/endasexit.h"

#include "core/commands/runnames.h"
#include "core/commands/windownames.h"
#include "core/programcontext.h"
#include "core/tasks/task.h"
#include "mainwindow/ui/frmbook.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QThread>

#include <cstdio>

namespace app {

namespace cmd = core::cmd;

namespace {

bool isModalWindow(const QWidget* w)
{
    return w && w->isWindow() && w->isVisible() && w->windowModality() != Qt::NonModal;
}

} // namespace

EndAsExit::EndAsExit(QObject* parent) : QObject(parent)
{
    // Often enough that the end follows the last dialog at once, seldom enough to cost nothing while a run stops.
    steps_.setInterval(50);
    connect(&steps_, &QTimer::timeout, this, &EndAsExit::step);
}

EndAsExit::~EndAsExit()
{
    if (begun_ && qApp)
        qApp->removeEventFilter(this);
}

void EndAsExit::attach(mainwindow::frmBook& window)
{
    window_ = &window;
    if (!begun_)
        return;
    tellWindow();
    steps_.start();
}

void EndAsExit::tellWindow()
{
    window_->book().ctx.programEnding = true;
}

void EndAsExit::begin()
{
    if (begun_)
        return;
    begun_ = true;
    // A window opened on the way out (the answer to a cancelled question, a run's last word) ends as it shows.
    qApp->installEventFilter(this);
    cancelOpenWindows();
    if (!window_)
        return; // before the window: the start goes its own way out once its question has its answer
    tellWindow();
    step();
    steps_.start();
}

void EndAsExit::cancel(QWidget* modal)
{
    if (!modal || !modal->isVisible())
        return;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        std::fputs(("Pelvora：" + box->text() + "\n").toUtf8().constData(), stderr);
        if (QAbstractButton* escape = box->escapeButton()) {
            escape->click();
            return;
        }
    }
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    else
        modal->close();
}

void EndAsExit::cancelOpenWindows()
{
    // A menu open in its own loop closes first, then each modal window, the one on top first.
    while (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        if (QApplication::activePopupWidget() == popup)
            break;
    }
    QList<QPointer<QWidget>> open;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (isModalWindow(w))
            open.prepend(w);
    if (QWidget* top = QApplication::activeModalWidget())
        open.prepend(top);
    for (const QPointer<QWidget>& w : std::as_const(open))
        cancel(w);
}

bool EndAsExit::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        // Ended once it shows, from the loop that shows it (its exec() or the task's event loop), never inside the
        // show itself.
        if (w->isWindow() && w->windowModality() != Qt::NonModal)
            QMetaObject::invokeMethod(w, [w] { cancel(w); }, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void EndAsExit::step()
{
    cancelOpenWindows();
    if (!window_)
        return;
    // A run stops as 停止 stops it (its waits end now, not at their time-out); a run begun after a cancelled choice
    // is stopped too.
    if (QAction* stop = window_->command(cmd::mnuStop); stop && stop->isEnabled())
        stop->trigger();
    // Back in the program's own event loop, out of every task, with nothing modal open: every dialog's caller has
    // had its answer. 退出 then; while it waits for a run to end it tries again by itself.
    if (QThread::currentThread()->loopLevel() > 1 || core::inTask() || QApplication::activeModalWidget() ||
        QApplication::activePopupWidget() || window_->book().closeRetryArmed())
        return;
    // Closed already and still running: the quit that the last window's close asks for did not come (a dialog a
    // command opened on the way out held the loop then, and took it). Closed once more as 退出 closes it, the program
    // ends with it.
    if (!window_->isVisible()) {
        if (window_->close())
            QCoreApplication::quit();
        return;
    }
    if (QAction* exit = window_->command(cmd::mnuExit); exit && exit->isEnabled())
        exit->trigger();
    else
        window_->book().mnuExit_Click();
}

} // namespace app
