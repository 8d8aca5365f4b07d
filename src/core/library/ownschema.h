// The program's own schema: the tables and indexes of model/schema.sql (compiled in) and the tables the program makes
// the first time it needs them. A database that is to become the library (a backup about to be restored) is
// compared with it definition by definition: a column whose type, key, collation or constraint differs, a table
// constraint the program never made, an index redefined under the program's own name, would make the program store
// wrong rows or fail at every later update.
#pragma once

#include <QString>

struct sqlite3;

namespace core {
class Database;
}

namespace core::ownschema {

// The statements of the tables made on demand, as their makers issue them.
extern const char* const kShowTopTable;       // the ranking links (reading)
extern const char* const kFailedChapterTable; // failed chapters and their reasons (update)
extern const char* const kFailedContentsTable; // contents pages that did not come, and why (update)
extern const char* const kContentsBehindTable; // contents pages behind their chapter rows (runs, chapter commands)
extern const char* const kListDigestTable;    // what the last update kept of each novel's contents list (update)
extern const char* const kWriterTable;        // the writing workspace's notes (writer)

// Whether a table made on demand is there yet: a look at the schema, not a statement that may write it.
bool Made(Database& db, const QString& table);

// What in the database is not the program's own, in the words the restore tells it with ("数据表 x", "字段 t.c",
// "索引 i", "触发器 t", "视图 v"); "" when every table, column, constraint and index is one the program makes.
// Tables and indexes the program makes later (on demand, or by the schema upgrade) may be missing, and so may the
// columns the upgrade adds, which may also have the definition the upgrade gives them.
QString Difference(sqlite3* db);

} // namespace core::ownschema
