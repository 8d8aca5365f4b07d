// Whether a database file can serve as the library, looked at on a read-only connection of its own: the start-up
// never takes an empty, damaged or foreign file for a library, and never writes over it. The one write it lets
// happen is SQLite's own recovery of a hot journal a killed writer left, which a read-only connection cannot make:
// the file is judged once that journal is rolled back.
#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <future>
#include <thread>

namespace core {

// Why the file at path cannot be the library (empty, unreadable, cut short, or lacking the program's tables and
// columns); "" when it can. A missing file is a problem too. readEveryPage also reads every page for damage inside
// (SQLite's quick_check: a pass over the whole file, done at a start after an end that was not clean, beside the
// window after any other start, and for a backup about to be restored). A set `stop` ends the pass early, with
// kCheckStopped.
QString DatabaseFileProblem(const QString& path, bool readEveryPage = false, const std::atomic<bool>* stop = nullptr);
inline const QString kCheckStopped = QStringLiteral("检查已停止");

// Whether the program that last had the library open closed it as the program closes it: the last connection to go
// copies the log into the file and removes it, so a log or a rollback journal beside the file was left by a program
// that was killed, crashed or lost its power (or by one that still runs).
bool LibraryClosedCleanly(const QString& path);

// DatabaseFileProblem(path, readEveryPage) on a thread of its own, started now: the start reads the library while the
// application sets itself up, and takes the verdict before the first write.
std::shared_future<QString> StartPagesCheck(const QString& path, bool readEveryPage = true);

// Every page of the library read on a thread of its own, beside a program that already uses it (a start that did not
// wait for it); `damaged` gets the problem when there is one. Destroying it stops the pass and waits for its end.
class PagesCheckBeside
{
public:
    PagesCheckBeside(const QString& path, std::function<void(const QString& problem)> damaged);
    ~PagesCheckBeside();
    PagesCheckBeside(const PagesCheckBeside&) = delete;
    PagesCheckBeside& operator=(const PagesCheckBeside&) = delete;
    // Waits until the pass is over (tests).
    void wait();

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The newest backup file ("*.mis", by modification time) in the folder; "" when there is none.
QString LatestBackup(const QString& folder);

// What the user is told when a command meets a novel whose id is not well formed (a damaged or hand-edited
// library): its files are skipped.
QString MalformedNovelIdMessage(const QString& novelId);

// What the user is told about a damaged library: the file, the problem, and the backup a restore would take.
QString DamagedDatabaseMessage(const QString& path, const QString& problem, const QString& backup);
// The same for a library in use found damaged by the pass beside the window: how to restore it.
QString DamagedLibraryInUseMessage(const QString& path, const QString& problem, const QString& backup);

} // namespace core
