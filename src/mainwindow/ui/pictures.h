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
    // The main toolbar's pictures by button key (both skins draw the same pictures, at their own sizes).
    static QIcon mainToolIcon(const QString& key);
    // The reading toolbar's pictures by button key; "Line" is the separator's picture in the customisation dialog.
    static QIcon webToolIcon(const QString& key);
};

} // namespace mainwindow
