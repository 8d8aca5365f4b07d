#include "tools/databasemaintenance.h"

#include "core/storage/dbaccess.h"
#include "core/storage/fileroutines.h"
#include "core/storage/filesafety.h"
#include "core/library/libraryfile.h"
#include "core/library/novelqueries.h"
#include "core/library/ownschema.h"
#include "core/programcontext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <sqlite3.h>

#include <cstdio>

namespace tools {

namespace {

QString groupDigits(qint64 value)
{
    QString digits = QString::number(value < 0 ? -value : value);
    for (int i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    return value < 0 ? QLatin1Char('-') + digits : digits;
}

// Replaces target by source in one step (the old target stays until the rename succeeds).
bool replaceFile(const QString& source, const QString& target)
{
    return std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0;
}

void removeSideFiles(const QString& database)
{
    QFile::remove(database + QStringLiteral("-wal"));
    QFile::remove(database + QStringLiteral("-shm"));
    QFile::remove(database + QStringLiteral("-journal"));
}

// A reserved, empty file beside target that the caller fills and renames; "" when none could be made.
QString reserveBeside(const QString& target)
{
    QTemporaryFile file(QFileInfo(target).absolutePath() + QLatin1Char('/') + QFileInfo(target).fileName() +
                        QStringLiteral(".part-XXXXXX"));
    file.setAutoRemove(false);
    if (!file.open())
        return QString();
    return file.fileName();
}

// Copies the database of source (an open connection) into the file at path as a database in rollback-journal
// mode, so the copy is one self-contained file. *full: set when the copy failed for want of disk space.
bool copyDatabase(sqlite3* source, const QString& path, bool* full)
{
    sqlite3* target = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &target, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(target);
        return false;
    }
    bool ok = false;
    int rc = SQLITE_ERROR;
    if (sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main")) {
        rc = sqlite3_backup_step(backup, -1);
        ok = sqlite3_backup_finish(backup) == SQLITE_OK && rc == SQLITE_DONE;
    }
    if (ok) {
        rc = sqlite3_exec(target, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
        ok = rc == SQLITE_OK;
    }
    *full = rc == SQLITE_FULL || sqlite3_errcode(target) == SQLITE_FULL;
    return sqlite3_close(target) == SQLITE_OK && ok;
}

// The wizard's failure text, with the full disk named where that was the cause.
QString failureText(const QString& text, bool full, const QString& folder)
{
    // An empty file cannot even be reserved on a disk with no room at all.
    if (full || core::LowOnSpace(folder, 64 * 1024))
        return text + QLatin1Char('\n') + core::DiskFullText(folder);
    return text;
}

sqlite3* openReadOnly(const QString& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

// True when the file is a readable SQLite database holding the program's tables.
// Novel ids name the novels' folders: a backup with any other id (such as "../../x") would write outside them.
bool holdsOnlyWellFormedNovelIds(sqlite3* db)
{
    for (const char* sql : {"SELECT DISTINCT NovelID FROM book_novel", "SELECT DISTINCT NovelID FROM book_novelcontent"}) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt);
            return false;
        }
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            if (!core::IsWellFormedNovelID(QString::fromUtf8(text ? text : ""))) {
                sqlite3_finalize(stmt);
                return false;
            }
        }
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE)
            return false;
    }
    return true;
}

// Why the file cannot be restored ("" when it can): not a sound library of ours, ids that would lead out of the
// chapter store, or anything not defined as the program defines it (a trigger or view would run inside the library,
// a redefined column or index would make every later update store wrong rows or fail).
QString restoreProblem(const QString& path)
{
    const QString wrongFormat = QStringLiteral("此备份文件格式不对，请重新选择");
    if (!core::DatabaseFileProblem(path, true).isEmpty())
        return wrongFormat;
    sqlite3* db = openReadOnly(path);
    if (!db)
        return wrongFormat;
    QString problem;
    if (!holdsOnlyWellFormedNovelIds(db))
        problem = wrongFormat;
    else if (const QString foreign = core::ownschema::Difference(db); !foreign.isEmpty())
        problem = QStringLiteral("此备份文件含有不属于本程序的内容（%1），不能还原，请重新选择").arg(foreign);
    sqlite3_close(db);
    return problem;
}

