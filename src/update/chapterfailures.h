// The record of chapter downloads that failed: for each address of a novel, why its last download failed, when, and
// at how many updates in a row. A download that stores the chapter forgets it. The failure lists read it, and an
// update no longer queues an address that failed too often in a row (the footer links a loose end marker lets in
// answer 404 for ever).
#pragma once

#include <QHash>
#include <QList>
#include <QString>

namespace core {
class Database;
class ProgramContext;
} // namespace core

namespace update {

class ChapterFailures
{
public:
    // The setting MaxFailedUpdates held to its range (1 to 100); 5 when it holds no number.
    static int limit(const core::ProgramContext& ctx);
    static constexpr int kDefaultLimit = 5;

    // Records the failed download of `url`; `countsInARow` adds the attempt to its run of failed updates (a
    // re-download the user asked for keeps the count). Returns the count of updates in a row it has now failed.
    static int record(core::Database& db, const QString& novelId, const QString& url, const QString& title,
                      const QString& reason, bool countsInARow = true);
    // Forgets the failures of chapters now stored.
    static void forget(core::Database& db, const QString& novelId, const QStringList& urls);
    // The novel's failed addresses (in lower case, as the database compares them) with their counts.
    static QHash<QString, int> counts(core::Database& db, const QString& novelId);
    // Makes the table in a library from before this record; false when that failed.
    static bool ensureTable(core::Database& db);
    // Whether the table is there: a library without it holds no failures, and reading them makes nothing.
    static bool hasTable(core::Database& db);
    // The reason recorded for an address, or "".
    static QString reasonOf(core::Database& db, const QString& novelId, const QString& url);
};

} // namespace update
