// The program's one road to its database: connect, run a statement, open a record set, read a field null-safely,
// list the tables. Failures reach the user through the connection's message sink and are also returned, so that a
// caller stops the steps that depend on a statement that failed.
#pragma once

#include "core/storage/database.h"
#include "core/storage/recordset.h"

#include <QStringList>
#include <QVariant>

namespace core {

// The two texts a failed statement shows.
inline const QString kDbConnectionLost = QStringLiteral("数据库连接中断，请检查！");
// Shown by the start-up when the database cannot be opened.
inline const QString kDbConnectFailed = QStringLiteral("数据库连接不成功，请查看\"使用说明\"-\"常见问题\"。");
// How a write the database could not make for a full disk is told; file writes that meet a full disk say it their own
// way (DiskFullText), and IsDiskFullText knows both.
inline const QString kDbDiskFullReason = QStringLiteral("磁盘空间不足，数据库无法写入");

// Opens `connection` on the SQLite file dbPath (never creating it); connStr receives "Data Source=<dbPath>;".
// dbType is "Access" (the program's only kind, kept for its callers) or empty; any other kind opens nothing and
// gives false. user, password and server are kept for the callers' sake and unused by the engine. False, without a
// message, when the file is missing, damaged, read-only or not the program's database (the four shared tables);
// such a file is not written. The connection runs with write-ahead logging.
bool ConnectDatabase(Database& connection, const QString& dbPath, const QString& dbType, const QString& user,
                     const QString& password, const QString& server, QString& connStr);

// Closes `connection` when open and opens it on the "Data Source=" of connStr. False when that fails.
bool OpenConnection(const QString& connStr, Database& connection);

// Runs one statement (insert, update, delete, create, alter, drop) with its values bound to the "?" placeholders.
// On failure shows "数据库连接中断，请检查！" for I/O, lock and corruption faults and the engine's description
// otherwise (exclamation icon), and returns the failed status.
SqlStatus ExecuteSQL(Database& connection, const QString& sql, const QVariantList& params = {});

// Re-opens `recordset` on the query's rows. On failure shows the same two messages ("数据库连接中断，请检查！" without
// an icon) and leaves the record set closed; returns false.
bool OpenRecordset(Recordset& recordset, const QString& sql, Database& connection, const QVariantList& params = {});

// The first column of every row of the query as text (Null as ""), read without a record set (see
// Recordset::readTexts; `between` runs every few thousand rows). On failure shows the same two messages as
// OpenRecordset and returns false.
bool ReadTextColumn(QStringList& texts, const QString& sql, Database& connection, const QVariantList& params = {},
                    const std::function<void()>& between = {});

// Turns a value that may be Null into a plain one by the column's type name (compared without regard to case):
// int/smallint: Null gives 0; char/varchar/nchar/text/nvarchar/ntext/datetime/smalldatetime: Null gives "";
// bit: 0 or 1; any other name: an empty (invalid) QVariant.
QVariant FieldValue(const QVariant& value, const QString& typeName);
// Shorthands for the two common uses.
qint64 FieldInt(const QVariant& value);
QString FieldText(const QVariant& value);

// The user tables, sorted by name, without "dtproperties" and the engine's own tables. `names` is left as it was
// when there are none.
void GetTableNames(Database& connection, QStringList& names);

// Runs `work` in one transaction: commits when it returns true, rolls back otherwise. Returns what was committed.
template <typename Work> bool InTransaction(Database& connection, Work&& work)
{
    if (!connection.beginTransaction())
        return false;
    if (!work()) {
        connection.rollback();
        return false;
    }
    return connection.commit();
}

} // namespace core
