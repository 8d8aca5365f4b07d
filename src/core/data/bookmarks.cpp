/*
 * Moves the bookmarks between the record arrays and their XML file, and numbers new ones. Loading
 * derives each record's pageKey from its url, and NextBookmarkNumber matches on that key, so a
 * record added in memory needs it set too. BookmarksEmpty links loading and saving: a missing file
 * sets it, and saving then does nothing until the flag is cleared.
 */
#include "core/data/bookmarks.h"

#include "core/data/datafiles.h"
#include "core/data/datatablexml.h"
#include "core/data/messagexml.h"

#include <cmath>

namespace core {

QString BookmarkPageKey(const QString& url, const QString& programFolder)
{
    QString folder = programFolder;
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (url.contains(folder))
        return url;
    // With the folder C:\Data, the address 12/3.htm gives C:/Data/chm/12/3.htm.
    QString key = folder + QStringLiteral("/chm/") + url;
    key.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return key;
}

bool LoadBookmarks(RecordArrays& arrays, const QString& programFolder)
{
    bool tooLarge = false;
    const QString text = datafiles::readText(datafiles::findFile(programFolder, BookmarkFileName), &tooLarge);
    // The tooLarge test keeps an oversized file from counting as a missing one, which would set
    // the flag.
    if (text.isEmpty() && !tooLarge) {
        arrays.BookmarksEmpty = true;
        return false;
    }
    arrays.BookmarksEmpty = false;
    MessageTable table;
    if (tooLarge || !ParseMessageXml(text, QStringLiteral("Bookmark"), table))
        return false;
    // Columns 0 and 1 are name and url; the position is read only when there are at least three.
    const bool hasPosition = table.columns() - 1 >= 2;
    arrays.Bookmarks.resize(table.records());
    for (int r = 0; r < table.records(); ++r) {
        BookmarkRecord& b = arrays.Bookmarks[r];
        b.name = table.text(r, 0);
        b.url = table.text(r, 1);
        b.pageKey = BookmarkPageKey(b.url, programFolder);
        if (hasPosition)
            b.strPos = table.text(r, 2);
    }
    return true;
}

bool SaveBookmarks(RecordArrays& arrays, const QString& programFolder)
{
    if (arrays.BookmarksEmpty)
        return true;
    // Worked out afresh on each save that gets this far, so once the last address is gone later
    // saves return at once.
    arrays.BookmarksEmpty = std::none_of(arrays.Bookmarks.cbegin(), arrays.Bookmarks.cend(),
                                         [](const BookmarkRecord& b) { return !b.url.isEmpty(); });
    if (arrays.BookmarksEmpty)
        return datafiles::removeAllSpellings(programFolder, BookmarkFileName);
    return datafiles::writeCanonical(programFolder, BookmarkFileName, GetBookmarkDataTableXML(arrays.Bookmarks));
}

QString NextBookmarkNumber(const RecordArrays& arrays, const QString& pageKey)
{
    double largest = 0;
    for (const BookmarkRecord& b : arrays.Bookmarks) {
        if (b.pageKey != pageKey)
            continue;
        bool ok = false;
        const double v = b.strPos.trimmed().toDouble(&ok);
        if (ok && std::isfinite(v) && v > largest)
            largest = v;
    }
    // Numbers are not bounded by a 16-bit range: a page simply goes on past 32767.
    const qint64 next = largest != 0 ? qint64(std::floor(largest)) + 1 : 1;
    // Three is a minimum width: 7.5 as the largest gives "008", and 999 gives "1000".
    return QStringLiteral("%1").arg(next, 3, 10, QLatin1Char('0'));
}

} // namespace core
