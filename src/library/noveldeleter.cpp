#include "library/noveldeleter.h"

#include "core/library/contentsbehind.h"
#include "core/library/contentsfailures.h"
#include "core/storage/recordset.h"
#include "core/programcontext.h"
#include "library/novelfolder.h"
#include "library/sql.h"

namespace library {

QStringList NovelDeleter::novelsOf(const QString& code)
{
    QStringList ids;
    core::Recordset rs;
    if (!Sql(ctx_).query(rs, QStringLiteral("select NovelID from book_novel where LB=?"), {code}))
        return ids;
    for (; !rs.atEnd(); rs.MoveNext())
        ids << rs.text(QStringLiteral("NovelID"));
    return ids;
}

void NovelDeleter::removeFolders(const QStringList& novelIds)
{
    for (const QString& id : novelIds)
        NovelFolder::remove(ctx_, id);
}

bool NovelDeleter::deleteNovel(const QString& novelId, bool deleteFiles)
{
    Sql sql(ctx_);
    if (!sql.begin())
        return false;
    // What was said of its contents page goes with the novel: a later novel may be given its id.
    const bool failures = core::ContentsFailures::hasTable(ctx_.DBConnection);
    const bool behind = core::ContentsBehind::hasTable(ctx_.DBConnection);
    bool ok = sql.exec(QStringLiteral("delete from book_novelcontent where NovelID=?"), {novelId}) &&
              (!failures || sql.exec(QStringLiteral("delete from book_failedcontents where NovelID=?"), {novelId})) &&
              (!behind || sql.exec(QStringLiteral("delete from book_contentsbehind where NovelID=?"), {novelId})) &&
              sql.exec(QStringLiteral("delete from book_novel where NovelID=?"), {novelId});
    if (ok && deleteFiles)
        ok = bool(sql.exec(QStringLiteral("delete from pri_mynovel where WJLJ=?"),
                           {NovelFolder::bookcasePath(ctx_, novelId)}));
    if (!ok || !sql.commit()) {
        sql.rollback();
        return false;
    }
    if (clearBookmarks)
        clearBookmarks({novelId});
    if (deleteFiles)
        removeFolders({novelId});
    return true;
}

bool NovelDeleter::deleteCategory(const QString& code, bool deleteFiles)
{
    const QStringList ids = novelsOf(code);
    Sql sql(ctx_);
    if (!sql.begin())
        return false;
    bool ok = true;
    for (qsizetype i = 0; ok && deleteFiles && i < ids.size(); ++i)
        ok = bool(sql.exec(QStringLiteral("delete from pri_mynovel where WJLJ=?"),
                           {NovelFolder::bookcasePath(ctx_, ids[i])}));
    ok = ok &&
         sql.exec(QStringLiteral(
                      "delete from book_novelcontent where NovelID in (select NovelID from book_novel where LB=?)"),
                  {code}) &&
         (!core::ContentsFailures::hasTable(ctx_.DBConnection) ||
          sql.exec(QStringLiteral("delete from book_failedcontents where NovelID in (select NovelID from book_novel "
                                  "where LB=?)"),
                   {code})) &&
         (!core::ContentsBehind::hasTable(ctx_.DBConnection) ||
          sql.exec(QStringLiteral("delete from book_contentsbehind where NovelID in (select NovelID from book_novel "
                                  "where LB=?)"),
                   {code})) &&
         sql.exec(QStringLiteral("delete from book_novel where LB=?"), {code}) &&
         sql.exec(QStringLiteral("delete from dic_noveltype where DM=?"), {code});
    if (!ok || !sql.commit()) {
        sql.rollback();
        return false;
    }
    if (clearBookmarks)
        clearBookmarks(ids);
    if (deleteFiles)
        removeFolders(ids);
    return true;
}

} // namespace library
