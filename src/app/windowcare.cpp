#include "app/windowcare.h"

#include "app/filedialogcolumns.h"
#include "app/screenfit.h"
#include "core/widgets/keyboardaccess.h"
#include "core/widgets/mnemonics.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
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
            core::widgets::GiveWindowMnemonics(widget);
            core::widgets::NameFieldsByTheirLabels(widget);
            // Tab leaves a multi-line box as any field, instead of typing a tab character into it and keeping the
            // keyboard there.
            for (QPlainTextEdit* box : widget->findChildren<QPlainTextEdit*>())
                box->setTabChangesFocus(true);
            for (QTextEdit* box : widget->findChildren<QTextEdit*>())
                box->setTabChangesFocus(true);
            if (auto* files = qobject_cast<QFileDialog*>(widget))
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
