/*
 * Deletes one novel or a whole category inside a single database transaction, then does what
 * cannot be rolled back: it reports the chapters gone, clears bookmarks and removes folders. A
 * failed database step returns false before any of that happens. Both deletions share dropRows()
 * for the rows kept beside the novel row. The result tells of the database only; a folder that
 * could not be removed does not change it.
 */
#include "library/noveldeleter.h"

#include "core/library/ownschema.h"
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

// `which` is pasted into the statement while `value` is bound, so `which` must be fixed text
// holding exactly one "?". On false, the deletes already done stand until the caller rolls back.
bool NovelDeleter::dropRows(Sql& sql, const QString& which, const QString& value)
{
    // What was said of its contents page and of its chapters that failed, and what an update kept of its list, go
    // with the novel: a later novel may be given its id, and the failure lists name no novel that is gone.
    const QString tables[] = {QStringLiteral("book_novelcontent"), QStringLiteral("book_failedcontents"),
                              QStringLiteral("book_contentsbehind"), QStringLiteral("book_failedchapter"),
                              QStringLiteral("book_listdigest")};
    for (const QString& table : tables) {
        // The first table is taken to exist; the others are cleared only when Made() reports them,
        // as deleting from an absent table would fail and undo the whole deletion.
        if (table != tables[0] && !core::ownschema::Made(ctx_.DBConnection, table))
            continue;
        if (!sql.exec(QStringLiteral("delete from ") + table + QStringLiteral(" where NovelID") + which, {value}))
            return false;
    }
    return true;
}

bool NovelDeleter::deleteNovel(const QString& novelId, bool deleteFiles)
{
    Sql sql(ctx_);
    if (!sql.begin())
        return false;
    bool ok = dropRows(sql, QStringLiteral("=?"), novelId) &&
              sql.exec(QStringLiteral("delete from book_novel where NovelID=?"), {novelId});
    if (ok && deleteFiles)
        ok = bool(sql.exec(QStringLiteral("delete from pri_mynovel where WJLJ=?"),
                           {NovelFolder::bookcasePath(ctx_, novelId)}));
    if (!ok || !sql.commit()) {
        sql.rollback();
        return false;
    }
    ctx_.tellChaptersGone();
    if (clearBookmarks)
        clearBookmarks({novelId});
    if (deleteFiles)
        removeFolders({novelId});
    return true;
}

bool NovelDeleter::deleteCategory(const QString& code, bool deleteFiles)
{
    // The ids are read now because after the commit no novel row is left to find them by, yet
    // bookmarks and folders still need them.
    const QStringList ids = novelsOf(code);
    Sql sql(ctx_);
    if (!sql.begin())
        return false;
    bool ok = true;
    for (qsizetype i = 0; ok && deleteFiles && i < ids.size(); ++i)
        ok = bool(sql.exec(QStringLiteral("delete from pri_mynovel where WJLJ=?"),
                           {NovelFolder::bookcasePath(ctx_, ids[i])}));
    // Order matters: the subquery finds the novels through book_novel, so the side tables must be
    // emptied before those rows go.
    ok = ok && dropRows(sql, QStringLiteral(" in (select NovelID from book_novel where LB=?)"), code) &&
         sql.exec(QStringLiteral("delete from book_novel where LB=?"), {code}) &&
         sql.exec(QStringLiteral("delete from dic_noveltype where DM=?"), {code});
    if (!ok || !sql.commit()) {
        sql.rollback();
        return false;
    }
    ctx_.tellChaptersGone();
    if (clearBookmarks)
        clearBookmarks(ids);
    if (deleteFiles)
        removeFolders(ids);
    return true;
}

} // namespace library
