// The order of the entries of the window's menus, by name; a name beginning with "-" is a separator line, which the
// window declares. An entry that a subsystem declares in a menu but that the order does not name follows the named
// ones, in declaration order.
#pragma once

#include <QStringList>

namespace mainwindow {

class MenuLayout
{
public:
    static QStringList order(const QString& menu);
    // The menus that have an order.
    static QStringList menus();
};

} // namespace mainwindow
