// The bookmarks set in stored chapter pages, kept in the data folder's bookmark.xml.
#pragma once

#include "core/data/recordarrays.h"

namespace core {

// The one name the bookmark file is written under; a file of another letter case (older versions) is read too.
inline const QString BookmarkFileName = QStringLiteral("bookmark.xml");

// Loads Bookmarks. A missing or empty file sets BookmarksEmpty and keeps the array (false). A file that does not
// read as Bookmark records clears the flag and keeps the array (false); callers must then not save over it.
bool LoadBookmarks(RecordArrays& arrays, const QString& programFolder);

// Writes the bookmarks that have an address, or deletes the file when none has; does nothing while BookmarksEmpty
// is set. False when the write failed (the old file is then left as it was).
bool SaveBookmarks(RecordArrays& arrays, const QString& programFolder);

// The anchor number for a new bookmark on the page: the largest numeric strPos of that page's bookmarks (page keys
// compared exactly) plus one, padded with zeros to three digits; "001" for a page without bookmarks.
QString NextBookmarkNumber(const RecordArrays& arrays, const QString& pageKey);

// The page key of a stored address: the address itself when it holds the data folder's path, else the data
// folder's chm folder followed by the address, with "/" separators.
QString BookmarkPageKey(const QString& url, const QString& programFolder);

} // namespace core
