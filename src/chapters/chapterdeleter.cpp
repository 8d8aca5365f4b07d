#include "chapters/chapterdeleter.h"

#include "core/storage/chapterfiles.h"
#include "core/storage/pictureuse.h"
#include "core/confirmation.h"
#include "core/storage/dbaccess.h"
#include "core/library/jobjournal.h"
#include "core/storage/fileroutines.h"
#include "core/library/novelqueries.h"
#include "core/storage/pageclaim.h"
#include "core/programcontext.h"
#include "update/chapterlistpane.h"
#include "update/services.h"
#include "update/updatestate.h"

#include <QHash>
#include <QSet>

namespace chapters {

namespace {
const QString kNovelKey = QStringLiteral("栏目");
}

bool ChapterDeleter::isChapterPicture(const QString& fileName, const QString& novelId, qint64 id)
{
    return id > 0 && core::ChapterPictureId(fileName, novelId) == id;
}

bool ChapterDeleter::inRunningDownload(const update::UpdateState& state, const QString& novelId)
{
    return state.bIsDownloading && !novelId.isEmpty() &&
           (state.CurNovel.NovelID == novelId || state.MoveNovels.contains(novelId));
}

QList<qint64> ChapterDeleter::deleteChapters(core::ProgramContext& ctx, const QString& novelId,
                                             const QList<qint64>& ids, const QString& skipEntries,
                                             const std::function<void(qint64)>& removed)
{
    QList<qint64> deleted;
    const QString folder = core::NovelFolderPath(ctx, novelId);
    if (folder.isEmpty() || ids.isEmpty())
        return deleted;
    QStringList lines{novelId};
    QStringList pages;
    for (qint64 id : ids) {
        lines << QString::number(id);
        pages << folder + QLatin1Char('/') + QString::number(id) + QStringLiteral(".htm");
    }
    // Held until the pages are gone: a run's step on one of them ends first, and none writes one back afterwards.
    const core::PageHolds held(ctx.editedPages, pages);
    // Rows first, in one transaction with the skip-list entries, then the files: a kill after the commit leaves
    // files the journal names, and the next start removes them; a kill before it leaves every chapter whole.
    core::JobJournal journal = core::JobJournal::begin(ctx.ProgramFolder, core::JobJournal::deleteKind(), lines);
    if (!journal.isOpen()) {
        ctx.message(QStringLiteral("无法删除章节：") + core::JobJournal::folder(ctx.ProgramFolder));
        return deleted;
    }
    const bool committed = core::InTransaction(ctx.DBConnection, [&] {
        for (qint64 id : ids) {
            if (core::ExecuteSQL(ctx.DBConnection, QStringLiteral("delete from book_novelcontent where id=?"), {id}))
                deleted.append(id);
            // a row that failed stays, and so do its page and pictures
        }
        if (skipEntries.isEmpty() || deleted.isEmpty())
            return true;
        QString text = core::GetNeedDelUrl(ctx, novelId) + skipEntries;
        if (text.startsWith(QLatin1String("||")))
            text.remove(0, 2);
        return bool(core::ExecuteSQL(ctx.DBConnection,
                                     QStringLiteral("update book_novel set NeedDelUrl=? where NovelID=?"),
                                     {text, novelId}));
    });
    if (!committed)
        return {};
    if (!deleted.isEmpty())
        ctx.tellChaptersGone();
    // A picture another page still shows (a piece of a split chapter shows the chapter's) stays.
    core::RemoveGoneChapters(folder, novelId, deleted, removed);
    return deleted;
}

void ChapterDeleter::extTitleDel_Click(bool skipEntries)
{
    const QString key = view_.selectedNodeKey();
    if (!key.startsWith(kNovelKey) || key.size() <= kNovelKey.size() || list_.rowCount() == 0)
        return;
    const QString novelId = key.mid(kNovelKey.size());
    if (inRunningDownload(state_, novelId)) {
        ctx_.message(chapterBusyText(), core::MessageIcon::Exclamation);
        return;
    }
    if (!core::Confirm(ctx_.messageSink, confirmText()))
        return;
    if (core::NovelFolderPath(ctx_, novelId).isEmpty())
        return;
    const bool addSkip = skipEntries && ctx_.settings.bIsDeleteUrl == QLatin1String("1");

    QList<qint64> selected;
    QString entries;
    int first = -1;
    for (int r = 0; r < list_.rowCount(); ++r) {
        if (!list_.isRowSelected(r))
            continue;
        if (first < 0)
            first = r;
        selected.append(list_.rowChapterId(r));
        if (addSkip)
            entries += QStringLiteral("||") + list_.rowAddress(r) + QLatin1Char('(') + list_.rowTitle(r) +
                       QLatin1Char(')');
    }
    const QList<qint64> deleted = deleteChapters(ctx_, novelId, selected, entries);
    const QSet<qint64> ids(deleted.begin(), deleted.end());
    for (int r = list_.rowCount() - 1; r >= 0; --r)
        if (list_.isRowSelected(r) && ids.contains(list_.rowChapterId(r)))
            list_.removeRow(r);
    if (first < 0)
        return;
    view_.SetChangeTreeViewText(novelId);
    // The contents page first, so that a pane sent to it shows it as it now stands.
    core::NovelRecord rec;
    if (core::LoadNovelRecord(ctx_, novelId, rec))
        store_.WriteListPage(rec);
    // The selection moves to the row now in the first deleted one's place; that chapter is not opened (nor marked
    // read), and a page of a deleted chapter in the pane gives way to the contents page.
    if (list_.rowCount() > 0) {
        list_.selectOnly(qMin(first, list_.rowCount() - 1));
        list_.leaveRemovedChapters(novelId, deleted);
    } else {
        list_.showBlank();
    }
}

} // namespace chapters
