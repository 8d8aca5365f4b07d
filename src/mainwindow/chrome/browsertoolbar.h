// The browser toolbar (tbrWeb): one action per catalogue button, made once, and the layout that SettbrWeb puts on
// the toolbar from tbrWebKey. The actions stay for the whole run, so handlers and enabling joined by key keep
// working whatever the layout shows; a button the layout leaves out is simply not on the toolbar.
#pragma once

#include "mainwindow/browsertoolbarcatalogue.h"

#include <QHash>
#include <QIcon>
#include <QObject>
#include <QPointer>

#include <functional>

class QAction;
class QMenu;
class QToolBar;

namespace mainwindow {

class BrowserToolbar : public QObject
{
    Q_OBJECT
public:
    // Makes one command's action: menu (nullptr for a toolbar button), name ("tbrWeb." + key, "tbrWeb.menu." + key),
    // caption, checkable. The window registers it with its commands.
    using ActionFactory =
        std::function<QAction*(QMenu* menu, const QString& name, const QString& caption, bool checkable)>;

    BrowserToolbar(QToolBar* bar, const ActionFactory& makeAction, std::function<QIcon(const QString&)> icons = {});

    // Rebuilds the toolbar from the setting (empty: as designed, with the designed hidden buttons not shown).
    void SettbrWeb(const QString& tbrWebKey);
    // The entries on the toolbar now, in order.
    const QList<TbrWebEntry>& layout() const { return layout_; }
    QAction* action(const QString& key) const { return actions_.value(key); }
    QIcon icon(const QString& key) const { return icons_ ? icons_(key) : QIcon(); }
    // The handler a button runs: the whole toolbar is off while its command runs, so a second click cannot start
    // one inside it (the re-download gives the toolbar back at once: it stays usable while the download runs).
    // Drop-down items and the other toolbars' buttons run the command as it is.
    std::function<void()> wrap(const QString& name, std::function<void()> run) const;

private:
    QPointer<QToolBar> bar_;
    std::function<QIcon(const QString&)> icons_;
    QHash<QString, QAction*> actions_;
    QList<QAction*> separators_;
    QList<TbrWebEntry> layout_;
};

} // namespace mainwindow
