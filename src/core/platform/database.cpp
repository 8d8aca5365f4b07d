#include "core/platform/database.h"

#include "core/dbaccess.h"
#include "core/filesafety.h"
#include "core/messagesink.h"
#include "core/platform/recordset.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

#include <cerrno>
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
    db_ = db;
    path_ = path;
    sqlite3_busy_timeout(db_, 2000);
    // Reading the schema proves the file is a database; a foreign or damaged file fails here and is not written.
    SqlStatus probe = exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    if (probe.ok && (flags & SQLITE_OPEN_READWRITE) && sqlite3_db_readonly(db_, "main") == 1) {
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
    // Replaces SQLite's own copy after commits, which would run on this connection's thread.
    sqlite3_wal_hook(db_, &Database::walCommitted, this);
    return true;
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
                // PASSIVE copies what no reader still needs and never waits for, or blocks, the window's
                // connection. Commits made meanwhile are copied by another pass; once a pass copies the whole log,
                // the next commit starts it over.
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
        sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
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
    if (!db_ || transactionDepth_ > 0)
        return false;
    waitForCheckpoint();
    return sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) == SQLITE_OK;
}

void Database::setBusyTimeout(int milliseconds)
{
    if (db_)
        sqlite3_busy_timeout(db_, milliseconds);
}

void Database::clearCache()
{
    for (sqlite3_stmt* stmt : std::as_const(cache_))
        sqlite3_finalize(stmt);
    cache_.clear();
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
    if (!db_)
        return;
    // The last connection to close copies the rest of the log and removes it.
    waitForCheckpoint();
    clearCache();
    sqlite3_close_v2(db_);
    db_ = nullptr;
    path_.clear();
    transactionDepth_ = 0;
    rollbackPending_ = false;
    checkpointAt_ = kCheckpointPages;
    walPages_ = 0;
}

void Database::fail(SqlStatus& st, int rc) const
{
    st.ok = false;
    st.code = db_ ? sqlite3_extended_errcode(db_) : SQLITE_MISUSE;
    if (st.code == SQLITE_OK)
        st.code = rc;
    st.error = db_ && sqlite3_errcode(db_) != SQLITE_OK ? QString::fromUtf8(sqlite3_errmsg(db_))
                                                        : QString::fromUtf8(sqlite3_errstr(rc));
    st.systemErrno = db_ ? sqlite3_system_errno(db_) : 0;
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
    if (!db_) {
        st.code = SQLITE_MISUSE;
        st.error = QStringLiteral("database not open");
        return nullptr;
    }
    sqlite3_stmt* stmt = cached ? cache_.value(sql) : nullptr;
    int rc = SQLITE_OK;
    if (!stmt) {
        rc = sqlite3_prepare16_v2(db_, sql.utf16(), int(sql.size() * sizeof(char16_t)), &stmt, nullptr);
        if (rc == SQLITE_OK && !stmt) {
            st.code = SQLITE_MISUSE;
            st.error = QStringLiteral("empty statement");
            return nullptr;
        }
        if (rc == SQLITE_OK && cached) {
            if (cache_.size() >= 200)
                clearCache();
            cache_.insert(sql, stmt);
        }
    }
    if (rc == SQLITE_OK)
        rc = bindAll(stmt, params);
    if (rc != SQLITE_OK) {
        fail(st, rc);
        if (stmt && cached && cache_.value(sql) == stmt)
            release(stmt);
        else
            sqlite3_finalize(stmt);
        return nullptr;
    }
    st.ok = true;
    return stmt;
}

SqlStatus Database::exec(const QString& sql, const QVariantList& params)
{
    SqlStatus st;
    sqlite3_stmt* stmt = prepare(sql, params, st);
    if (!stmt)
        return st;
    int rc;
    do
        rc = sqlite3_step(stmt);
    while (rc == SQLITE_ROW);
    if (rc != SQLITE_DONE) {
        fail(st, rc);
    } else {
        st.ok = true;
        st.changes = sqlite3_changes(db_);
        st.insertId = sqlite3_last_insert_rowid(db_);
        // A write that reached the file: a fault met later is news again.
        if (!sqlite3_stmt_readonly(stmt)) {
            if (sqlite3_get_autocommit(db_))
                saidFault_.clear();
            else
                wroteInTransaction_ = true;
        }
    }
    release(stmt);
    return st;
}

SqlStatus Database::execScript(const QString& sql)
{
    SqlStatus st;
    if (!db_) {
        st.code = SQLITE_MISUSE;
        st.error = QStringLiteral("database not open");
        return st;
    }
    char* err = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    int rc = sqlite3_exec(db_, utf8.constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        st.code = sqlite3_extended_errcode(db_);
        st.error = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errstr(rc));
        st.systemErrno = sqlite3_system_errno(db_);
        sqlite3_free(err);
        return st;
    }
    st.ok = true;
    return st;
}

void Database::report(const SqlStatus& status, MessageIcon lostIcon) const
{
    if (!sink_ || status.ok)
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

bool Database::beginTransaction()
{
    if (transactionDepth_++ > 0)
        return true;
    rollbackPending_ = false;
    wroteInTransaction_ = false;
    const SqlStatus st = exec(QStringLiteral("BEGIN IMMEDIATE"));
    if (st.ok)
        return true;
    transactionDepth_ = 0;
    report(st, MessageIcon::Exclamation);
    return false;
}

bool Database::commit()
{
    if (transactionDepth_ <= 0)
        return false;
    if (--transactionDepth_ > 0)
        return !rollbackPending_;
    if (rollbackPending_) {
        exec(QStringLiteral("ROLLBACK"));
        rollbackPending_ = false;
        return false;
    }
    const SqlStatus st = exec(QStringLiteral("COMMIT"));
    if (st.ok) {
        if (std::exchange(wroteInTransaction_, false))
            saidFault_.clear();
        return true;
    }
    report(st, MessageIcon::Exclamation);
    exec(QStringLiteral("ROLLBACK"));
    return false;
}

void Database::rollback()
{
    if (transactionDepth_ <= 0)
        return;
    if (--transactionDepth_ > 0) {
        rollbackPending_ = true;
        return;
    }
    rollbackPending_ = false;
    exec(QStringLiteral("ROLLBACK"));
}

} // namespace core
