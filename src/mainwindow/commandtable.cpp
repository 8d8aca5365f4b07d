/*
 * Keeps three flags per command name and reports their changes. A setter creates the entry on
 * first use, returns silently if the value is the same, and otherwise stores it before emitting
 * changed, so that a slot reads the new state. The getters insert nothing: an unknown name reads
 * as requested and visible but not built.
 */
#include "mainwindow/commandtable.h"

namespace mainwindow {

CommandTable::CommandTable(QObject* parent) : QObject(parent) {}

void CommandTable::setBuilt(const QString& name, bool built)
{
    State& s = states_[name];
    if (s.built == built)
        return;
    s.built = built;
    emit changed(name);
}

bool CommandTable::isBuilt(const QString& name) const
{
    return states_.value(name).built;
}

void CommandTable::setEnabled(const QString& name, bool enabled)
{
    State& s = states_[name];
    if (s.enabled == enabled)
        return;
    s.enabled = enabled;
    // Also emitted for a command that is not built, although isEnabled stays false for it.
    emit changed(name);
}

bool CommandTable::requested(const QString& name) const
{
    return states_.value(name).enabled;
}

bool CommandTable::isEnabled(const QString& name) const
{
    const auto it = states_.constFind(name);
    return it != states_.cend() && it->built && it->enabled;
}

void CommandTable::setVisible(const QString& name, bool visible)
{
    State& s = states_[name];
    if (s.visible == visible)
        return;
    s.visible = visible;
    emit changed(name);
}

bool CommandTable::isVisible(const QString& name) const
{
    return states_.value(name).visible;
}

} // namespace mainwindow
