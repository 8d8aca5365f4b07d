// Whether a database file can serve as the library, looked at on a read-only connection of its own: the start-up
// never takes an empty, damaged or foreign file for a library, and never writes over it. The one write it lets
// happen is SQLite's own recovery of a hot journal a killed writer left, which a read-only connection cannot make:
// the file is judged once that journal is rolled back.
#pragma once

#include <QString>

#include <future>

namespace core {

// Why the file at path cannot be the library (empty, unreadable, cut short, or lacking the program's tables and
// columns); "" when it can. A missing file is a problem too. readEveryPage also reads every page for damage inside
// (SQLite's quick_check: a pass over the whole file, done at each start and for a backup about to be restored).
QString DatabaseFileProblem(const QString& path, bool readEveryPage = false);

// DatabaseFileProblem(path, true) on a thread of its own, started now: the start reads every page of a large
// library while the application sets itself up, and takes the verdict before the first write.
std::shared_future<QString> StartPagesCheck(const QString& path);

// The newest backup file ("*.mis", by modification time) in the folder; "" when there is none.
QString LatestBackup(const QString& folder);

// What the user is told when a command meets a novel whose id is not well formed (a damaged or hand-edited
// library): its files are skipped.
QString MalformedNovelIdMessage(const QString& novelId);

// What the user is told about a damaged library: the file, the problem, and the backup a restore would take.
QString DamagedDatabaseMessage(const QString& path, const QString& problem, const QString& backup);

} // namespace core