// The side files of a replaced database go with it, so the kept copy opens with what its log still held.
void moveSideFiles(const QString& database, const QString& keep)
{
    for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-journal")}) {
        QFile::remove(keep + suffix);
        if (QFileInfo::exists(database + suffix))
            replaceFile(database + suffix, keep + suffix);
    }
    QFile::remove(database + QStringLiteral("-shm"));
}

} // namespace

DatabaseMaintenance::StepView DatabaseMaintenance::ShowStep(int step)
{
    const QString pick = QStringLiteral("请选择数据库备份文件路径并单击\"开始\"继续。");
    switch (step) {
    case Backup:
        return {QStringLiteral("备份数据库"), pick, Frame::Backup, true, QStringLiteral("开始")};
    case Restore:
        return {QStringLiteral("还原数据库"), pick, Frame::Backup, true, QStringLiteral("开始")};
    case Compact:
        return {QStringLiteral("压缩数据库"), QStringLiteral("您现在正准备压缩数据库，单击\"开始\"继续。"),
                Frame::Repair, true, QStringLiteral("开始")};
    default:
        return {QStringLiteral("数据维护"), QStringLiteral("请选择您要进行的任务并单击\"下一步\"继续。"), Frame::Select,
                false, QStringLiteral("下一步")};
    }
}

QString DatabaseMaintenance::proposedBackupName(const QDate& date)
{
    return QStringLiteral("backup") + date.toString(QStringLiteral("yyyy-MM-dd")).remove(QLatin1Char('-')) +
           QStringLiteral(".mis");
}

QString DatabaseMaintenance::compactionReport(qint64 before, qint64 after)
{
    double rate = before > 0 ? double(before - after) / double(before) * 100 : 0;
    if (rate < 0)
        rate = 0;
    const QString crlf = QStringLiteral("\r\n");
    return QStringLiteral("压缩数据库成功！") + crlf + QStringLiteral("压缩前大小：") + groupDigits(before) +
           QStringLiteral("字节") + crlf + QStringLiteral("压缩后大小：") + groupDigits(after) +
           QStringLiteral("字节") + crlf + QStringLiteral("压缩率：") + QString::number(rate, 'f', 2) +
           QStringLiteral("%") + crlf;
}

DatabaseMaintenance::DatabaseMaintenance(core::ProgramContext& ctx) : workFolder(ctx.ProgramFolder), ctx_(ctx) {}

QString DatabaseMaintenance::safetyCopyPath() const
{
    return ctx_.DBPath + QStringLiteral(".bak");
}

bool DatabaseMaintenance::CheckBackupPath(int step, const QString& text,
                                          const std::function<bool(const QString&)>& askOkCancel, bool* focusPath)
{
    if (focusPath)
        *focusPath = false;
    const QString path = text.trimmed();
    if (path.isEmpty()) {
        ctx_.message(QStringLiteral("请选择具体的文件路径"));
        if (focusPath)
            *focusPath = true;
        return false;
    }
    if (step == Backup) {
        if (QFileInfo(path).isFile())
            // The old backup is replaced only once the new one is complete.
            return askOkCancel && askOkCancel(QStringLiteral("文件已存在，是否覆盖?"));
        if (!path.right(4).toLower().endsWith(QLatin1String(".mis"))) {
            ctx_.message(QStringLiteral("请设后缀名为\"mis\"的文件"));
            return false;
        }
        QFile probe(path);
        if (QFileInfo::exists(path) || !probe.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            ctx_.message(QStringLiteral("文件名有误，请重新设置或选择"));
            return false;
        }
        probe.close();
        probe.remove();
        return true;
    }
    if (step == Restore) {
        if (!QFileInfo(path).isFile()) {
            ctx_.message(QStringLiteral("无此文件，请重新选择"));
            if (focusPath)
                *focusPath = true;
            return false;
        }
        // Checked on a connection of its own: the live database stays open whatever the file holds.
        if (const QString problem = restoreProblem(path); !problem.isEmpty()) {
            ctx_.message(problem);
            return false;
        }
    }
    return true;
}

