// Stands in for the ADO connection: one SQLite database file through SQLite's C API, every value a bound parameter.
#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <atomic>
#include <thread>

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
    Database() = default;
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens an existing database file (never creates one) and checks that it is a readable and writable SQLite
    // database, without writing to it. False with error() on failure.
    bool open(const QString& path);
    // Switches the open database to write-ahead logging with synchronous=NORMAL (a change kept in the file). The
    // log is copied back into the database on a thread of its own, through a second connection, once it holds
    // kCheckpointPages pages: that copy and its flush to disk can take a tenth of a second on a busy machine, which
    // the window thread, committing a chapter, would otherwise wait for.
    bool useWriteAheadLog();
    static constexpr int kCheckpointPages = 1000;
    // A log this many times kCheckpointPages is copied on the committing thread after all (commits outrun copies).
    static constexpr int kInlineFactor = 8;
    // Creates or opens for writing (templates, tests).
    bool create(const QString& path);
    void close();
    bool isOpen() const { return db_ != nullptr; }
    QString path() const { return path_; }
    sqlite3* handle() const { return db_; }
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
    // Fills status from the connection's last error.
    void fail(SqlStatus& status, int rc) const;

    // Runs statements without parameters separated by ";" (schema scripts).
    SqlStatus execScript(const QString& sql);

    // Transactions nest: only the outermost begin/commit reach the engine; a rollback anywhere rolls back the whole.
    // A begin or commit that fails is reported through the message sink.
    bool beginTransaction();
    bool commit();
    void rollback();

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
    bool openWith(const QString& path, int flags);
    static int walCommitted(void* self, sqlite3* db, const char* name, int pages);
    void startCheckpoint();
    void waitForCheckpoint();
    sqlite3_stmt* prepareStatement(const QString& sql, const QVariantList& params, SqlStatus& status, bool cached);
    void clearCache();
    // Prepared statements by their text: the same few statements run thousands of times in an update.
    QHash<QString, sqlite3_stmt*> cache_;
    sqlite3* db_ = nullptr;
    QString path_;
    QString error_;
    MessageSink* sink_ = nullptr;
    mutable QString saidFault_; // the connection fault said last in the run, until the database writes again
    int runDepth_ = 0;
    bool wroteInTransaction_ = false;
    int transactionDepth_ = 0;
    bool rollbackPending_ = false;
    int checkpointAt_ = kCheckpointPages; // log size (pages) that starts the next copy
    int walPages_ = 0;                    // log size at the last commit
    std::atomic<bool> checkpointing_{false};
    std::thread checkpointer_;
};

} // namespace core
