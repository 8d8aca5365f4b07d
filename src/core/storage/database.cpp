#include "core/storage/database.h"

#include "core/storage/dbaccess.h"
#include "core/storage/filesafety.h"
#include "core/messagesink.h"
#include "core/storage/recordset.h"
#include "core/tasks/task.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <utility>

namespace core {

namespace {

// Free room below which a failed write counts as refused by a full disk.
constexpr qint64 kRoomForAWrite = 64 * 1024;

// Binds every value in order; texts as UTF-16, numbers as numbers, null variants as NULL.
int bindAll(sqlite3_stmt* stmt, const QVariantList& params)
{
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& v = params.at(i);
        const int pos = i + 1;
        int rc = SQLITE_OK;
        if (v.isNull() || !v.isValid()) {
            rc = sqlite3_bind_null(stmt, pos);
        } else {
            switch (v.typeId()) {
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
                rc = sqlite3_bind_int64(stmt, pos, v.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(stmt, pos, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                rc = sqlite3_bind_blob(stmt, pos, b.constData(), int(b.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QString s = v.toString();
                // SQLite takes a UTF-16 value's first U+FEFF for a byte-order mark and drops it; in a value it is a
                // character, and UTF-8 keeps it.
                if (s.startsWith(QChar(0xFEFF))) {
                    const QByteArray utf8 = s.toUtf8();
                    rc = sqlite3_bind_text(stmt, pos, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
                } else {
                    rc = sqlite3_bind_text16(stmt, pos, s.utf16(), int(s.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
                }
                break;
            }
            }
        }
        if (rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

} // namespace

bool SqlStatus::isConnectionFault() const
{
    if (ok)
        return false;
    switch (code & 0xff) {
    case SQLITE_IOERR:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_CANTOPEN:
    case SQLITE_FULL:
    case SQLITE_READONLY:
    case SQLITE_PROTOCOL:
    case SQLITE_MISUSE: // no open connection
        return true;
    default:
        return false;
    }
}

bool SqlStatus::isDiskFull() const
{
    return !ok && ((code & 0xff) == SQLITE_FULL || systemErrno == ENOSPC || systemErrno == EDQUOT);
}

QString SqlStatus::connectionFaultText() const
{
    const int primary = code & 0xff;
    if (isDiskFull())
        return kDbDiskFullReason + QStringLiteral("，请腾出空间后再试") +
               (folder.isEmpty() ? QString() : QStringLiteral("：") + QDir::toNativeSeparators(folder));
    if (primary == SQLITE_READONLY || systemErrno == EROFS || systemErrno == EACCES || systemErrno == EPERM)
        return kDbConnectionLost + QStringLiteral("（数据库文件或其文件夹不可写入）");
    return kDbConnectionLost;
}

// The writing connection of a file database and the thread its commits run on. Work is handed to it by the thread
// that opened the database, one piece at a time in the order given; that thread uses the connection itself only while
// no work is pending.
class Database::Writer
{
public:
    struct Job
    {
        std::function<void()> work;
        bool done = false;
        std::function<void()> onEnd; // called under the mutex when the work has ended (a task's wake-up)
    };

    Connection connection;
    std::mutex mutex;
    std::condition_variable came;  // work came, or the end
    std::condition_variable ended; // a piece of work ended
    std::deque<std::shared_ptr<Job>> jobs;
    int pending = 0; // handed over and not yet ended
    bool ending = false;
    std::vector<std::function<void()>> idle; // called under the mutex once nothing is pending
    std::thread thread;

    void run()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            came.wait(lock, [this] { return !jobs.empty() || ending; });
            if (jobs.empty())
                return;
            const std::shared_ptr<Job> job = std::move(jobs.front());
            jobs.pop_front();
            lock.unlock();
            job->work();
            lock.lock();
            job->done = true;
            --pending;
            if (job->onEnd)
                job->onEnd();
            if (pending == 0)
                for (const std::function<void()>& f : std::exchange(idle, {}))
                    f();
            ended.notify_all();
        }
    }

    void post(const std::shared_ptr<Job>& job)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            jobs.push_back(job);
            ++pending;
        }
        came.notify_one();
    }
};

namespace {

// The calling code's task, or null outside tasks: who began a transaction.
const void* caller()
{
    return currentTask();
}

} // namespace

void Database::Connection::clearCache()
{
    for (sqlite3_stmt* stmt : std::as_const(cache))
        sqlite3_finalize(stmt);
    cache.clear();
}

Database::Database() = default;

Database::~Database()
{
    close();
}

bool Database::open(const QString& path)
{
    return openWith(path, SQLITE_OPEN_READWRITE);
}

bool Database::create(const QString& path)
{
    return openWith(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

bool Database::openWith(const QString& path, int flags)
{
    close();
    error_.clear();
    sqlite3* db = nullptr;
    const QByteArray file = path.toUtf8();
    int rc = sqlite3_open_v2(file.constData(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        error_ = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        sqlite3_close(db);
        return false;
    }
    main_.db = db;
    path_ = path;
    openingThread_ = std::this_thread::get_id();
    sqlite3_busy_timeout(db, 2000);
    // Reading the schema proves the file is a database; a foreign or damaged file fails here and is not written.
    SqlStatus probe = exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    if (probe.ok && (flags & SQLITE_OPEN_READWRITE) && sqlite3_db_readonly(db, "main") == 1) {
        probe.ok = false;
        probe.error = QStringLiteral("the database file is read-only");
    }
    if (!probe.ok) {
        const QString error = probe.error;
        close();
        error_ = error;
        return false;
    }
    return true;
}

bool Database::useWriteAheadLog()
{
    // WAL keeps one commit per stored chapter cheap; NORMAL loses nothing a committed transaction wrote.
    Recordset mode;
    if (!mode.open(*this, QStringLiteral("PRAGMA journal_mode=WAL")))
        return false;
    if (!exec(QStringLiteral("PRAGMA synchronous=NORMAL")).ok)
        return false;
    if (!writer_ && !openWriter()) {
        // One connection (a database in memory, or no second one to be had): it writes, and copies the log aside as
        // below. Replaces SQLite's own copy after commits, which would run on this connection's thread.
        sqlite3_wal_hook(main_.db, &Database::walCommitted, this);
    }
    return true;
}

bool Database::openWriter()
{
    if (path_.isEmpty() || path_ == QLatin1String(":memory:") || path_.startsWith(QLatin1String("file:")))
        return false;
    sqlite3* db = nullptr;
    // Serialized: the opening thread and the writing thread take turns on it, and the engine's own lock keeps a turn
    // whole should they ever overlap.
    if (sqlite3_open_v2(path_.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    sqlite3_busy_timeout(db, 2000);
    // A transaction's changes stay in memory until its commit: a long one never writes the log (nor, after a copy,
    // flushes its start) on the thread that runs its statements.
    if (sqlite3_exec(db, "PRAGMA synchronous=NORMAL; PRAGMA cache_spill=0", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    auto writer = std::make_unique<Writer>();
    writer->connection.db = db;
    try {
        writer->thread = std::thread([w = writer.get()] { w->run(); });
    } catch (const std::system_error&) {
        sqlite3_close(db);
        return false;
    }
    sqlite3_wal_hook(db, &Database::walCommitted, this);
    // The reading connection never commits; should it, it leaves the copies to the writing one.
    sqlite3_wal_autocheckpoint(main_.db, 0);
    writer_ = std::move(writer);
    return true;
}

bool Database::onOpeningThread() const
{
    return std::this_thread::get_id() == openingThread_;
}

bool Database::callerOwnsTransaction() const
{
    return transactionDepth_ > 0 && std::find(owners_.begin(), owners_.end(), caller()) != owners_.end();
}

sqlite3* Database::writingConnection() const
{
    return writer_ ? writer_->connection.db : main_.db;
}

void Database::aside(std::function<void()> work)
{
    auto job = std::make_shared<Writer::Job>();
    job->work = std::move(work);
    writer_->post(job);
    std::unique_lock<std::mutex> lock(writer_->mutex);
    if (job->done)
        return;
    if (inTask()) {
        TaskLoop loop;
        job->onEnd = [&loop] { loop.quitFromAnyThread(); };
        lock.unlock();
        loop.exec();
        lock.lock();
        job->onEnd = nullptr;
        return;
    }
    writer_->ended.wait(lock, [&job] { return job->done; });
}

void Database::waitForWriter()
{
    if (!writer_)
        return;
    std::unique_lock<std::mutex> lock(writer_->mutex);
    while (writer_->pending > 0) {
        if (!inTask()) {
            writer_->ended.wait(lock, [this] { return writer_->pending == 0; });
            return;
        }
        TaskLoop loop;
        writer_->idle.push_back([&loop] { loop.quitFromAnyThread(); });
        lock.unlock();
        loop.exec();
        lock.lock();
        // Other work may have been handed over while the loop took its turns: look again.
    }
}

int Database::walCommitted(void* self, sqlite3* db, const char*, int pages)
{
    Database& d = *static_cast<Database*>(self);
    if (pages < d.walPages_)
        d.checkpointAt_ = kCheckpointPages; // the log started over
    d.walPages_ = pages;
    if (pages >= d.checkpointAt_ && !d.checkpointing_.load()) {
        d.checkpointAt_ = pages + kCheckpointPages;
        d.startCheckpoint();
    } else if (pages >= kCheckpointPages * kInlineFactor && !d.checkpointing_.load()) {
        // Commits come faster than the copies can finish: copy here, between two commits, where the log can be
        // copied whole and start over.
        sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }
    return SQLITE_OK;
}

void Database::startCheckpoint()
{
    if (checkpointer_.joinable())
        checkpointer_.join(); // the last copy has ended (checkpointing_ is false)
    checkpointing_ = true;
    const QByteArray file = path_.toUtf8();
    try {
        checkpointer_ = std::thread([this, file] {
            sqlite3* own = nullptr;
            if (sqlite3_open_v2(file.constData(), &own, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) ==
                SQLITE_OK) {
                // PASSIVE copies what no reader still needs and never waits for, or blocks, the other connections.
                // Commits made meanwhile are copied by another pass; once a pass copies the whole log, the next
                // commit starts it over.
                for (int pass = 0; pass < 3; ++pass) {
                    int logged = 0, copied = 0;
                    if (sqlite3_wal_checkpoint_v2(own, "main", SQLITE_CHECKPOINT_PASSIVE, &logged, &copied) !=
                            SQLITE_OK ||
                        copied >= logged)
                        break;
                }
            }
            sqlite3_close_v2(own);
            checkpointing_ = false;
        });
    } catch (const std::system_error&) {
        // No thread to be had: copy here, as SQLite itself would.
        sqlite3_wal_checkpoint_v2(writingConnection(), "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        checkpointing_ = false;
    }
}

void Database::waitForCheckpoint()
{
    if (checkpointer_.joinable())
        checkpointer_.join();
}

bool Database::truncateLog()
{
    if (!isOpen() || transactionDepth_ > 0)
        return false;
    bool ok = false;
    const auto truncate = [this, &ok] {
        waitForCheckpoint();
        ok = sqlite3_wal_checkpoint_v2(writingConnection(), "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) ==
             SQLITE_OK;
    };
    if (writer_ && onOpeningThread())
        aside(truncate);
    else
        truncate();
    return ok;
}

void Database::setBusyTimeout(int milliseconds)
{
    if (main_.db)
        sqlite3_busy_timeout(main_.db, milliseconds);
    if (writer_)
        sqlite3_busy_timeout(writer_->connection.db, milliseconds);
}

void Database::release(sqlite3_stmt* stmt)
{
    if (!stmt)
        return;
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
}

void Database::close()
{
    if (!main_.db && !writer_)
        return;
    // The reading connection goes first, so that the writing one is the last: the last connection to close copies
    // the rest of the log and removes it, and that copy waits for the disk on the writing thread.
    main_.clearCache();
    if (writer_) {
        sqlite3_close_v2(main_.db);
        main_.db = nullptr;
        {
            std::lock_guard<std::mutex> lock(writer_->mutex);
            writer_->jobs.push_back(std::make_shared<Writer::Job>(Writer::Job{[this] {
                waitForCheckpoint();
                writer_->connection.clearCache();
                sqlite3_close_v2(writer_->connection.db);
                writer_->connection.db = nullptr;
            }, false, {}}));
            ++writer_->pending;
            writer_->ending = true;
        }
        writer_->came.notify_one();
        writer_->thread.join();
        writer_.reset();
    } else {
        waitForCheckpoint();
        sqlite3_close_v2(main_.db);
        main_.db = nullptr;
    }
    path_.clear();
    writes_.clear();
    owners_.clear();
    transactionDepth_ = 0;
    rollbackPending_ = false;
    checkpointAt_ = kCheckpointPages;
    walPages_ = 0;
}

void Database::fail(SqlStatus& st, int rc, sqlite3_stmt* stmt) const
{
    failOn(stmt ? sqlite3_db_handle(stmt) : main_.db, st, rc);
}

void Database::failOn(sqlite3* db, SqlStatus& st, int rc) const
{
    st.ok = false;
    st.code = db ? sqlite3_extended_errcode(db) : SQLITE_MISUSE;
    if (st.code == SQLITE_OK)
        st.code = rc;
    st.error = db && sqlite3_errcode(db) != SQLITE_OK ? QString::fromUtf8(sqlite3_errmsg(db))
                                                      : QString::fromUtf8(sqlite3_errstr(rc));
    st.systemErrno = db ? sqlite3_system_errno(db) : 0;
    if (path_.isEmpty() || path_ == QLatin1String(":memory:"))
        return;
    st.folder = QFileInfo(path_).absolutePath();
    // SQLite does not always hand on the system's error (a log or its index that could not grow): a write that
    // failed while the disk holds less than a few pages is one a full disk refused.
    const int primary = st.code & 0xff;
    if ((primary == SQLITE_IOERR || primary == SQLITE_FULL) && st.systemErrno == 0 &&
        LowOnSpace(st.folder, kRoomForAWrite))
        st.systemErrno = ENOSPC;
}

sqlite3_stmt* Database::prepare(const QString& sql, const QVariantList& params, SqlStatus& st)
{
    return prepareStatement(sql, params, st, true);
}

sqlite3_stmt* Database::prepareOwn(const QString& sql, const QVariantList& params, SqlStatus& st)
{
    return prepareStatement(sql, params, st, false);
}

sqlite3_stmt* Database::prepareStatement(const QString& sql, const QVariantList& params, SqlStatus& st, bool cached)
{
    if (!writer_ || !onOpeningThread())
        return prepareOn(main_, sql, params, st, cached);
    if (!callerOwnsTransaction()) {
        bool writing = false;
        if (!writes(sql, writing, st))
            return nullptr;
        if (!writing)
            return prepareOn(main_, sql, params, st, cached);
    }
    // The caller steps it here: the writing thread has nothing pending then.
    waitForWriter();
    return prepareOn(writer_->connection, sql, params, st, cached);
}

sqlite3_stmt* Database::prepareOn(Connection& c, const QString& sql, const QVariantList& params, SqlStatus& st,
                                  bool cached)
{
    if (!c.db) {
        st.code = SQLITE_MISUSE;
        st.error = QStringLiteral("database not open");
        return nullptr;
    }
    sqlite3_stmt* stmt = cached ? c.cache.value(sql) : nullptr;
    int rc = SQLITE_OK;
    if (!stmt) {
        rc = sqlite3_prepare16_v2(c.db, sql.utf16(), int(sql.size() * sizeof(char16_t)), &stmt, nullptr);
        if (rc == SQLITE_OK && !stmt) {
            st.code = SQLITE_MISUSE;
            st.error = QStringLiteral("empty statement");
            return nullptr;
        }
        if (rc == SQLITE_OK && cached) {
            if (c.cache.size() >= 200)
                c.clearCache();
            c.cache.insert(sql, stmt);
        }
    }
    if (rc == SQLITE_OK)
        rc = bindAll(stmt, params);
    if (rc != SQLITE_OK) {
        failOn(c.db, st, rc);
        if (stmt && cached && c.cache.value(sql) == stmt)
            release(stmt);
        else
            sqlite3_finalize(stmt);
        return nullptr;
    }
    st.ok = true;
    return stmt;
}

bool Database::writes(const QString& sql, bool& writing, SqlStatus& st)
{
    if (const auto known = writes_.constFind(sql); known != writes_.constEnd()) {
        writing = *known;
        return true;
    }
    // Prepared where it would run if it only reads; kept there for that run.
    sqlite3_stmt* stmt = prepareOn(main_, sql, {}, st, true);
    if (!stmt)
        return false;
    writing = sqlite3_stmt_readonly(stmt) == 0;
    release(stmt);
    st = SqlStatus();
    if (writes_.size() >= 400)
        writes_.clear();
    writes_.insert(sql, writing);
    return true;
}

Database::Ran Database::execOn(Connection& c, const QString& sql, const QVariantList& params)
{
    Ran ran;
    SqlStatus& st = ran.status;
    sqlite3_stmt* stmt = prepareOn(c, sql, params, st, true);
    if (!stmt)
        return ran;
    int rc;
    do
        rc = sqlite3_step(stmt);
    while (rc == SQLITE_ROW);
    if (rc != SQLITE_DONE) {
        failOn(c.db, st, rc);
    } else {
        st.ok = true;
        st.changes = sqlite3_changes(c.db);
        st.insertId = sqlite3_last_insert_rowid(c.db);
        ran.wrote = !sqlite3_stmt_readonly(stmt);
    }
    release(stmt);
    return ran;
}

void Database::noteRan(const Ran& ran, bool inTransaction)
{
    // A write that reached the file: a fault met later is news again.
    if (!ran.wrote)
        return;
    if (inTransaction)
        wroteInTransaction_ = true;
    else
        saidFault_.clear();
}

SqlStatus Database::execHere(Connection& c, const QString& sql, const QVariantList& params)
{
    const bool inOpenTransaction = transactionDepth_ > 0 && c.db && c.db == writingConnection();
    if (inOpenTransaction && engineRolledBack_) {
        // The engine rolled the open transaction back by itself (a full disk, an I/O fault): a statement now would
        // run and be kept on its own, outside the transaction its caller believes it is in. It is refused, quietly:
        // the fault that rolled it back was said.
        SqlStatus refused;
        refused.code = SQLITE_ABORT_ROLLBACK;
        refused.error = QString::fromUtf8(sqlite3_errstr(SQLITE_ABORT_ROLLBACK));
        return refused;
    }
    const Ran ran = execOn(c, sql, params);
    noteRan(ran, c.db && !sqlite3_get_autocommit(c.db));
    if (inOpenTransaction && !ran.status.ok && sqlite3_get_autocommit(c.db)) {
        engineRolledBack_ = true;
        rollbackPending_ = true; // the commit that ends it says it was not kept
    }
    return ran.status;
}

SqlStatus Database::exec(const QString& sql, const QVariantList& params)
{
    if (!writer_ || !onOpeningThread())
        return execHere(main_, sql, params);
    if (callerOwnsTransaction()) {
        waitForWriter();
        return execHere(writer_->connection, sql, params);
    }
    if (QStringView(sql).trimmed().startsWith(u"PRAGMA", Qt::CaseInsensitive)) {
        // A setting of the connection holds for both: the one that reads and the one that writes.
        Ran ran;
        if (transactionDepth_ > 0) {
            waitForWriter();
            ran = execOn(writer_->connection, sql, params);
        } else {
            aside([&] { ran = execOn(writer_->connection, sql, params); });
        }
        const SqlStatus here = execHere(main_, sql, params);
        return ran.status.ok ? here : ran.status;
    }
    bool writing = false;
    SqlStatus st;
    if (!writes(sql, writing, st))
        return st;
    if (!writing)
        return execHere(main_, sql, params);
    if (transactionDepth_ > 0) {
        // Someone else's transaction is open: the write joins it, as it would on one connection.
        waitForWriter();
        return execHere(writer_->connection, sql, params);
    }
    Ran ran;
    aside([&] { ran = execOn(writer_->connection, sql, params); });
    noteRan(ran, false);
    return ran.status;
}

SqlStatus Database::execScript(const QString& sql)
{
    SqlStatus st;
    if (!isOpen()) {
        st.code = SQLITE_MISUSE;
        st.error = QStringLiteral("database not open");
        return st;
    }
    const bool routed = writer_ && onOpeningThread();
    sqlite3* db = routed ? writer_->connection.db : main_.db;
    const auto run = [&] {
        char* err = nullptr;
        const QByteArray utf8 = sql.toUtf8();
        const int rc = sqlite3_exec(db, utf8.constData(), nullptr, nullptr, &err);
        if (rc != SQLITE_OK) {
            st.code = sqlite3_extended_errcode(db);
            st.error = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errstr(rc));
            st.systemErrno = sqlite3_system_errno(db);
            sqlite3_free(err);
            return;
        }
        st.ok = true;
    };
    if (routed && transactionDepth_ == 0) {
        aside(run);
    } else {
        waitForWriter();
        run();
    }
    return st;
}

void Database::report(const SqlStatus& status, MessageIcon lostIcon) const
{
    // A statement refused after the engine rolled its transaction back: the fault behind it was said.
    if (!sink_ || status.ok || status.code == SQLITE_ABORT_ROLLBACK)
        return;
    if (status.isConnectionFault()) {
        const QString text = status.connectionFaultText();
        if (runDepth_ > 0 && text == saidFault_)
            return;
        if (runDepth_ > 0)
            saidFault_ = text;
        sink_->message(text, lostIcon);
    } else
        sink_->message(status.error, MessageIcon::Exclamation);
}

void Database::beginRun()
{
    if (runDepth_++ == 0)
        saidFault_.clear();
}

void Database::endRun()
{
    if (runDepth_ > 0 && --runDepth_ == 0)
        saidFault_.clear();
}

SqlStatus Database::transactionStatement(const QString& sql, bool rollBackOnFailure)
{
    if (!writer_ || !onOpeningThread()) {
        SqlStatus st = execHere(main_, sql, {});
        if (!st.ok && rollBackOnFailure)
            execHere(main_, QStringLiteral("ROLLBACK"), {});
        return st;
    }
    // Begun, committed and undone on the writing thread: a commit may wait for the disk, and the lock a begin takes
    // may be held by another connection's commit.
    Ran ran;
    aside([&] {
        ran = execOn(writer_->connection, sql, {});
        if (!ran.status.ok && rollBackOnFailure)
            execOn(writer_->connection, QStringLiteral("ROLLBACK"), {});
    });
    return ran.status;
}

bool Database::beginTransaction()
{
    if (transactionDepth_++ > 0) {
        owners_.push_back(caller());
        return true;
    }
    rollbackPending_ = false;
    engineRolledBack_ = false;
    wroteInTransaction_ = false;
    owners_.assign(1, caller());
    // Counted as open before it is: whoever begins one while this begin runs joins it.
    const SqlStatus st = transactionStatement(QStringLiteral("BEGIN IMMEDIATE"));
    if (st.ok)
        return true;
    transactionDepth_ = 0;
    owners_.clear();
    report(st, MessageIcon::Exclamation);
    return false;
}

bool Database::commit()
{
    if (transactionDepth_ <= 0)
        return false;
    if (const auto it = std::find(owners_.begin(), owners_.end(), caller()); it != owners_.end())
        owners_.erase(it);
    else if (!owners_.empty())
        owners_.pop_back();
    if (--transactionDepth_ > 0)
        return !rollbackPending_;
    // Counted as ended before it is: whoever begins one while this commit runs begins a new one after it.
    owners_.clear();
    engineRolledBack_ = false;
    if (std::exchange(rollbackPending_, false)) {
        transactionStatement(QStringLiteral("ROLLBACK"));
        return false;
    }
    const SqlStatus st = transactionStatement(QStringLiteral("COMMIT"), true);
    if (st.ok) {
        if (std::exchange(wroteInTransaction_, false))
            saidFault_.clear();
        return true;
    }
    report(st, MessageIcon::Exclamation);
    return false;
}

void Database::rollback()
{
    if (transactionDepth_ <= 0)
        return;
    if (const auto it = std::find(owners_.begin(), owners_.end(), caller()); it != owners_.end())
        owners_.erase(it);
    else if (!owners_.empty())
        owners_.pop_back();
    if (--transactionDepth_ > 0) {
        rollbackPending_ = true;
        return;
    }
    owners_.clear();
    rollbackPending_ = false;
    engineRolledBack_ = false;
    transactionStatement(QStringLiteral("ROLLBACK"));
}

} // namespace core
