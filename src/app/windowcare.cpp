#include "app/windowcare.h"

#include "app/screenfit.h"
#include "core/widgets/mnemonics.h"

#include <QEvent>
#include <QMenu>
#include <QWidget>

namespace app {

namespace {

const char* const kMenuJoined = "accessKeysJoined";

} // namespace

bool WindowCare::eventFilter(QObject* watched, QEvent* event)
{
    if (!watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    if (event->type() == QEvent::Show && widget->isWindow()) {
        const Qt::WindowType type = widget->windowType();
        // Menus, tool tips and the like place themselves.
        if (type == Qt::Window || type == Qt::Dialog || type == Qt::Tool) {
            ScreenFit::fit(widget);
            core::widgets::GiveWindowMnemonics(widget);
        }
    } else if (event->type() == QEvent::Polish) {
        // A menu is polished before it first opens; its entries are looked at again each time it opens, since a
        // command may change its caption or appear in between.
        if (auto* menu = qobject_cast<QMenu*>(widget); menu && !menu->property(kMenuJoined).toBool()) {
            menu->setProperty(kMenuJoined, true);
            core::widgets::GiveMenuMnemonics(menu);
            connect(menu, &QMenu::aboutToShow, menu, [menu] { core::widgets::GiveMenuMnemonics(menu); });
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace app
