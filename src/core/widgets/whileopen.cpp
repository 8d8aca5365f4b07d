/*
 * Pairs what a dialog takes on showing with one give-back on finishing, and closes the program's
 * other windows. The flag taken_ joins the two halves: the Show event sets it, QDialog::finished
 * clears it. CloseOtherWindows rejects a visible modal dialog, and that finish sets off its
 * give-back too.
 */
#include "core/widgets/whileopen.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <utility>

namespace core::widgets {

// With an empty take, taken_ starts true, so the first finish gives back although no Show took
// anything.
WhileOpen::WhileOpen(QDialog* dialog, std::function<void()> take, std::function<void()> giveBack)
    : QObject(dialog), take_(std::move(take)), giveBack_(std::move(giveBack)), taken_(!take_)
{
    dialog->installEventFilter(this);
    connect(dialog, &QDialog::finished, this, &WhileOpen::giveBackOnce);
}

bool WhileOpen::eventFilter(QObject* watched, QEvent* event)
{
    // Shown by the program (a show the window system reports, as after a minimise, is no new opening).
    if (event->type() == QEvent::Show && !event->spontaneous() && !taken_) {
        taken_ = true;
        if (take_)
            take_();
    }
    return QObject::eventFilter(watched, event);
}

void WhileOpen::giveBackOnce()
{
    // Cleared before the callback runs, so a second finish, even from within it, gives nothing
    // back.
    if (!std::exchange(taken_, false))
        return;
    if (giveBack_)
        giveBack_();
}

namespace {
constexpr char kClosesAtTheEnd[] = "pelvoraClosesAtTheEnd";

bool closesAtTheEnd(const QWidget* w)
{
    return w->property(kClosesAtTheEnd).toBool();
}
} // namespace

void ClosesAtTheEnd(QWidget* window)
{
    window->setProperty(kClosesAtTheEnd, true);
}

bool CloseOtherWindows(const QWidget* mainWindow)
{
    // Closing one window may delete another in the list; its QPointer is then null and the loop
    // skips it.
    QList<QPointer<QWidget>> open;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != mainWindow && (w->isVisible() || closesAtTheEnd(w)) && w->isWindow() &&
            w->windowType() != Qt::ToolTip)
            open << w;
    bool closed = true;
    for (const QPointer<QWidget>& w : std::as_const(open)) {
        if (!w || !(w->isVisible() || closesAtTheEnd(w)))
            continue;
        if (auto* dialog = qobject_cast<QDialog*>(w.data()); dialog && dialog->isModal() && dialog->isVisible())
            dialog->reject();
        else if (w->close() && w)
            w->setProperty(kClosesAtTheEnd, false); // it gave back: a later end has nothing to close
        closed = closed && (!w || !w->isVisible());
    }
    return closed;
}

} // namespace core::widgets
