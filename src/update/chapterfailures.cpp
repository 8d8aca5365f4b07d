/*
 * Keeps one row per novel and chapter address in book_failedchapter, holding the latest reason and
 * a running count of failures. record() makes the table when needed and writes the row; forget()
 * deletes rows. The reading methods ask hasTable() first, so a library without the table answers
 * like one without failures. Comparing a count with limit() is left to the caller.
 */
#include "update/chapterfailures.h"

#include "core/storage/dbaccess.h"
#include "core/library/ownschema.h"
#include "core/programcontext.h"

#include <QDateTime>

namespace update {

bool ChapterFailures::ensureTable(core::Database& db)
{
    // The table is made the first time it is needed, in a new library as in an older one (like the link table).
    return bool(core::ExecuteSQL(db, QString::fromLatin1(core::ownschema::kFailedChapterTable)));
}

bool ChapterFailures::hasTable(core::Database& db)
{
    // Read at the start of every update.
    return core::ownschema::Made(db, QStringLiteral("book_failedchapter"));
}

int ChapterFailures::limit(const core::ProgramContext& ctx)
{
    bool ok = false;
    const int n = ctx.settings.MaxFailedUpdates.trimmed().toInt(&ok);
    // "0" gives 1 and "250" gives 100; text that is no number, or one too large for an int, gives
    // kDefaultLimit.
    return ok ? qBound(1, n, 100) : kDefaultLimit;
}

int ChapterFailures::record(core::Database& db, const QString& novelId, const QString& url, const QString& title,
                            const QString& reason, bool countsInARow)
{
    if (novelId.isEmpty() || url.isEmpty() || !ensureTable(db))
        return 0;
    const QDateTime now = QDateTime::currentDateTime();
    // The flag is bound twice: as the count of a new row and as the amount added to an existing
    // one. Counted failures thus go 1, 2, 3, while an uncounted one starts a row at 0 or leaves
    // its count alone.
    const core::SqlStatus st = core::ExecuteSQL(
        db,
        QStringLiteral("insert into book_failedchapter(NovelID,ComeFrom,Title,Reason,Fails,FailDate,FailTime) "
                       "values(?,?,?,?,?,?,?) on conflict(NovelID,ComeFrom) do update set Title=excluded.Title,"
                       "Reason=excluded.Reason,Fails=Fails+?,FailDate=excluded.FailDate,FailTime=excluded.FailTime"),
        {novelId, url, title, reason, countsInARow ? 1 : 0, now.toString(QStringLiteral("yyyy-MM-dd")),
         now.toString(QStringLiteral("HH:mm:ss")), countsInARow ? 1 : 0});
    if (!st)
        return 0;
    // The database did the adding, so the new count has to be read back.
    core::Recordset rs;
    if (!core::OpenRecordset(rs, QStringLiteral("select Fails from book_failedchapter where NovelID=? and ComeFrom=?"),
                             db, {novelId, url}) ||
        rs.atEnd())
        return 0;
    return int(core::FieldInt(rs.field(0)));
}

void ChapterFailures::forget(core::Database& db, const QString& novelId, const QStringList& urls)
{
    if (urls.isEmpty() || !hasTable(db))
        return;
    core::InTransaction(db, [&] {
        for (const QString& url : urls)
            core::ExecuteSQL(db, QStringLiteral("delete from book_failedchapter where NovelID=? and ComeFrom=?"),
                             {novelId, url});
        return true;
    });
}

QHash<QString, int> ChapterFailures::counts(core::Database& db, const QString& novelId)
{
    QHash<QString, int> out;
    core::Recordset rs;
    if (!hasTable(db) || !core::OpenRecordset(rs, QStringLiteral("select ComeFrom, Fails from book_failedchapter where NovelID=?"), db,
                             {novelId}))
        return out;
    // QHash compares keys by case, so a lookup must put its address in lower case too.
    for (; !rs.atEnd(); rs.MoveNext())
        out.insert(core::FieldText(rs.field(0)).toLower(), int(core::FieldInt(rs.field(1))));
    return out;
}

QString ChapterFailures::reasonOf(core::Database& db, const QString& novelId, const QString& url)
{
    core::Recordset rs;
    if (!hasTable(db) || !core::OpenRecordset(rs, QStringLiteral("select Reason from book_failedchapter where NovelID=? and ComeFrom=?"),
                             db, {novelId, url}) ||
        rs.atEnd())
        return QString();
    return core::FieldText(rs.field(0));
}

} // namespace update
