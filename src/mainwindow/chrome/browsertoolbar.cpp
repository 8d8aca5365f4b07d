/*
 * Creates the catalogue's actions and their drop-down menus once, then lays them out on the
 * toolbar as often as the setting changes. The constructor fills actions_ and ends with the
 * designed layout; SettbrWeb later takes the same actions off and puts them back in a new order,
 * making only the separators afresh. wrap is applied to a command's handler and turns the toolbar
 * off while that command runs.
 */
#include "mainwindow/chrome/browsertoolbar.h"

#include "core/commands/toolbarnames.h"
#include "core/widgets/windowhelpers.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace mainwindow {

BrowserToolbar::BrowserToolbar(QToolBar* bar, const ActionFactory& makeAction,
                               std::function<QIcon(const QString&)> icons)
    : QObject(bar), bar_(bar), icons_(std::move(icons))
{
    for (const TbrWebButtonRecord& r : BrowserToolbarCatalogue::TbrWebButtons()) {
        if (r.Style == TbrWebButtonRecord::Separator)
            continue;
        QAction* a =
            makeAction(nullptr, QStringLiteral("tbrWeb.") + r.Key, r.Caption, r.Style == TbrWebButtonRecord::Check);
        a->setToolTip(r.ToolTipText);
        a->setIcon(icon(r.Image));
        a->setData(r.Key);
        if (r.Style == TbrWebButtonRecord::DropDown) {
            auto* menu = new QMenu(bar);
            for (const TbrWebMenuRecord& item : BrowserToolbarCatalogue::menuOf(r.Index)) {
                if (item.Text == QLatin1String("-"))
                    menu->addSeparator();
                else
                    makeAction(menu, QStringLiteral("tbrWeb.menu.") + item.Key, item.Text, false)->setData(item.Key);
            }
            // setMenu does not take ownership; the menu belongs to the toolbar it was created
            // with.
            a->setMenu(menu);
        }
        actions_.insert(r.Key, a);
    }
    // Has to come after the loop, since SettbrWeb takes its buttons from actions_.
    SettbrWeb(QString());
}

std::function<void()> BrowserToolbar::wrap(const QString& name, std::function<void()> run) const
{
    if (!name.startsWith(QLatin1String("tbrWeb.")) || name.startsWith(QLatin1String("tbrWeb.menu.")) ||
        name == core::cmd::tbrWeb::ContentReNew.toString() || !bar_)
        return run;
    return [bar = bar_, run = std::move(run)] {
        bar->setEnabled(false);
        run();
        // The command may have destroyed the toolbar, in which case the captured QPointer is null
        // by now.
        if (bar)
            bar->setEnabled(true);
    };
}

void BrowserToolbar::SettbrWeb(const QString& tbrWebKey)
{
    if (!bar_)
        return;
    // clear only takes the actions off the bar without deleting them, so the catalogue actions can
    // be added again, while the old separators have to be deleted here.
    bar_->clear();
    qDeleteAll(separators_);
    separators_.clear();
    layout_ = BrowserToolbarCatalogue::layoutFor(tbrWebKey);
    for (const TbrWebEntry& e : layout_) {
        QAction* a = nullptr;
        if (e.separator) {
            a = new QAction(bar_);
            a->setSeparator(true);
            a->setObjectName(e.key);
            separators_.append(a);
        } else {
            a = actions_.value(e.key);
        }
        if (!a)
            continue;
        // Set on every rebuild because the actions are reused: one hidden by the designed layout
        // must show again when a setting lists it.
        a->setVisible(e.visible);
        bar_->addAction(a);
        // The tool button exists only after addAction. With this mode a click on the button runs
        // its command and the arrow beside it opens the menu.
        if (auto* button = qobject_cast<QToolButton*>(bar_->widgetForAction(a)); button && a->menu())
            button->setPopupMode(QToolButton::MenuButtonPopup);
    }
    // The buttons show only their pictures: a screen reader says their tool tips.
    core::widgets::NameUncaptionedButtons(bar_);
}

} // namespace mainwindow
