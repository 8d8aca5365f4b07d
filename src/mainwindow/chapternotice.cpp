/*
 * Checks with one query whether the chapter page named by the current notice still has its row,
 * and blanks the notice in the shared context when it has none. Whatever cannot be decided leaves
 * the notice as it is.
 */
#include "mainwindow/chapternotice.h"

#include "core/library/novelqueries.h"
#include "core/programcontext.h"
#include "core/storage/dbaccess.h"

#include <QDir>
#include <QFileInfo>

namespace mainwindow {

bool ChapterNotice::withdrawIfGone(core::ProgramContext& ctx)
{
    if (ctx.MessageText.isEmpty())
        return false;
    // The page is chm/<NovelID>/<id>.htm: the chapter is the row of that id in that novel.
    const QFileInfo page(ctx.MessageText);
    const QString novelId = page.dir().dirName();
    bool numeric = false;
    // "345.htm" gives id 345; a page name that is no number cannot be looked up, so its notice
    // stays.
    const qint64 id = page.completeBaseName().toLongLong(&numeric);
    if (!numeric || !core::IsWellFormedNovelID(novelId))
        return false;
    core::Recordset rs;
    // rs is looked at only once the query has opened. A failure and a row found both end here;
    // only a successful query without rows goes on to the clearing.
    if (!core::OpenRecordset(rs, QStringLiteral("select 1 from book_novelcontent where id=? and NovelID=?"),
                             ctx.DBConnection, {id, novelId}) ||
        !rs.atEnd())
        return false;
    ctx.MessageTitle.clear();
    ctx.MessageText.clear();
    return true;
}

} // namespace mainwindow
