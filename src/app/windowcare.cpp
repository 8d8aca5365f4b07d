#include "app/windowcare.h"

#include "app/filedialogcolumns.h"
#include "app/screenfit.h"
#include "core/widgets/keyboardaccess.h"
#include "core/widgets/mnemonics.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

namespace app {

namespace {

const char* const kMenuJoined = "accessKeysJoined";
const char* const kRefitPending = "screenFitPending";

// Windows that place themselves (menus, tool tips, pop-ups) are left alone.
bool isCared(const QWidget* widget)
{
    if (!widget->isWindow())
        return false;
    const Qt::WindowType type = widget->windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Tool;
}

// Alt with a letter or digit that reached a field: no button, menu title or label took it, and the field would
// type the letter.
bool isStrayAccessKey(QObject* target, const QKeyEvent* key)
{
    if ((key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) != Qt::AltModifier)
        return false;
    const QString text = key->text();
    if (text.size() != 1 || text.at(0).unicode() >= 128 || !text.at(0).isLetterOrNumber())
        return false;
    return qobject_cast<QLineEdit*>(target) || qobject_cast<QTextEdit*>(target) ||
           qobject_cast<QPlainTextEdit*>(target) || qobject_cast<QAbstractSpinBox*>(target) ||
           qobject_cast<QComboBox*>(target) || qobject_cast<QAbstractItemView*>(target);
}

// A window that grew: fitted again once the change that made it grow is done.
void refitSoon(QWidget* window)
{
    if (window->property(kRefitPending).toBool())
        return;
    window->setProperty(kRefitPending, true);
    QTimer::singleShot(0, window, [window] {
        window->setProperty(kRefitPending, false);
        if (!window->isVisible())
            return;
        ScreenFit::scrollWhenTooLarge(window);
        ScreenFit::fit(window);
    });
}

// The captions the file dialog's buttons were given, set as its labels: the dialog puts its labels back on its
// buttons as the chosen file changes.
void keepFileDialogKeys(QFileDialog* files)
{
    auto* box = files->findChild<QDialogButtonBox*>();
    if (!box)
        return;
    const QDialogButtonBox::StandardButton accept =
        files->acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save : QDialogButtonBox::Open;
    if (QPushButton* b = box->button(accept))
        files->setLabelText(QFileDialog::Accept, b->text());
    if (QPushButton* b = box->button(QDialogButtonBox::Cancel))
        files->setLabelText(QFileDialog::Reject, b->text());
}

} // namespace

bool WindowCare::eventFilter(QObject* watched, QEvent* event)
{
    if (!watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::Show:
        if (isCared(widget)) {
            ScreenFit::scrollWhenTooLarge(widget);
            ScreenFit::fit(widget);
            auto* files = qobject_cast<QFileDialog*>(widget);
            // Qt's file dialog brings keys of its translation's own (选择(C), which left 取消 the A): its buttons
            // are given theirs as every window's are, and keep them when the dialog sets its caption again.
            if (files)
                for (const QFileDialog::DialogLabel label : {QFileDialog::Accept, QFileDialog::Reject})
                    files->setLabelText(label, core::widgets::PlainCaption(files->labelText(label)));
            core::widgets::GiveWindowMnemonics(widget);
            if (files)
                keepFileDialogKeys(files);
            core::widgets::NameFieldsByTheirLabels(widget);
            // Tab leaves a multi-line box as any field, instead of typing a tab character into it and keeping the
            // keyboard there.
            for (QPlainTextEdit* box : widget->findChildren<QPlainTextEdit*>())
                box->setTabChangesFocus(true);
            for (QTextEdit* box : widget->findChildren<QTextEdit*>())
                box->setTabChangesFocus(true);
            // Tab leaves a table as well, where it would walk the cells and never reach the buttons below; the
            // arrows walk the cells.
            for (QAbstractItemView* view : widget->findChildren<QAbstractItemView*>())
                view->setTabKeyNavigation(false);
            if (files)
                FileDialogColumns::apply(files);
        }
        break;
    case QEvent::Resize:
        if (isCared(widget) && widget->isVisible()) {
            const auto* resize = static_cast<QResizeEvent*>(event);
            if (resize->size().width() > resize->oldSize().width() ||
                resize->size().height() > resize->oldSize().height())
                refitSoon(widget);
        }
        break;
    case QEvent::KeyPress:
        if (isStrayAccessKey(watched, static_cast<QKeyEvent*>(event)))
            return true;
        break;
    case QEvent::Polish:
        // A menu is polished before it first opens; its entries are looked at again each time it opens, since a
        // command may change its caption or appear in between.
        if (auto* menu = qobject_cast<QMenu*>(widget); menu && !menu->property(kMenuJoined).toBool()) {
            menu->setProperty(kMenuJoined, true);
            core::widgets::GiveMenuMnemonics(menu);
            connect(menu, &QMenu::aboutToShow, menu, [menu] { core::widgets::GiveMenuMnemonics(menu); });
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace app
