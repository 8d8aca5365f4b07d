/*
 * Collects the declarations of menus, commands and separators in one list, finds and runs them by
 * name, and checks that they fit together. The functions that declare an entry go through push()
 * and return the stored entry, which the chained calls such as in() and on() then fill in. Because
 * an entry is completed after it is stored, nothing is validated while declaring; check() does
 * that in one go and is meaningful once every subsystem has declared its entries and installed its
 * hooks. Lookups walk the list from the front, so the earliest declaration wins.
 */
#include "core/commands/commandset.h"

#include <QHash>
#include <QSet>

namespace core {

CommandDecl& CommandDecl::in(CommandName menu)
{
    menus << menu.toString();
    return *this;
}

CommandDecl& CommandDecl::on(CommandName button)
{
    buttons << button.toString();
    return *this;
}

CommandDecl& CommandDecl::key(const QString& shortcut_)
{
    shortcut = shortcut_;
    return *this;
}

CommandDecl& CommandDecl::after(CommandName entry)
{
    anchor = entry.toString();
    return *this;
}

CommandDecl& CommandDecl::checkable()
{
    isCheckable = true;
    return *this;
}

CommandDecl& CommandDecl::hidden()
{
    isHidden = true;
    return *this;
}

CommandDecl& CommandDecl::tip(const QString& text)
{
    toolTip = text;
    return *this;
}

// The returned reference stays valid while more entries are added, since a deque does not move its
// elements when it grows at the end; a vector would break it. The owner is copied in here, so a
// later setOwner() leaves earlier entries as they are.
CommandDecl& CommandSet::push(CommandDecl::Kind kind, const QString& name, const QString& caption)
{
    CommandDecl& d = decls_.emplace_back();
    d.kind = kind;
    d.name = name;
    d.caption = caption;
    d.owner = owner_;
    return d;
}

CommandDecl& CommandSet::add(CommandName name, const QString& caption, std::function<void()> run)
{
    CommandDecl& d = push(CommandDecl::Kind::Command, name.toString(), caption);
    d.run = std::move(run);
    return d;
}

CommandDecl& CommandSet::menu(CommandName name, const QString& caption)
{
    return push(CommandDecl::Kind::Menu, name.toString(), caption);
}

CommandDecl& CommandSet::separator(CommandName menu, const QString& line)
{
    // An unnamed line gets a running number, "-1", then "-2", because check() rejects empty names
    // and repeated ones. A named line does not use up a number.
    CommandDecl& d =
        push(CommandDecl::Kind::Separator, line.isEmpty() ? QStringLiteral("-%1").arg(++separators_) : line, QString());
    return d.in(menu);
}

CommandDecl& CommandSet::separator(CommandName menu, CommandName name)
{
    return separator(menu, name.toString());
}

CommandDecl& CommandSet::notBuilt(CommandName name, const QString& caption)
{
    CommandDecl& d = push(CommandDecl::Kind::Command, name.toString(), caption);
    d.notBuilt = true;
    return d;
}

const CommandDecl* CommandSet::find(const QString& name) const
{
    for (const CommandDecl& d : decls_)
        if (d.name == name)
            return &d;
    return nullptr;
}

const CommandDecl* CommandSet::find(CommandName name) const
{
    return find(name.toString());
}

const CommandDecl* CommandSet::findButton(CommandName button) const
{
    for (const CommandDecl& d : decls_)
        if (d.buttons.contains(button.toString()))
            return &d;
    return nullptr;
}

// The name is tried as a command first; a menu or separator of that name does not count, and the
// search goes on among the buttons. A command found without a handler, such as a not-built one,
// gives false without trying the buttons. The handler is called directly, not through a QAction.
bool CommandSet::trigger(CommandName nameOrButton) const
{
    const CommandDecl* d = find(nameOrButton);
    if (!d || d->kind != CommandDecl::Kind::Command)
        d = findButton(nameOrButton);
    if (!d || !d->run)
        return false;
    d->run();
    return true;
}

QStringList CommandSet::commandNames() const
{
    QStringList names;
    for (const CommandDecl& d : decls_)
        if (d.kind == CommandDecl::Kind::Command && !d.notBuilt)
            names << d.name;
    return names;
}

QStringList CommandSet::notBuiltNames() const
{
    QStringList names;
    for (const CommandDecl& d : decls_)
        if (d.notBuilt)
            names << d.name;
    return names;
}

QStringList CommandSet::hookNames() const
{
    QStringList names;
    for (const Hook& h : hooks_)
        names << h.name;
    return names;
}

QStringList CommandSet::uninstalledHooks() const
{
    QStringList names;
    // installed() looks at the member itself at this moment, so a hook filled after its
    // declaration counts as installed.
    for (const Hook& h : hooks_)
        if (!h.installed())
            names << h.name + QStringLiteral(" (") + h.owner + QLatin1Char(')');
    return names;
}

QStringList CommandSet::check(const QStringList& buttons, const QStringList& otherNames) const
{
    QStringList problems;
    auto who = [](const CommandDecl& d) { return d.name + QStringLiteral(" (") + d.owner + QLatin1Char(')'); };
    QHash<QString, const CommandDecl*> names;
    QHash<QString, const CommandDecl*> places;
    QSet<QString> menus;
    // Menus are gathered before the main pass so that a command may be declared ahead of the menu
    // it sits in.
    for (const CommandDecl& d : decls_) {
        if (d.kind == CommandDecl::Kind::Menu)
            menus.insert(d.name);
    }
    const QSet<QString> knownButtons(buttons.begin(), buttons.end());
    for (const CommandDecl& d : decls_) {
        if (d.name.isEmpty()) {
            problems << QStringLiteral("a command without a name (%1)").arg(d.owner);
            // Without a name the entry cannot be looked up or reported usefully, so its other
            // checks are skipped.
            continue;
        }
        if (const CommandDecl* other = names.value(d.name))
            problems << QStringLiteral("%1 is declared twice (also by %2)").arg(who(d), other->owner);
        // The newer entry replaces the older one, so a third declaration of a name is reported
        // against the second.
        names.insert(d.name, &d);
        if (d.kind == CommandDecl::Kind::Command && !d.notBuilt && !d.run)
            problems << QStringLiteral("%1 has no handler").arg(who(d));
        if (d.kind == CommandDecl::Kind::Command && d.notBuilt && d.run)
            problems << QStringLiteral("%1 is declared not built but has a handler").arg(who(d));
        if (d.kind == CommandDecl::Kind::Command && d.menus.isEmpty() && d.buttons.isEmpty())
            problems << QStringLiteral("%1 has no entry in a menu, popup or toolbar").arg(who(d));
        for (const QString& m : d.menus) {
            if (!menus.contains(m))
                problems << QStringLiteral("%1 sits in an unknown menu %2").arg(who(d), m);
        }
        for (const QString& b : d.buttons) {
            if (!knownButtons.contains(b))
                problems << QStringLiteral("%1 runs from an unknown button %2").arg(who(d), b);
            if (const CommandDecl* other = places.value(b))
                problems << QStringLiteral("%1 and %2 both run from %3").arg(who(d), who(*other), b);
            places.insert(b, &d);
        }
    }
    // Anchors need the complete name table, hence a pass of their own: an entry may follow one
    // that is declared later.
    for (const CommandDecl& d : decls_) {
        if (!d.anchor.isEmpty() && !names.contains(d.anchor))
            problems << QStringLiteral("%1 follows an unknown entry %2").arg(who(d), d.anchor);
    }
    for (const QString& b : buttons) {
        if (!places.contains(b))
            problems << QStringLiteral("the button %1 runs no declared command").arg(b);
    }
    for (const QString& n : otherNames) {
        // Either kind of name will do here, an entry's or that of a button some entry runs from.
        if (!names.contains(n) && !places.contains(n))
            problems << QStringLiteral("%1 is not a declared command").arg(n);
    }
    QSet<QString> hookNames;
    for (const Hook& h : hooks_) {
        if (hookNames.contains(h.name))
            problems << QStringLiteral("the hook %1 (%2) is declared twice").arg(h.name, h.owner);
        hookNames.insert(h.name);
    }
    for (const QString& h : uninstalledHooks())
        problems << QStringLiteral("the hook %1 is not installed").arg(h);
    return problems;
}

} // namespace core