bool DatabaseMaintenance::BackUp(const QString& text)
{
    const QString path = text.trimmed();
    bool ok = false;
    bool full = false;
    const QString part = reserveBeside(path);
    if (!part.isEmpty()) {
        sqlite3* source = ctx_.DBConnection.isOpen() ? ctx_.DBConnection.handle() : openReadOnly(ctx_.DBPath);
        ok = source && copyDatabase(source, part, &full) && replaceFile(part, path);
        if (source && source != ctx_.DBConnection.handle())
            sqlite3_close(source);
        if (!ok)
            QFile::remove(part);
    }
    if (!ok) {
        ctx_.message(failureText(QStringLiteral("数据库备份出错！"), full, QFileInfo(path).absolutePath()));
        return false;
    }
    ctx_.message(QStringLiteral("数据库已备份到") + text + QStringLiteral("中！"));
    return true;
}

bool DatabaseMaintenance::RestoreFrom(const QString& text)
{
    const QString path = text.trimmed();
    ctx_.DBConnection.close();
    bool ok = false;
    bool full = false;
    const QString part = reserveBeside(ctx_.DBPath);
    if (!part.isEmpty()) {
        // The file is checked again here: it may have changed since it was chosen.
        if (sqlite3* source = restoreProblem(path).isEmpty() ? openReadOnly(path) : nullptr) {
            ok = copyDatabase(source, part, &full);
            sqlite3_close(source);
        }
        // The replaced database is kept beside the new one; it goes back in place when the swap fails.
        const QString keep = safetyCopyPath();
        QFile::remove(keep);
        if (ok && QFileInfo::exists(ctx_.DBPath))
            ok = QFile::copy(ctx_.DBPath, keep);
        if (ok) {
            moveSideFiles(ctx_.DBPath, keep);
            ok = replaceFile(part, ctx_.DBPath);
        }
        if (!ok)
            QFile::remove(part);
    }
    if (!ok) {
        reopenLive();
        ctx_.message(failureText(QStringLiteral("数据库还原出错！"), full, ctx_.ProgramFolder));
        return false;
    }
    ctx_.message(QStringLiteral("数据库已还原！"), core::MessageIcon::Information);
    ctx_.bIsDBRestored = true;
    fileReplaced = true;
    return true;
}

bool DatabaseMaintenance::CompactDatabase()
{
    // Closing the last connection moves the write-ahead log into the file, so the size is the database's own.
    ctx_.DBConnection.close();
    const qint64 before = core::FileLength(ctx_.DBPath);
    bool ok = false;
    QString part;
    // A damaged or foreign file is no library to compact: its copy would take its place.
    if (core::DatabaseFileProblem(ctx_.DBPath).isEmpty()) {
        QTemporaryFile file(QDir(workFolder).filePath(QStringLiteral("temp.mdb.part-XXXXXX")));
        file.setAutoRemove(false);
        if (file.open())
            part = file.fileName();
    }
    if (!part.isEmpty()) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(ctx_.DBPath).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
            SQLITE_OK) {
            sqlite3_stmt* stmt = nullptr;
            const QByteArray target = part.toUtf8();
            ok = sqlite3_prepare_v2(db, "VACUUM INTO ?", -1, &stmt, nullptr) == SQLITE_OK &&
                 sqlite3_bind_text(stmt, 1, target.constData(), -1, SQLITE_TRANSIENT) == SQLITE_OK &&
                 sqlite3_step(stmt) == SQLITE_DONE;
            sqlite3_finalize(stmt);
        }
        ok = sqlite3_close(db) == SQLITE_OK && ok;
        // The compacted copy replaces the database in one rename; until then the original stays as it was.
        if (ok) {
            removeSideFiles(ctx_.DBPath);
            ok = replaceFile(part, ctx_.DBPath);
        }
        if (!ok)
            QFile::remove(part);
    }
    if (!ok) {
        reopenLive();
        ctx_.message(QStringLiteral("请先关闭数据库后再进行压缩。"));
        return false;
    }
    ctx_.message(compactionReport(before, core::FileLength(ctx_.DBPath)), core::MessageIcon::Information);
    fileReplaced = true;
    return true;
}

bool DatabaseMaintenance::reopenLive()
{
    QString connStr;
    return core::ConnectDatabase(ctx_.DBConnection, ctx_.DBPath, ctx_.DBType, ctx_.DBUser, ctx_.DBPassword,
                                 ctx_.DBServer, connStr);
}

} // namespace tools
