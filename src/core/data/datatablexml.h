// The writers of the program's data documents: one MESSAGE document from a record array or from database tables.
#pragma once

#include "core/data/recordarrays.h"

#include <QString>

namespace core {

class Database;

// Site records of the user-added sites only: name, url, bisselect ("True"/"False"), Remark.
QString GetSiteDataTableXML(const QList<SiteRecord>& sites);
// Every rule set with a name, all seventeen fields.
QString GetSiteSignDataTableXML(const QList<SiteSignRecord>& signs);
// Every bookmark with an address: name, url, strPos.
QString GetBookmarkDataTableXML(const QList<BookmarkRecord>& bookmarks);
// Every scheme, its record elements named `recordElementName` (the callers pass "ShowType").
QString GetShowTypeDataTableXML(const QList<ShowTypeRecord>& schemes,
                                const QString& recordElementName = QStringLiteral("ShowType"));
// Every page style: ID, Name, Content.
QString GetBookModelDataTableXML(const QList<BookModelRecord>& models, const QString& recordElementName);

// The rows of each table named in the comma-separated list (names used as given), one record element named after
// the table per row, one field per column (the column name trimmed), the value turned into text by the column's
// type: numbers "0" when Null, texts with "<", ">" as "&lt;", "&gt;" and CR as "<br>", dates "YYYY-MM-DD", long
// texts whole. With skipRows, the empty document. Empty text, with *ok false, when a table cannot be read or a
// column name is no element name.
QString GetDataTableXML(Database& db, const QString& tables, bool skipRows, bool* ok = nullptr);

} // namespace core
