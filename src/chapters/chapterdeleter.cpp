#include "chapters/chapterdeleter.h"

#include "core/confirmation.h"
#include "core/dbaccess.h"
#include "core/fileroutines.h"
#include "core/novelqueries.h"
#include "core/programcontext.h"
#include "update/chapterlistpane.h"
#include "update/services.h"
#include "update/updatestate.h"

#include <QFileInfo>

namespace chapters {

namespace {
const QString kNovelKey = QStringLiteral("栏目");
}

bool ChapterDeleter::isChapterPicture(const QString& fileName, const QString& novelId, qint64 id)
{
    return fileName.startsWith(novelId + QLatin1Char('_')) &&
           QStringView(fileName).mid(novelId.size() + 1).startsWith(QString::number(id) + QLatin1Char('_'));
}

bool ChapterDeleter::inRunningDownload(const update::UpdateState& state, const QString& novelId)
{
    return state.bIsDownloading && !novelId.isEmpty() && state.CurNovel.NovelID == novelId;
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
    const QString folder = core::NovelFolderPath(ctx_, novelId);
    if (folder.isEmpty())
        return;
    const bool addSkip = skipEntries && ctx_.settings.bIsDeleteUrl == QLatin1String("1");

    QList<qint64> ids;
    QString entries;
    int first = -1;
    core::InTransaction(ctx_.DBConnection, [&] {
        for (int r = 0; r < list_.rowCount(); ++r) {
            if (!list_.isRowSelected(r))
                continue;
            if (first < 0)
                first = r;
            const qint64 id = list_.rowChapterId(r);
            if (!core::ExecuteSQL(ctx_.DBConnection, QStringLiteral("delete from book_novelcontent where id=?"), {id}))
                continue; // the row stays, and so do its page and pictures
            ids.append(id);
            if (addSkip)
                entries += QStringLiteral("||") + list_.rowAddress(r) + QLatin1Char('(') + list_.rowTitle(r) +
                           QLatin1Char(')');
        }
        return true;
    });
    for (qint64 id : std::as_const(ids))
        core::DeleteFileIfExists(folder + QLatin1Char('/') + QString::number(id) + QStringLiteral(".htm"));
    if (addSkip) {
        QString text = core::GetNeedDelUrl(ctx_, novelId) + entries;
        if (text.startsWith(QLatin1String("||")))
            text.remove(0, 2);
        core::ExecuteSQL(ctx_.DBConnection, QStringLiteral("update book_novel set NeedDelUrl=? where NovelID=?"),
                         {text, novelId});
    }
    for (int r = list_.rowCount() - 1; r >= 0; --r)
        if (list_.isRowSelected(r))
            list_.removeRow(r);
    if (first < 0)
        return;

    QStringList names;
    core::ListFiles(folder, QStringLiteral("*.*"), names);
    for (const QString& path : std::as_const(names)) {
        const QString name = QFileInfo(path).fileName();
        for (qint64 id : std::as_const(ids)) {
            if (isChapterPicture(name, novelId, id)) {
                core::DeleteFileIfExists(folder + QLatin1Char('/') + name);
                break;
            }
        }
    }
    view_.SetChangeTreeViewText(novelId);
    if (list_.rowCount() > 0)
        list_.showRow(qMin(first, list_.rowCount() - 1));
    else
        list_.showBlank();
    core::NovelRecord rec;
    if (core::LoadNovelRecord(ctx_, novelId, rec))
        store_.WriteListPage(rec);
}

} // namespace chapters
