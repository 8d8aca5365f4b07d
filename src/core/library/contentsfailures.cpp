/*
 * Keeps at most one row per novel in book_failedcontents, holding why and when its latest failure
 * was recorded; record() creates the table on demand, while forget() and reasonOf() check
 * hasTable() first and leave a library without it unchanged.
 */
#include "core/library/contentsfailures.h"

#include "core/storage/dbaccess.h"
#include "core/library/ownschema.h"

#include <QDateTime>

namespace core {

bool ContentsFailures::hasTable(Database& db)
{
    return ownschema::Made(db, QStringLiteral("book_failedcontents"));
}

bool ContentsFailures::record(Database& db, const QString& novelId, const QString& why)
{
    if (novelId.isEmpty())
        return false;
    // Made the first time it is needed, in a new library as in an older one.
    if (!ExecuteSQL(db, QString::fromLatin1(ownschema::kFailedContentsTable)))
        return false;
    // Read once for both columns, so a call at midnight cannot pair one day's date with the next
    // day's time.
    const QDateTime now = QDateTime::currentDateTime();
    // A second failure overwrites reason, date and time in place; the conflict clause needs
    // NovelID to be unique in the table.
    return bool(ExecuteSQL(db,
                           QStringLiteral("insert into book_failedcontents(NovelID,Reason,FailDate,FailTime) "
                                          "values(?,?,?,?) on conflict(NovelID) do update set Reason=excluded.Reason,"
                                          "FailDate=excluded.FailDate,FailTime=excluded.FailTime"),
                           {novelId, why, now.toString(QStringLiteral("yyyy-MM-dd")),
                            now.toString(QStringLiteral("HH:mm:ss"))}));
}

void ContentsFailures::forget(Database& db, const QString& novelId)
{
    if (novelId.isEmpty() || !hasTable(db))
        return;
    ExecuteSQL(db, QStringLiteral("delete from book_failedcontents where NovelID=?"), {novelId});
}

// Empty also when the query fails or the stored reason is itself empty, which record() accepts.
QString ContentsFailures::reasonOf(Database& db, const QString& novelId)
{
    if (novelId.isEmpty() || !hasTable(db))
        return QString();
    Recordset rs;
    if (!OpenRecordset(rs, QStringLiteral("select Reason from book_failedcontents where NovelID=?"), db, {novelId}) ||
        rs.atEnd())
        return QString();
    return FieldText(rs.field(0));
}

} // namespace core
