// One bookmark in a stored chapter page.
#pragma once

#include <QString>

namespace core {

struct BookmarkRecord
{
    QString name;    // the text the user selected
    QString url;     // the chapter page: relative to chm/, or a full path or file address holding the data folder
    QString strPos;  // number of the page's anchor, at least three digits ("001")
    QString pageKey; // the page's full address with "/" separators, derived from url on load

    bool operator==(const BookmarkRecord&) const = default;
};

} // namespace core
