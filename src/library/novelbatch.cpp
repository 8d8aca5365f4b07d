/*
 * Writes batch changes for novels and bookcase books one row at a time, with no transaction opened
 * around a batch, so a failed id does not undo the others. The two methods that take a list of ids
 * return those that succeeded. replaced() only computes a text; storing it takes a separate call
 * of setListUrl() or setBookPath().
 */
#include "library/novelbatch.h"

#include "core/library/novelqueries.h"
#include "core/programcontext.h"
#include "core/data/sitesigns.h"
#include "library/novelinput.h"
#include "library/sql.h"

namespace library {

QStringList NovelBatch::setFinished(const QStringList& novelIds, bool finished)
{
    QStringList done;
    Sql sql(ctx_);
    for (const QString& id : novelIds) {
        if (sql.exec(QStringLiteral("update book_novel set bIsEnd=? where NovelID=?"),
                     {finished ? QStringLiteral("1") : QStringLiteral("0"), id}))
            done << id;
    }
    return done;
}

QStringList NovelBatch::applySiteMarkers(core::RecordArrays& arrays, const QStringList& novelIds)
{
    QString path;
    // One load serves the whole batch; path is only there for the call and is not read afterwards.
    core::LoadSiteSigns(arrays, ctx_.ProgramFolder, path);
    QStringList changed;
    for (const QString& id : novelIds) {
        core::NovelRecord record;
        if (!core::LoadNovelRecord(ctx_, id, record))
            continue;
        const QString site = NovelInput::siteAddressOf(record.ListUrl);
        // An empty site means the stored address names no web host, as with a local path, so there
        // is no rule to look up.
        if (!site.isEmpty() && core::ApplySiteSign(arrays, ctx_.DBConnection, site, id))
            changed << id;
    }
    return changed;
}

QList<SkipEntry> NovelBatch::skipList(const QString& novelId)
{
    return SkipList::parse(core::GetNeedDelUrl(ctx_, novelId));
}

bool NovelBatch::saveSkipList(const QString& novelId, const QList<SkipEntry>& entries)
{
    const QString text = SkipList::format(entries);
    return bool(Sql(ctx_).exec(QStringLiteral("update book_novel set NeedDelUrl=? where NovelID=?"),
                               {text.isEmpty() ? QVariant() : QVariant(text), novelId}));
}

QString NovelBatch::replaced(const QString& text, const QString& find, const QString& replacement)
{
    // QString::replace with an empty search text would insert the replacement between the
    // characters.
    if (find.isEmpty())
        return text;
    QString t = text;
    return t.replace(find, replacement, Qt::CaseSensitive);
}

bool NovelBatch::setListUrl(const QString& novelId, const QString& url)
{
    return bool(Sql(ctx_).exec(QStringLiteral("update book_novel set ListUrl=? where NovelID=?"), {url, novelId}));
}

bool NovelBatch::setBookPath(const QString& bookId, const QString& path)
{
    // The id is bound as a number; text that is no number becomes 0.
    return bool(
        Sql(ctx_).exec(QStringLiteral("update pri_mynovel set WJLJ=? where id=?"), {path, bookId.toLongLong()}));
}

} // namespace library
