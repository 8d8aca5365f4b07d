#include "core/library/libraryfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <system_error>

namespace core {

namespace {

// The columns every version of the library has; the schema upgrade adds the others.
struct RequiredTable
{
    const char* name;
    std::initializer_list<const char*> columns;
};
const RequiredTable kRequired[] = {
    {"book_novel",
     {"NovelID", "NovelName", "Author", "bIsEnd", "ListUrl", "ListStart", "ListEnd", "ContentStart", "ContentEnd"}},
    {"book_novelcontent", {"id", "NovelID", "Title", "ComeFrom", "DownDate", "DownTime", "bIsRead"}},
    {"dic_noveltype", {"DM", "MC"}},
    {"pri_mynovel", {"id", "MC", "LB", "ZZ", "WJLJ"}},
};

QString errorOf(sqlite3* db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
}

// The columns of a table, in lower case; empty when the table is missing.
QStringList columnsOf(sqlite3* db, const char* table, QString* error)
{
    QStringList columns;
    sqlite3_stmt* stmt = nullptr;
    const QByteArray sql = QByteArray("PRAGMA table_info(\"") + table + "\")";
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        *error = errorOf(db);
        return columns;
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        columns << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1))).toLower();
    if (rc != SQLITE_DONE)
        *error = errorOf(db);
    sqlite3_finalize(stmt);
    return columns;
}

QString problemOf(sqlite3* db, bool readEveryPage, const std::atomic<bool>* stop)
{
    if (readEveryPage) {
        if (stop)
            sqlite3_progress_handler(
                db, 1000, [](void* flag) { return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0; },
                const_cast<std::atomic<bool>*>(stop));
        // Proves every page sound before the file is taken for the library or replaces it.
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &stmt, nullptr) != SQLITE_OK)
            return QStringLiteral("不是可以读取的数据库文件（%1）").arg(errorOf(db));
        const int rc = sqlite3_step(stmt);
        const QString verdict = rc == SQLITE_ROW
                                    ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)))
                                    : QString();
        const QString error = rc == SQLITE_ROW ? QString() : errorOf(db);
        sqlite3_finalize(stmt);
        sqlite3_progress_handler(db, 0, nullptr, nullptr);
        if (stop && stop->load())
            return kCheckStopped;
        if (rc != SQLITE_ROW)
            return QStringLiteral("不是可以读取的数据库文件（%1）").arg(error);
        if (verdict != QLatin1String("ok"))
            return QStringLiteral("数据库内容已损坏（%1）").arg(verdict);
    }
    // Reading the schema also finds a file cut short: SQLite compares the pages its header counts with the file.
    for (const RequiredTable& table : kRequired) {
        QString readError;
        const QStringList columns = columnsOf(db, table.name, &readError);
        if (!readError.isEmpty())
            return QStringLiteral("不是可以读取的数据库文件（%1）").arg(readError);
        if (columns.isEmpty())
            return QStringLiteral("不是本程序的数据库：缺少数据表 %1").arg(QLatin1String(table.name));
        for (const char* column : table.columns) {
            if (!columns.contains(QLatin1String(column).toString().toLower()))
                return QStringLiteral("不是本程序的数据库：数据表 %1 缺少字段 %2")
                    .arg(QLatin1String(table.name), QLatin1String(column));
        }
    }
    return QString();
}

// A hot journal: a rollback journal (or a log whose index must be rebuilt) that a writer killed mid-transaction left.
// SQLite recovers it at the first read, which a read-only connection cannot do.
bool needsRecovery(sqlite3* db)
{
    switch (sqlite3_extended_errcode(db)) {
    case SQLITE_READONLY_ROLLBACK:
    case SQLITE_READONLY_RECOVERY:
    case SQLITE_READONLY_CANTINIT:
        return true;
    default:
        return false;
    }
}

// Lets SQLite recover the hot journal on a writable connection of its own, as any connection would at its first
// read; nothing else is written (no checkpoint when it closes).
void recoverHotJournal(const QString& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 2000);
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_exec(db, "PRAGMA schema_version", nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
}

