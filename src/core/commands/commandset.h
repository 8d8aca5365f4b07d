// The window's commands, declared once by the subsystem that owns them. A subsystem gets the window's CommandSet
// when it is assembled and declares each of its commands there; the window then builds its menus, popups and
// toolbar joins from the declarations and checks them (see check()). Every name is a typed constant of a names
// header (commandname.h), so a misspelt one does not compile:
//
//   set.menu(cmd::mnuLB, "分类").in(cmd::mnuNovel);                     // a submenu
//   set.add(cmd::mnuLBAdd, "新增分类", [this] { commands->mnuLBAdd_Click(); }).in(cmd::mnuLB);
//   set.add(cmd::mnuBookmark, "添加书签", [this] { AddBookmark(); })
//       .in(cmd::extmnuTitle).on(cmd::tbrWeb::Bookmark).on(cmd::tbrWebMenu::BookmarkAdd).key("Ctrl+K");
//   set.separator(cmd::mnuNovel);                                        // a line in the menu
//   set.add(cmd::mnuEqual, "同步书目", ...).in(cmd::extmnuTitle).after(cmd::mnuContentOrder);
//
// in(): a menu or popup (mnuNovel, extmnuTitle, extBookBatch, mnuView, ...), several allowed.
// on(): a toolbar button (tbrWeb::Key, Toolbar1::Key) or drop-down item (tbrWebMenu::Key) that runs it.
// after(): its place in its first menu, right after that entry; without it, entries follow in declaration order.
// A command whose window is not built yet goes into the not-built list (notbuiltcommands.cpp), nowhere else.
//
// Hooks: a headless object reaches the window above it through std::function members that the window (or the
// application's assembler) installs. Whoever owns such members names them here when it is assembled, so the check
// lists every one left empty instead of each call site skipping it unnoticed:
//
//   set.hook("BookWindow.viewNovelContent", book.viewNovelContent);
#pragma once

#include "core/commands/commandname.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

class QAction;

namespace core {

struct CommandDecl
{
    enum class Kind { Command, Menu, Separator };

    CommandDecl& in(CommandName menu);
    CommandDecl& on(CommandName button);
    CommandDecl& after(CommandName entry);
    CommandDecl& key(const QString& shortcut);
    CommandDecl& checkable();
    CommandDecl& hidden();
    CommandDecl& tip(const QString& text);

    Kind kind = Kind::Command;
    QString name;
    QString caption;
    QString owner; // the subsystem that declared it, for the check's messages
    QStringList menus;
    QStringList buttons;
    QString shortcut;
    QString anchor;
    QString toolTip;
    std::function<void()> run;
    bool isCheckable = false;
    bool isHidden = false;
    bool notBuilt = false;
};

class CommandSet
{
public:
    // Declarations from here on are marked as the owner's.
    void setOwner(const QString& owner) { owner_ = owner; }

    CommandDecl& add(CommandName name, const QString& caption, std::function<void()> run);
    CommandDecl& menu(CommandName name, const QString& caption);
    // A line in the menu; line: its name in the window's menu layout, which places it (empty: it follows the
    // entries declared before it).
    CommandDecl& separator(CommandName menu, const QString& line = QString());
    // A line that the window looks up by name.
    CommandDecl& separator(CommandName menu, CommandName name);
    // A command whose window is not built yet: shown, greyed for good.
    CommandDecl& notBuilt(CommandName name, const QString& caption);

    const std::deque<CommandDecl>& declarations() const { return decls_; }
    const CommandDecl* find(CommandName name) const;
    // The command a toolbar button or drop-down item runs.
    const CommandDecl* findButton(CommandName button) const;
    // Runs the handler declared under a command name or a button; false when there is none.
    bool trigger(CommandName nameOrButton) const;
    QStringList commandNames() const;
    QStringList notBuiltNames() const;

    // A hook that must be installed by the time the window is built; the member must outlive the set's checks.
    template <typename Signature> void hook(const QString& name, const std::function<Signature>& member)
    {
        hooks_.push_back({name, owner_, [&member] { return bool(member); }});
    }
    QStringList hookNames() const;
    // The hooks declared so far that are still empty, as "name (owner)".
    QStringList uninstalledHooks() const;

    // What is wrong with the declarations: repeated names or buttons, commands without a handler, menus, anchors
    // and buttons that do not exist, hooks left uninstalled. buttons: every toolbar button and drop-down item the
    // window has; otherNames: names the window uses for other reasons (the enabling table's rows).
    QStringList check(const QStringList& buttons, const QStringList& otherNames = {}) const;

    // The built window's action of a command or button, for the few handlers that show a state on it (checked,
    // caption); empty until the window is built.
    std::function<QAction*(CommandName)> action;

private:
    CommandDecl& push(CommandDecl::Kind kind, const QString& name, const QString& caption);
    const CommandDecl* find(const QString& name) const;
    struct Hook
    {
        QString name;
        QString owner;
        std::function<bool()> installed;
    };
    std::deque<CommandDecl> decls_;
    std::vector<Hook> hooks_;
    QString owner_;
    int separators_ = 0;
};

} // namespace core
