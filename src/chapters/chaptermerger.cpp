#include "chapters/chaptermerger.h"

#include "chapters/chapterpages.h"
#include "core/dbaccess.h"
#include "core/fileroutines.h"
#include "core/programcontext.h"

namespace chapters {

bool ChapterMerger::merge(const QString& novelId, const QList<qint64>& ids, const QString& firstTitle, qint64& length)
{
    if (ids.size() < 2 || ChapterPages::folder(ctx_, novelId).isEmpty())
        return false;
    const QString firstPath = ChapterPages::pagePath(ctx_, novelId, ids.first());
    const bool hadFirst = core::FileExists(firstPath);
    const QString firstPage = core::ReadTextFile(firstPath);
    QString joined;
    for (qint64 id : ids) {
        const QString path = ChapterPages::pagePath(ctx_, novelId, id);
        if (core::FileExists(path))
            joined += ChapterPages::body(core::ReadTextFile(path));
    }
    QString error;
    if (!ChapterPages::writeChapter(ctx_, novelId, ids.first(), joined, firstTitle, &error)) {
        ctx_.message(QStringLiteral("章节文件写入失败：") + error, core::MessageIcon::Exclamation);
        return false;
    }
    length = joined.size();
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
        // Every row stays: so does the first chapter's own page.
        if (hadFirst)
            ChapterPages::writePage(ctx_, firstPath, firstPage);
        return false;
    }
    for (qsizetype i = 1; i < ids.size(); ++i)
        core::DeleteFileIfExists(ChapterPages::pagePath(ctx_, novelId, ids[i]));
    return true;
}

} // namespace chapters
