// Stands in for the ADO connection: one SQLite database file through SQLite's C API, every value a bound parameter.
#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace core {

class MessageSink;
enum class MessageIcon;

// What a statement did. Converts to true when it ran.
struct SqlStatus
{
    bool ok = false;
    int code = 0;        // SQLite result code (extended), 0 when it ran
    QString error;       // the engine's description when it failed
    qint64 insertId = 0; // rowid of the row an INSERT created
    int changes = 0;     // rows changed by an INSERT/UPDATE/DELETE
    int systemErrno = 0; // the operating system's error behind an I/O failure, 0 when none
    QString folder;      // the folder holding the database, named when its disk is full
    explicit operator bool() const { return ok; }
    // True for the failures the user sees as a broken connection (I/O, lock, busy, corruption, not a database).
    bool isConnectionFault() const;
    // The message of a connection fault, saying what failed where that is known (not writable); a full disk is
    // said as a full disk, not as a broken connection.
    QString connectionFaultText() const;
    // True when the statement failed for want of room on the disk.
    bool isDiskFull() const;
};

class Database
{
public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens an existing database file (never creates one) and checks that it is a readable and writable SQLite
    // database, without writing to it. False with error() on failure.
    bool open(const QString& path);
    // Switches the open database to write-ahead logging with synchronous=NORMAL (a change kept in the file). The
    // log is copied back into the database on a thread of its own, through a connection of its own, once it holds
    // kCheckpointPages pages: that copy and its flush to disk can take a tenth of a second on a busy machine.
    // A database in a file then writes on a second connection, whose commits run on a thread of their own (see
    // "Where statements run" below): a commit may wait for the disk (the log's first write after a copy is flushed,
    // and beside a process filling the disk a flush takes half a second), and the window thread never does.
    bool useWriteAheadLog();
    static constexpr int kCheckpointPages = 1000;
    // A log this many times kCheckpointPages is copied on the committing thread after all (commits outrun copies).
    static constexpr int kInlineFactor = 8;
    // Creates or opens for writing (templates, tests).
    bool create(const QString& path);
    void close();
    bool isOpen() const { return main_.db != nullptr; }
    QString path() const { return path_; }
    // The connection the opening thread reads on.
    sqlite3* handle() const { return main_.db; }
    QString error() const { return error_; }

    // Runs one statement with its values bound in order ("?" placeholders); rows it returns are discarded.
    SqlStatus exec(const QString& sql, const QVariantList& params = {});
    // Prepares one statement (re-using a cached one for the same text) and binds its values; null with the failure
    // in status when that fails. The caller hands it back through release() once it has stepped through it.
    sqlite3_stmt* prepare(const QString& sql, const QVariantList& params, SqlStatus& status);
    void release(sqlite3_stmt* stmt);
    // Prepares a statement of the caller's own, outside the cache, for a read that lets other work use the
    // connection between its rows; the caller finalizes it (sqlite3_finalize). Null with the failure in status.
    sqlite3_stmt* prepareOwn(const QString& sql, const QVariantList& params, SqlStatus& status);
    // Fills status from the last error of the connection that ran `stmt` (none: the reading connection).
    void fail(SqlStatus& status, int rc, sqlite3_stmt* stmt = nullptr) const;

    // Runs statements without parameters separated by ";" (schema scripts).
    SqlStatus execScript(const QString& sql);

    // Transactions nest: only the outermost begin/commit reach the engine; a rollback anywhere rolls back the whole.
    // A begin or commit that fails is reported through the message sink. (Never "BEGIN" or "COMMIT" through exec.)
    bool beginTransaction();
    bool commit();
    void rollback();
    bool inTransaction() const { return transactionDepth_ > 0; }

    // Where statements run, once a file database writes on its second connection (useWriteAheadLog), for calls
    // from the thread that opened it:
    // - A statement that only reads runs here on the reading connection and sees what is committed.
    // - A statement that writes outside a transaction, and the begin, commit and rollback of a transaction, run on
    //   the writing connection's thread. In a task (core/tasks/task.h) the task waits for them without holding its
    //   thread, so the window turns meanwhile; elsewhere the caller waits.
    // - Inside a transaction, the statements of whoever began it (the same task, or code outside any task) run
    //   here on the writing connection, which holds the transaction's changes in memory until its commit (it never
    //   writes them to the log before), and read what the transaction wrote. Others read what is committed; what
    //   they write joins the transaction.
    // A caller goes on only once its commit has ended, so what the window reads next holds it, and a process killed
    // after it loses nothing of it. Calls from other threads run on the reading connection, as before.