QString checkReadOnly(const QString& path, bool readEveryPage, bool* recoverable, const std::atomic<bool>* stop)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        const QString error = errorOf(db);
        sqlite3_close(db);
        return QStringLiteral("不是可以读取的数据库文件（%1）").arg(error);
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 2000);
    const QString problem = problemOf(db, readEveryPage, stop);
    *recoverable = !problem.isEmpty() && needsRecovery(db);
    sqlite3_close(db);
    return problem;
}

} // namespace

QString DatabaseFileProblem(const QString& path, bool readEveryPage, const std::atomic<bool>* stop)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("文件不存在");
    if (!info.isFile())
        return QStringLiteral("不是文件");
    // SQLite would take an empty file for an empty database: a library that lost everything.
    if (info.size() == 0)
        return QStringLiteral("文件是空的（0 字节）");
    bool recoverable = false;
    const QString problem = checkReadOnly(path, readEveryPage, &recoverable, stop);
    if (!recoverable)
        return problem;
    // A healthy file with a hot journal is whole once SQLite has rolled the journal back: judged after that.
    recoverHotJournal(path);
    return checkReadOnly(path, readEveryPage, &recoverable, stop);
}

bool LibraryClosedCleanly(const QString& path)
{
    for (const char* left : {"-wal", "-journal"})
        if (QFileInfo::exists(path + QLatin1String(left)))
            return false;
    return true;
}

std::shared_future<QString> StartPagesCheck(const QString& path, bool readEveryPage)
{
    return std::async(std::launch::async, [path, readEveryPage] { return DatabaseFileProblem(path, readEveryPage); })
        .share();
}

PagesCheckBeside::PagesCheckBeside(const QString& path, std::function<void(const QString&)> damaged)
{
    try {
        thread_ = std::thread([this, path, damaged = std::move(damaged)] {
            const QString problem = DatabaseFileProblem(path, true, &stop_);
            if (!problem.isEmpty() && problem != kCheckStopped && damaged)
                damaged(problem);
        });
    } catch (const std::system_error&) {
        // No thread to be had: the next start's check reads it.
    }
}

PagesCheckBeside::~PagesCheckBeside()
{
    stop_ = true;
    wait();
}

void PagesCheckBeside::wait()
{
    if (thread_.joinable())
        thread_.join();
}

QString LatestBackup(const QString& folder)
{
    const QFileInfoList backups = QDir(folder).entryInfoList({QStringLiteral("*.mis")}, QDir::Files, QDir::Time);
    return backups.isEmpty() ? QString() : backups.first().absoluteFilePath();
}

QString MalformedNovelIdMessage(const QString& novelId)
{
    return QStringLiteral("小说编号“%1”有误（数据库可能已损坏或被改动），程序不会用它读写文件，已跳过这本小说的文件。"
                          "可以删除这本小说后重新添加。")
        .arg(novelId);
}

namespace {

// The damaged file's message: its opening words, the file and the problem, what follows, and the backup a restore
// would take.
QString damageMessage(const QString& opening, const QString& path, const QString& problem, const QString& after,
                      const QString& backup)
{
    return opening + QStringLiteral("\n%1\n%2\n\n").arg(QDir::toNativeSeparators(path), problem) + after +
           (backup.isEmpty() ? QStringLiteral("数据文件夹中没有备份文件（*.mis）。")
                             : QStringLiteral("最近的备份：%1").arg(QDir::toNativeSeparators(backup)));
}

} // namespace

QString DamagedDatabaseMessage(const QString& path, const QString& problem, const QString& backup)
{
    return damageMessage(QStringLiteral("数据库文件已损坏，不能作为书库打开："), path, problem,
                         QStringLiteral("程序没有改动这个文件。"), backup);
}

QString DamagedLibraryInUseMessage(const QString& path, const QString& problem, const QString& backup)
{
    return damageMessage(QStringLiteral("检查数据库文件时发现损坏："), path, problem,
                         QStringLiteral("请用“小说 › 备份/还原”从备份还原数据库。"), backup);
}

} // namespace core
