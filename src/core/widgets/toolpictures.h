// The toolbar pictures of every window, drawn in code as vectors: each command has a picture of its own, sharp at
// every size, made of a few shapes (page, book, ribbon, globe, …) and a corner sign that says what is done to it
// (add, edit, properties, download again, …).
#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

namespace core::widgets {

class ToolPictures
{
public:
    // The picture of this name (see names()); a null icon for a name that has none.
    static QIcon icon(const QString& name);
    static QStringList names();
};

} // namespace core::widgets
