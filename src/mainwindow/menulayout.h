// The order of the entries of the window's menus, by name; a name beginning with "-" is a separator line, which the
// window declares under that name. An entry that a subsystem declares in a menu but that the order does not name
// follows the named ones, in declaration order.
#pragma once

#include "core/commands/commandname.h"

#include <QList>
#include <QStringList>

namespace mainwindow {

class MenuLayout
{
public:
    static QStringList order(core::CommandName menu);
    // The menus that have an order.
    static QList<core::CommandName> menus();
};

} // namespace mainwindow
