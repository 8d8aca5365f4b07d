#include "chapters/chaptermerger.h"

#include "chapters/chapterpages.h"
#include "core/html/chaptermarkup.h"
#include "core/text/charactercount.h"
#include "core/storage/dbaccess.h"
#include "core/storage/fileroutines.h"
#include "core/storage/pageclaim.h"
#include "core/storage/pictureuse.h"
#include "core/programcontext.h"

namespace chapters {

bool ChapterMerger::merge(const QString& novelId, const QList<qint64>& ids, const QString& firstTitle, qint64& length)
{
    if (ids.size() < 2 || ChapterPages::folder(ctx_, novelId).isEmpty())
        return false;
    // Held from the read to the last write: a run passing these chapters leaves them (and names them), so the merged
    // page is made from the pages as they are, and no run writes a page back after it went.
    QStringList paths;
    for (qint64 id : ids)
        paths << ChapterPages::pagePath(ctx_, novelId, id);
    const core::PageHolds held(ctx_.editedPages, paths);
    // Every page is read before anything changes: one that is there but cannot be read stops the merge.
    QList<core::StoredPage> pages;
    for (qint64 id : ids) {
        core::StoredPage page;
        if (!ChapterPages::read(ctx_, ChapterPages::pagePath(ctx_, novelId, id), page))
            return false;
        pages << page;
    }
    QString joined;
    for (const core::StoredPage& page : std::as_const(pages))
        if (page.exists)
            joined += ChapterPages::body(ctx_, page.text);
    // The first chapter's page with the joined bodies under its title as the list shows it, in its own form; its
    // style and declaration stay.
    const QString firstPath = ChapterPages::pagePath(ctx_, novelId, ids.first());
    const core::StoredPage& first = pages.first();
    QString error;
    if (!ChapterPages::writePage(ctx_, firstPath, ChapterPages::pageFrom(ctx_, first, joined, firstTitle, true),
                                 first.form, &error)) {
        ChapterPages::restore(firstPath, first);
        ctx_.message(QStringLiteral("章节文件写入失败：") + error, core::MessageIcon::Exclamation);
        return false;
    }
    length = core::ShownLength(joined);
    const bool committed = core::InTransaction(ctx_.DBConnection, [&] {
        if (!core::ExecuteSQL(ctx_.DBConnection, QStringLiteral("update book_novelcontent set WordNums=? where id=?"),
                              {length, ids.first()}))
            return false;
        for (qsizetype i = 1; i < ids.size(); ++i)
            if (!core::ExecuteSQL(ctx_.DBConnection, QStringLiteral("delete from book_novelcontent where id=?"),
                                  {ids[i]}))
                return false;
        return true;
    });
    if (!committed) {
        // Every row stays: so does the first chapter's own page, byte for byte.
        ChapterPages::restore(firstPath, first);
        return false;
    }
    ctx_.tellChaptersGone();
    // The merged page shows the others' pictures: they stay; only what no page shows any more goes with them.
    core::RemoveGoneChapters(ChapterPages::folder(ctx_, novelId), novelId, ids.mid(1));
    return true;
}

} // namespace chapters
