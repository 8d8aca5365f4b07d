#include "app/windowcare.h"

#include "app/screenfit.h"
#include "core/widgets/mnemonics.h"

#include <QEvent>
#include <QMenu>
#include <QResizeEvent>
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
