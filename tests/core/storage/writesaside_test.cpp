// The window thread never waits for the disk on the database's behalf: a run's commits, and the flushes of the log
// they may bring, happen on the writing connection's thread, while what the window reads follows them. Every write and
// flush of the library's files is seen through a file layer of SQLite's own (a VFS) that notes the thread it ran on.
#include "storagefixture.h"

#include "core/tasks/task.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include <cstring>
#include <mutex>
#include <thread>

using namespace core;
using storagetest::scalar;

namespace {

// What was written or flushed, by which thread, to the database file or its log.
struct FileOps
{
    std::mutex mutex;
    std::thread::id watched; // the thread whose operations are counted
    int writesThere = 0;     // writes, flushes and truncations of the database or its log on that thread
    int logFlushes = 0;      // flushes of the log on any thread
    int logStarts = 0;       // writes of the log's header (a log begun or begun again)

    void note(bool log, bool write, bool flush, sqlite3_int64 offset)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (std::this_thread::get_id() == watched)
            ++writesThere;
        if (log && flush)
            ++logFlushes;
        if (log && write && offset == 0)
            ++logStarts;
    }
};

FileOps g_ops;
sqlite3_vfs* g_real = nullptr;

struct NotedFile
{
    sqlite3_file base;
    bool log;
    bool counted; // the database or its log
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

NotedFile* noted(sqlite3_file* f)
{
    return reinterpret_cast<NotedFile*>(f);
}

const sqlite3_io_methods kNotedMethods = {
    3,
    [](sqlite3_file* f) {
        const int rc = noted(f)->real()->pMethods ? noted(f)->real()->pMethods->xClose(noted(f)->real()) : SQLITE_OK;
        return rc;
    },
    [](sqlite3_file* f, void* p, int n, sqlite3_int64 o) { return noted(f)->real()->pMethods->xRead(noted(f)->real(), p, n, o); },
    [](sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
        if (noted(f)->counted)
            g_ops.note(noted(f)->log, true, false, o);
        return noted(f)->real()->pMethods->xWrite(noted(f)->real(), p, n, o);
    },
    [](sqlite3_file* f, sqlite3_int64 size) {
        if (noted(f)->counted)
            g_ops.note(noted(f)->log, false, false, -1);
        return noted(f)->real()->pMethods->xTruncate(noted(f)->real(), size);
    },
    [](sqlite3_file* f, int flags) {
        if (noted(f)->counted)
            g_ops.note(noted(f)->log, false, true, -1);
        return noted(f)->real()->pMethods->xSync(noted(f)->real(), flags);
    },
    [](sqlite3_file* f, sqlite3_int64* size) { return noted(f)->real()->pMethods->xFileSize(noted(f)->real(), size); },
    [](sqlite3_file* f, int lock) { return noted(f)->real()->pMethods->xLock(noted(f)->real(), lock); },
    [](sqlite3_file* f, int lock) { return noted(f)->real()->pMethods->xUnlock(noted(f)->real(), lock); },
    [](sqlite3_file* f, int* out) { return noted(f)->real()->pMethods->xCheckReservedLock(noted(f)->real(), out); },
    [](sqlite3_file* f, int op, void* arg) { return noted(f)->real()->pMethods->xFileControl(noted(f)->real(), op, arg); },
    [](sqlite3_file* f) { return noted(f)->real()->pMethods->xSectorSize(noted(f)->real()); },
    [](sqlite3_file* f) { return noted(f)->real()->pMethods->xDeviceCharacteristics(noted(f)->real()); },
    [](sqlite3_file* f, int page, int size, int extend, void volatile** p) {
        return noted(f)->real()->pMethods->xShmMap(noted(f)->real(), page, size, extend, p);
    },
    [](sqlite3_file* f, int offset, int n, int flags) {
        return noted(f)->real()->pMethods->xShmLock(noted(f)->real(), offset, n, flags);
    },
    [](sqlite3_file* f) { noted(f)->real()->pMethods->xShmBarrier(noted(f)->real()); },
    [](sqlite3_file* f, int remove) { return noted(f)->real()->pMethods->xShmUnmap(noted(f)->real(), remove); },
    [](sqlite3_file* f, sqlite3_int64 o, int n, void** p) { return noted(f)->real()->pMethods->xFetch(noted(f)->real(), o, n, p); },
    [](sqlite3_file* f, sqlite3_int64 o, void* p) { return noted(f)->real()->pMethods->xUnfetch(noted(f)->real(), o, p); },
};

sqlite3_vfs g_noting;

// Every database opened from now on goes through the noting layer.
void noteFileOps()
{
    if (g_real)
        return;
    g_real = sqlite3_vfs_find(nullptr);
    g_noting = *g_real;
    g_noting.zName = "noting";
    g_noting.szOsFile = int(sizeof(NotedFile)) + g_real->szOsFile;
    g_noting.pAppData = nullptr;
    g_noting.xOpen = [](sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* out) {
        NotedFile* n = noted(f);
        std::memset(n, 0, sizeof(NotedFile));
        const int rc = g_real->xOpen(g_real, name, n->real(), flags, out);
        n->log = flags & SQLITE_OPEN_WAL;
        n->counted = flags & (SQLITE_OPEN_WAL | SQLITE_OPEN_MAIN_DB);
        // The layer's methods stand in front of the real ones whenever the real file was opened.
        n->base.pMethods = n->real()->pMethods ? &kNotedMethods : nullptr;
        return rc;
    };
    sqlite3_vfs_register(&g_noting, 1);
}

// Runs `body` as a task of this thread and turns the event loop until it has ended.
void runTask(const std::function<void()>& body)
{
    bool ended = false;
    core::startTask([&] {
        body();
        ended = true;
    });
    while (!ended)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

// A library file in the folder, with its log, writing on its second connection, and the table made.
bool openLibrary(Database& db, const QTemporaryDir& dir, const QString& table)
{
    return db.create(dir.filePath(QStringLiteral("pim.mdb"))) && db.useWriteAheadLog() && db.exec(table).ok;
}

// Copies the whole log into the database on a thread of its own (a copy of the library's own may be under way: it
// is waited for). False when the log could not be copied whole.
bool copyLogWhole(const QString& path)
{
    bool whole = false;
    std::thread([&] {
        sqlite3* own = nullptr;
        if (sqlite3_open_v2(path.toUtf8().constData(), &own, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(own, 60000);
            int logged = 0, copied = 0;
            whole = sqlite3_wal_checkpoint_v2(own, "main", SQLITE_CHECKPOINT_FULL, &logged, &copied) == SQLITE_OK &&
                    copied >= logged;
        }
        sqlite3_close_v2(own);
    }).join();
    return whole;
}

qint64 countOf(Database& db, const QString& table)
{
    return scalar(db, QStringLiteral("select count(*) from ") + table).toLongLong();
}

TEST(WritesAside, ARunsCommitsAndTheLogsFlushesNeverRunOnTheWindowThread)
{
    noteFileOps();
    QTemporaryDir dir;
    Database db;
    ASSERT_TRUE(openLibrary(db, dir, QStringLiteral("create table t(n integer, body blob)")));
    {
        std::lock_guard<std::mutex> lock(g_ops.mutex);
        g_ops.watched = std::this_thread::get_id();
        g_ops.writesThere = g_ops.logFlushes = g_ops.logStarts = 0;
    }
    // Enough commits of two pages or so each for the log to be copied into the database and begun again, which
    // flushes its head; transactions between them read what they wrote.
    const int rows = 4 * Database::kCheckpointPages;
    const QByteArray body(3000, 'x');
    bool readsFollow = true, transactionsRead = true;
    runTask([&] {
        for (int n = 0; n < rows; ++n) {
            if (n % 500 == 250) {
                const bool committed = InTransaction(db, [&] {
                    for (int k = 0; k < 10; ++k)
                        if (!db.exec(QStringLiteral("insert into t values(?, ?)"), {n, body}).ok)
                            return false;
                    transactionsRead &=
                        scalar(db, QStringLiteral("select count(*) from t where n=?"), {n}).toLongLong() == 10;
                    return true;
                });
                ASSERT_TRUE(committed);
                ASSERT_TRUE(db.exec(QStringLiteral("delete from t where n=? and rowid not in (select max(rowid) from t "
                                                   "where n=?)"),
                                    {n, n})
                                .ok);
            } else {
                ASSERT_TRUE(ExecuteSQL(db, QStringLiteral("insert into t values(?, ?)"), {n, body}).ok) << n;
            }
            // Halfway, the log is copied whole while no commit comes, so the next commit begins it again: the library's
            // own copies run beside the commits and may trail them all the way on a busy machine.
            if (n == rows / 2) {
                ASSERT_TRUE(copyLogWhole(dir.filePath(QStringLiteral("pim.mdb"))));
            }
            // What the window reads next holds the commit.
            if (n % 50 == 0)
                readsFollow &= scalar(db, QStringLiteral("select max(rowid) from t")).toLongLong() ==
                               scalar(db, QStringLiteral("select max(rowid) from t where n=?"), {n}).toLongLong();
        }
    });
    std::lock_guard<std::mutex> lock(g_ops.mutex);
    g_ops.watched = {};
    EXPECT_TRUE(readsFollow);
    EXPECT_TRUE(transactionsRead);
    // The log was begun again and its head flushed: the case that held the window before.
    EXPECT_GE(g_ops.logStarts, 1);
    EXPECT_GE(g_ops.logFlushes, 1);
    EXPECT_EQ(g_ops.writesThere, 0);
}

// While a run's transaction is open and the run waits, the window goes on: what it reads is what is committed, and
// what it writes joins the transaction, as it does on one connection; once the run commits, the window reads both.
TEST(WritesAside, TheWindowReadsWhatIsCommittedWhileARunsTransactionIsOpen)
{
    QTemporaryDir dir;
    Database db;
    ASSERT_TRUE(openLibrary(db, dir, QStringLiteral("create table t(n integer)")));
    ASSERT_TRUE(db.exec(QStringLiteral("insert into t values(1)")).ok);
    qint64 seenByWindow = -1, seenByRun = -1;
    bool windowWrote = false;
    runTask([&] {
        ASSERT_TRUE(InTransaction(db, [&] {
            if (!db.exec(QStringLiteral("insert into t values(2)")).ok)
                return false;
            // The window's turn, while the transaction is open.
            QTimer::singleShot(0, [&] {
                EXPECT_FALSE(core::inTask());
                seenByWindow = countOf(db, QStringLiteral("t"));
                windowWrote = db.exec(QStringLiteral("insert into t values(3)")).ok;
            });
            while (seenByWindow < 0)
                core::yieldTask();
            seenByRun = countOf(db, QStringLiteral("t"));
            return true;
        }));
    });
    EXPECT_EQ(seenByWindow, 1);
    EXPECT_TRUE(windowWrote);
    EXPECT_EQ(seenByRun, 3);
    EXPECT_EQ(countOf(db, QStringLiteral("t")), 3);
    // A transaction the run undoes takes back what it wrote, and the window reads the rows as they were.
    runTask([&] {
        EXPECT_FALSE(InTransaction(db, [&] { return db.exec(QStringLiteral("insert into t values(4)")).ok && false; }));
    });
    EXPECT_EQ(countOf(db, QStringLiteral("t")), 3);
}

} // namespace
