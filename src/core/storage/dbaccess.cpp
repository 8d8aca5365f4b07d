/*
 * Opens the database and runs its statements for the callers, turning failures into messages and
 * Null fields into plain values. A connection is closed, reopened by path and, on the full route,
 * checked for its tables before it is switched to write-ahead logging. Statements and reads then
 * go through the same Database, whose report() shows a failure while the caller gets it back as a
 * result. The table listing opens its record set directly, so a failure there stays silent.
 */
#include "core/storage/dbaccess.h"

#include "core/messagesink.h"

namespace core {

bool ConnectDatabase(Database& connection, const QString& dbPath, const QString& dbType, const QString&, const QString&,
                     const QString&, QString& connStr)
{
    // Closed before the kind is checked, so a refused dbType also leaves the connection closed,
    // with connStr untouched.
    connection.close();
    if (!dbType.isEmpty() && dbType.compare(QLatin1String("Access"), Qt::CaseInsensitive) != 0)
        return false;
    connStr = QStringLiteral("Data Source=") + dbPath + QLatin1Char(';');
    if (!connection.open(dbPath))
        return false;
    // Another program's database is refused as a damaged one is, and left as it is.
    QStringList tables;
    // A failed listing leaves tables empty, so the loop below refuses the file at its first
    // required name.
    GetTableNames(connection, tables);
    for (const char* required : {"book_novel", "book_novelcontent", "dic_noveltype", "pri_mynovel"}) {
        if (!tables.contains(QLatin1String(required), Qt::CaseInsensitive)) {
            connection.close();
            return false;
        }
    }
    // Comes last because the switch is kept in the file: made earlier, it would alter a database
    // that is then refused.
    return connection.useWriteAheadLog();
}

// Unlike ConnectDatabase, this neither checks the tables nor turns on write-ahead logging.
bool OpenConnection(const QString& connStr, Database& connection)
{
    connection.close();
    const QString key = QStringLiteral("Data Source=");
    const qsizetype at = connStr.indexOf(key, 0, Qt::CaseInsensitive);
    if (at < 0)
        return false;
    // The path runs to the next semicolon or to the end: "Data Source=/d/a.db;" gives "/d/a.db".
    QString path = connStr.mid(at + key.size());
    const qsizetype end = path.indexOf(QLatin1Char(';'));
    if (end >= 0)
        path.truncate(end);
    return connection.open(path);
}

SqlStatus ExecuteSQL(Database& connection, const QString& sql, const QVariantList& params)
{
    SqlStatus status = connection.exec(sql, params);
    if (!status.ok)
        connection.report(status, MessageIcon::Exclamation);
    return status;
}

bool OpenRecordset(Recordset& recordset, const QString& sql, Database& connection, const QVariantList& params)
{
    SqlStatus status;
    if (recordset.open(connection, sql, params, &status.error, &status.code))
        return true;
    // status.ok is still false from its default; the record set filled in only the text and the
    // code.
    connection.report(status, MessageIcon::None);
    return false;
}

bool ReadTextColumn(QStringList& texts, const QString& sql, Database& connection, const QVariantList& params,
                    const std::function<void()>& between)
{
    SqlStatus status;
    if (Recordset::readTexts(connection, sql, params, texts, between, &status.error, &status.code))
        return true;
    connection.report(status, MessageIcon::None);
    return false;
}

QVariant FieldValue(const QVariant& value, const QString& typeName)
{
    const QString t = typeName.toLower();
    const bool isNull = value.isNull() || !value.isValid();
    if (t == QLatin1String("int") || t == QLatin1String("smallint"))
        return isNull ? QVariant(qlonglong(0)) : value;
    static const char* const textTypes[] = {"char",     "varchar", "nchar",    "text",
                                            "nvarchar", "ntext",   "datetime", "smalldatetime"};
    for (const char* name : textTypes) {
        if (t == QLatin1String(name))
            return isNull ? QVariant(QString()) : value;
    }
    if (t == QLatin1String("bit")) {
        if (isNull)
            return QVariant(0);
        // Any nonzero number becomes 1, so a stored -1 reads as 1.
        return QVariant(value.toBool() ? 1 : 0);
    }
    return QVariant();
}

qint64 FieldInt(const QVariant& value)
{
    return FieldValue(value, QStringLiteral("int")).toLongLong();
}

QString FieldText(const QVariant& value)
{
    return FieldValue(value, QStringLiteral("varchar")).toString();
}

void GetTableNames(Database& connection, QStringList& names)
{
    Recordset rs;
    // The underscore is escaped because LIKE takes a bare one for any character, which would also
    // hide a table named "sqlitex1".
    if (!rs.open(connection, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE "
                                            "'sqlite\\_%' ESCAPE '\\' ORDER BY name COLLATE NOCASE")))
        return;
    QStringList found;
    for (; !rs.atEnd(); rs.MoveNext()) {
        const QString name = rs.field(0).toString();
        if (name.compare(QLatin1String("dtproperties"), Qt::CaseInsensitive) != 0)
            found << name;
    }
    if (!found.isEmpty())
        names = found;
}

} // namespace core
