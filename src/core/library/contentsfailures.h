// Why a novel's contents page did not come, kept with the novel in the database: what the user was told about it
// still holds at the next start, until the page comes. A library from before this record has no table, and reading
// it makes none.
#pragma once

#include <QString>

namespace core {

class Database;

class ContentsFailures
{
public:
    // Records (or replaces) why the novel's contents page did not come; false when it could not be kept.
    static bool record(Database& db, const QString& novelId, const QString& why);
    // The page came, or the novel is gone: nothing to say any more.
    static void forget(Database& db, const QString& novelId);
    // Why the last fetch failed, or "" when the page came since (or never failed).
    static QString reasonOf(Database& db, const QString& novelId);
    static bool hasTable(Database& db);
};

} // namespace core