    // Copies the whole write-ahead log into the database and empties the log file, giving its room back to the
    // disk (after a large change was undone). False when the log could not be copied (readers, no room, no log).
    bool truncateLog();

    // How long a statement waits for another connection's lock before it fails (default 2000 ms).
    void setBusyTimeout(int milliseconds);

    // Where ExecuteSQL/OpenRecordset report failures; may be null (then nothing is shown).
    void setMessageSink(MessageSink* sink) { sink_ = sink; }
    MessageSink* messageSink() const { return sink_; }
    // Shows a failed status: "数据库连接中断，请检查！" (with lostIcon) for connection faults, else the engine's text.
    // Within a run (beginRun … endRun) a connection fault is said once: the same fault again (a full disk meets
    // every statement of an update) stays unsaid until the database has written again. Outside a run every fault
    // is said.
    void report(const SqlStatus& status, MessageIcon lostIcon) const;
    // A run (an update, a re-download) begins and ends; runs inside a run count as the one.
    void beginRun();
    void endRun();
    class Run
    {
    public:
        explicit Run(Database& db) : db_(db) { db_.beginRun(); }
        ~Run() { db_.endRun(); }
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;

    private:
        Database& db_;
    };

private:
    struct Connection
    {
        sqlite3* db = nullptr;
        // Prepared statements by their text: the same few statements run thousands of times in an update.
        QHash<QString, sqlite3_stmt*> cache;
        void clearCache();
    };
    class Writer;
    // What a statement did on a connection, and whether it wrote.
    struct Ran
    {
        SqlStatus status;
        bool wrote = false;
    };

    bool openWith(const QString& path, int flags);
    bool openWriter();
    bool onOpeningThread() const;
    // True when the calling code began (or joined by beginning) the open transaction.
    bool callerOwnsTransaction() const;
    // Whether the statement writes (prepared on the reading connection to learn it); false with status on failure.
    bool writes(const QString& sql, bool& writes, SqlStatus& status);
    // Runs `work` on the writing connection's thread and returns when it has ended (a task waits without holding
    // its thread).
    void aside(std::function<void()> work);
    // Returns when no work of the writing connection's thread is pending, so this thread may use that connection.
    void waitForWriter();
    Ran execOn(Connection& c, const QString& sql, const QVariantList& params);
    SqlStatus execHere(Connection& c, const QString& sql, const QVariantList& params);
    void noteRan(const Ran& ran, bool inTransaction);
    SqlStatus transactionStatement(const QString& sql, bool rollBackOnFailure = false);
    void failOn(sqlite3* db, SqlStatus& status, int rc) const;
    static int walCommitted(void* self, sqlite3* db, const char* name, int pages);
    void startCheckpoint();
    void waitForCheckpoint();
    sqlite3_stmt* prepareStatement(const QString& sql, const QVariantList& params, SqlStatus& status, bool cached);
    sqlite3_stmt* prepareOn(Connection& c, const QString& sql, const QVariantList& params, SqlStatus& status,
                            bool cached);
    sqlite3* writingConnection() const;
    Connection main_;                 // reads (and everything on a database with one connection)
    std::unique_ptr<Writer> writer_;  // the second connection of a file database, and its thread
    std::thread::id openingThread_;
    QHash<QString, bool> writes_;     // statements by their text: whether they write
    std::vector<const void*> owners_; // who began the open transaction (core::currentTask(); null outside tasks)
    QString path_;
    QString error_;
    MessageSink* sink_ = nullptr;
    mutable QString saidFault_; // the connection fault said last in the run, until the database writes again
    int runDepth_ = 0;
    bool wroteInTransaction_ = false;
    int transactionDepth_ = 0;
    bool rollbackPending_ = false;
    bool engineRolledBack_ = false; // a statement's failure made the engine roll the open transaction back
    int checkpointAt_ = kCheckpointPages; // log size (pages) that starts the next copy
    int walPages_ = 0;                    // log size at the last commit
    std::atomic<bool> checkpointing_{false};
    std::thread checkpointer_;
};

} // namespace core
