#include "chapters/chaptermover.h"

#include "chapters/chapterpages.h"
#include "core/storage/chapterfiles.h"
#include "core/storage/dbaccess.h"
#include "core/storage/fileroutines.h"
#include "core/library/jobjournal.h"
#include "core/library/novelqueries.h"
#include "core/storage/pageclaim.h"
#include "core/storage/pagewrites.h"
#include "core/storage/pictureuse.h"
#include "core/programcontext.h"
#include "core/tasks/runaside.h"

#include <QFile>
#include <QHash>

#include <utility>

namespace chapters {

bool ChapterMover::fail(const QString& what)
{
    ctx_.message(what, core::MessageIcon::Exclamation);
    return false;
}

QStringList ChapterMover::pagesOf(const QString& folder, const QList<qint64>& ids)
{
    QStringList pages;
    for (qint64 id : ids)
        pages << folder + QLatin1Char('/') + QString::number(id) + QStringLiteral(".htm");
    return pages;
}

bool ChapterMover::folders(const QString& novelId, const QString& target, const QList<qint64>& ids, QString& from,
                           QString& to)
{
    from = ChapterPages::folder(ctx_, novelId);
    to = ChapterPages::folder(ctx_, target);
    if (ids.isEmpty() || from.isEmpty() || to.isEmpty() || novelId == target)
        return false;
    if (!core::EnsureFolder(to))
        return fail(QStringLiteral("无法创建文件夹：") + to);
    return true;
}

bool ChapterMover::moveWithin(const QString& novelId, qint64 place, const QList<qint64>& ids)
{
    if (ids.isEmpty())
        return false;
    return core::InTransaction(ctx_.DBConnection, [&] {
        const qint64 d = core::ChapterOrderById(ctx_, place);
        if (!core::ExecuteSQL(ctx_.DBConnection,
                              QStringLiteral("update book_novelcontent set Displayorder=Displayorder+? where NovelID=? "
                                             "and Displayorder>=?"),
                              {qint64(ids.size()), novelId, d}))
            return false;
        for (qsizetype j = 0; j < ids.size(); ++j)
            if (!core::ExecuteSQL(ctx_.DBConnection,
                                  QStringLiteral("update book_novelcontent set Displayorder=? where id=?"),
                                  {d + j, ids[j]}))
                return false;
        return true;
    });
}

QString ChapterMover::progressText(int moved, int total)
{
    return QStringLiteral("正在移动章节：%1/%2").arg(moved).arg(total);
}

ChapterMover::MoveResult ChapterMover::moveToNovel(const QString& novelId, const QString& target,
                                                   const QList<qint64>& ids, const RunHooks& hooks)
{
    MoveResult result;
    QString from, to;
    if (!folders(novelId, target, ids, from, to))
        return result;
    // The pages are held while they move: a run passing them leaves them, so none is written back where it left.
    const core::PageHolds held(ctx_.editedPages, pagesOf(from, ids));
    QHash<qint64, QStringList> pictures;
    core::PictureUse staying;
    // A chapter's pictures are those its page shows, whatever novel's name they carry (a chapter moved here and
    // back again keeps the names it had), with those named for it. One that a page staying behind shows too is
    // copied, not moved: each chapter leaves the pages that stay as it goes.
    core::runAside(
        [&] {
            pictures = core::ChapterPictureFiles(from, novelId, ids);
            staying = core::PictureUse::read(from, core::PictureNamesOf(pictures));
        },
        hooks.yield);
    const qint64 first = core::NextChapterDisplayOrder(ctx_, target);
    QStringList lines{novelId, target};
    lines.reserve(ids.size() + 2);
    for (qsizetype k = 0; k < ids.size(); ++k)
        lines << QString::number(ids[k]) + QLatin1Char(' ') + QString::number(first + k);
    core::JobJournal journal = core::JobJournal::begin(ctx_.ProgramFolder, core::JobJournal::moveKind(), lines);
    if (!journal.isOpen()) {
        fail(QStringLiteral("无法移动章节文件：") + core::JobJournal::folder(ctx_.ProgramFolder));
        return result;
    }
    const int total = int(ids.size());
    for (int at = 0; at < total; at += kBatch) {
        if (hooks.stopRequested && hooks.stopRequested()) {
            result.stopped = true;
            break;
        }
        const QList<qint64> batch = ids.mid(at, kBatch);
        QString failed;
        int filesMoved = 0; // the batch's first chapters whose files are in the target
        core::runAside(
            [&] {
                for (qint64 id : batch) {
                    staying.leave(id);
                    const QStringList own = pictures.value(id);
                    // Decided while no page lands, with the pages written since read again: a picture a page
                    // written meanwhile shows is copied, not taken away.
                    bool moved = false;
                    core::PageWrites::exclusive([&] {
                        staying.refresh();
                        moved = core::MoveChapterFiles(from, to, id, own, &failed, staying.shownAmong(own));
                    });
                    if (!moved)
                        break;
                    ++filesMoved;
                }
            },
            hooks.yield);
        const bool committed = core::InTransaction(ctx_.DBConnection, [&] {
            for (int i = 0; i < filesMoved; ++i)
                if (!core::ExecuteSQL(ctx_.DBConnection,
                                      QStringLiteral("update book_novelcontent set NovelID=?, Displayorder=? where id=?"),
                                      {target, first + at + i, batch[i]}))
                    return false;
            return true;
        });
        if (!committed) {
            // The rows stayed: so do the files (pictures the target held before never left the source, and what a
            // page of the target shows too stays there).
            core::PictureUse there = core::PictureUse::read(to, core::PictureNamesOf(pictures));
            for (int i = 0; i < filesMoved; ++i) {
                there.leave(batch[i]);
                const QStringList own = pictures.value(batch[i]);
                core::MoveChapterFiles(to, from, batch[i], own, nullptr, there.shownAmong(own));
            }
            return result;
        }
        result.moved += filesMoved;
        if (filesMoved > 0)
            ctx_.tellChaptersGone();
        if (hooks.progress)
            hooks.progress(result.moved, total);
        if (!failed.isEmpty()) {
            fail(QStringLiteral("无法移动章节文件：") + failed);
            return result;
        }
    }
    result.ok = !result.stopped;
    return result;
}

bool ChapterMover::copyToNovel(const QString& novelId, const QString& target, const QList<qint64>& ids,
                               QList<qint64>* newIds)
{
    QString from, to;
    if (!folders(novelId, target, ids, from, to))
        return false;
    // Copied as they are: a run's step on one of them ends first, and none starts while they are copied.
    const core::PageHolds held(ctx_.editedPages, pagesOf(from, ids));
    QStringList created;
    QList<qint64> made;
    QString failed;
    const QHash<qint64, QStringList> pictures = core::ChapterPictureFiles(from, novelId, ids);
    const bool committed = core::InTransaction(ctx_.DBConnection, [&] {
        for (qint64 id : ids) {
            core::Recordset& rs = ctx_.SharedRecordset2;
            if (!core::OpenRecordset(rs,
                                     QStringLiteral("select Title, ComeFrom, WordNums from book_novelcontent "
                                                    "where id=?"),
                                     ctx_.DBConnection, {id}))
                return false;
            if (rs.atEnd())
                continue;
            core::ChapterRecord rec;
            rec.NovelID = target;
            rec.Title = core::FieldText(rs.field(0));
            rec.ComeFrom = core::FieldText(rs.field(1));
            rec.WordNums = core::FieldInt(rs.field(2));
            rec.Displayorder = core::NextChapterDisplayOrder(ctx_, target);
            const qint64 newId = core::InsertChapter(ctx_, rec);
            if (newId <= 0)
                return false;
            made.append(newId);
            const QString source = from + QLatin1Char('/') + QString::number(id) + QStringLiteral(".htm");
            if (!QFile::exists(source)) {
                // Both novels end up with a page.
                if (!ChapterPages::writePage(ctx_, source, QString())) {
                    failed = source;
                    return false;
                }
            }
            const QString page = to + QLatin1Char('/') + QString::number(newId) + QStringLiteral(".htm");
            if (QFile::exists(page) ||
                !core::PageWrites::land(page, [&] { return QFile::copy(source, page); })) {
                failed = page;
                return false;
            }
            created << page;
            for (const QString& name : pictures.value(id)) {
                // The copy's page names its pictures as the source's does.
                const QString destination = to + QLatin1Char('/') + name;
                if (QFile::exists(destination))
                    continue;
                if (!QFile::copy(from + QLatin1Char('/') + name, destination)) {
                    failed = destination;
                    return false;
                }
                created << destination;
            }
        }
        return true;
    });
    if (!committed) {
        for (const QString& path : std::as_const(created))
            core::DeleteFileIfExists(path);
        if (!failed.isEmpty())
            fail(QStringLiteral("无法复制章节文件：") + failed);
        return false;
    }
    if (newIds)
        *newIds = made;
    return true;
}

} // namespace chapters
