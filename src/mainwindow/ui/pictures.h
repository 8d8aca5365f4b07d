// The small pictures of the tree, the list and the toolbars, by their keys ("BookList", "folder", "Book", …).
#pragma once

#include <QIcon>
#include <QString>

namespace mainwindow {

class Pictures
{
public:
    // Tree and list pictures; an unknown key gives a null icon.
    static QIcon icon(const QString& key);
    // Toolbar pictures of a skin (1 modern, 2 plain) by button key.
    static QIcon toolIcon(const QString& key, int skin = 1);
};

} // namespace mainwindow
