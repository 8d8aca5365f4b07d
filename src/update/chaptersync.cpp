#include "update/chaptersync.h"

#include "core/library/contentsbehind.h"
#include "core/storage/dbaccess.h"
#include "core/library/novelqueries.h"
#include "core/programcontext.h"
#include "core/text/stringroutines.h"
#include "update/chapterlistpane.h"
#include "update/linkharvester.h"
#include "update/novelupdater.h"
#include "update/services.h"
#include "update/textutil.h"
#include "update/updaterunner.h"
#include "update/updatestate.h"

#include <QDateTime>
#include <QHash>
#include <QMultiHash>

namespace update {

namespace {
const QString kNovelKey = QStringLiteral("栏目");
}

ChapterSync::ChapterSync(RunServices& s, UpdateRunner& runner) : s_(s), runner_(runner)
{
    deleteSelected = [this] { s_.editor.DeleteSelectedChapters(); };
}

bool ChapterSync::stillSelected() const
{
    return s_.view.selectedNodeKey().mid(2) == s_.state.CurNovel.NovelID;
}

void ChapterSync::mnuEqual_Click()
{
    UpdateState& st = s_.state;
    const QString key = s_.view.selectedNodeKey();
    if (!key.startsWith(kNovelKey) || key.size() <= kNovelKey.size())
        return;
    if (runner_.refuseWhileBusy(QStringLiteral("当前正在下载中，请在停止下载后再进行同步处理")))
        return;
    if (!s_.ctx.messageSink || !s_.ctx.messageSink->ask(confirmText()))
        return;

    st.LinkUrls = QStringList{QString()};
    st.LinkTitles = QStringList{QString()};
    st.LinkVolumes = QStringList{QString()};
    runner_.UpdateSelectedNovel(ListOnly);
    if (!runner_.lastReachedEngine() && st.bIsGetFail)
        return; // the status and the progress page say why the contents page did not come
    // A contents page that moved for good has become the novel's contents address: the user hears of it however
    // the synchronisation ends.
    const QString moved =
        s_.updater.listMovedFrom().isEmpty() ? QString() : NovelUpdater::movedText(st.CurNovel.ListUrl);
    auto told = [&moved](const QString& text) { return moved.isEmpty() ? text : text + QLatin1Char('\n') + moved; };
    bool any = false;
    if (runner_.lastReachedEngine() && runner_.lastResult() == UpdateResult::ListReady)
        for (const QString& url : std::as_const(st.LinkUrls))
            any = any || !url.isEmpty();
    if (!any) {
        s_.view.setStatusText(1, told(QStringLiteral("该目录页没有章节。")));
        return;
    }
    s_.updater.StripNewMarks();
    s_.updater.ApplySkipList();
    if (!stillSelected()) {
        s_.view.setStatusText(1, told(abortText()));
        return;
    }

    // The stored address each link names, as the update finds it: the same page whatever form either address takes,
    // and after a move of the contents page the chapter stored from its old folder; empty for a chapter not stored.
    StoredAddresses stored;
    for (int r = 0; r < s_.list.rowCount(); ++r)
        if (const QString address = s_.list.rowAddress(r); !address.isEmpty())
            stored.add(address);
    std::tie(stored.movedFrom, stored.movedTo) = s_.updater.movedFolders();
    QStringList linked(st.LinkUrls.size());
    // A row stays when the page links its page under the same title.
    QMultiHash<QString, QString> titlesByUrl;
    for (qsizetype i = 0; i < st.LinkUrls.size(); ++i) {
        const QString& url = st.LinkUrls[i];
        if (url.isEmpty())
            continue;
        linked[i] = stored.storedAs(url, StoredAddresses::key(url));
        titlesByUrl.insert(StoredAddresses::key(linked[i].isEmpty() ? url : linked[i]),
                           cleanTitle(core::NormalizeText(st.LinkTitles.value(i), s_.ctx.settings.charset)));
    }
    int first = -1;
    bool anySelected = false;
    for (int r = 0; r < s_.list.rowCount(); ++r) {
        s_.ctx.yieldEvents();
        const QString address = s_.list.rowAddress(r);
        const bool stays =
            !address.isEmpty() && titlesByUrl.contains(StoredAddresses::key(address), cleanTitle(s_.list.rowTitle(r)));
        s_.list.setRowSelected(r, !stays);
        if (!stays && first < 0) {
            first = r;
            s_.list.scrollToRow(r);
        }
        anySelected = anySelected || !stays;
    }
    s_.view.setStatusText(1, QString());
    if (!stillSelected()) {
        s_.view.setStatusText(1, told(abortText()));
        return;
    }
    if (anySelected && deleteSelected)
        deleteSelected();
    SyncChapterOrder(linked);
    s_.ctx.message(told(QStringLiteral("同步书目完成")), core::MessageIcon::Information);
}

void ChapterSync::SyncChapterOrder(const QStringList& linked)
{
    UpdateState& st = s_.state;
    core::ProgramContext& ctx = s_.ctx;
    const QString novelId = st.CurNovel.NovelID;
    // Each link by the stored address it names, else its own.
    auto linkKey = [&](qsizetype i) {
        return StoredAddresses::key(linked.value(i).isEmpty() ? st.LinkUrls[i] : linked[i]);
    };
    QHash<QString, qsizetype> firstLink;
    for (qsizetype i = st.LinkUrls.size() - 1; i >= 0; --i)
        if (!st.LinkUrls[i].isEmpty() && !st.LinkTitles.value(i).isEmpty())
            firstLink.insert(linkKey(i), i);

    QList<bool> taken(st.LinkUrls.size(), false);
    QList<std::pair<QString, QString>> renamed; // rows stored under an older form of the address the page gives
    core::InTransaction(ctx.DBConnection, [&] {
        for (int r = 0; r < s_.list.rowCount(); ++r) {
            const QString address = s_.list.rowAddress(r);
            const auto it = firstLink.constFind(StoredAddresses::key(address));
            if (it == firstLink.constEnd())
                continue;
            core::ExecuteSQL(ctx.DBConnection, QStringLiteral("update book_novelcontent set displayorder=? where id=?"),
                             {qint64(*it + 1), s_.list.rowChapterId(r)});
            taken[*it] = true;
            if (address != st.LinkUrls[*it] && !renamed.contains({address, st.LinkUrls[*it]}))
                renamed.append({address, st.LinkUrls[*it]});
        }
        return true;
    });
    // As the update does: the page's address from now on, so later comparisons and a fetch again use it.
    s_.updater.renameStoredAddresses(renamed);

    const qint64 maxId = s_.store.MaxContentId();
    if (maxId < 0)
        return;
    const QDateTime now = QDateTime::currentDateTime();
    const QString date = now.toString(QStringLiteral("yyyy-MM-dd"));
    const QString time = now.toString(QStringLiteral("HH:mm:ss"));
    core::InTransaction(ctx.DBConnection, [&] {
        // The contents page is behind the rows until it is written below.
        if (!core::ContentsBehind::mark(ctx.DBConnection, novelId))
            return false;
        for (qsizetype i = 0; i < st.LinkUrls.size(); ++i) {
            if (st.LinkUrls[i].isEmpty() || st.LinkTitles.value(i).isEmpty() || taken[i])
                continue;
            const QString volume = st.LinkVolumes.value(i);
            core::ExecuteSQL(
                ctx.DBConnection,
                QStringLiteral("insert into book_novelcontent(NovelID,Title,displayorder,ComeFrom,DownDate,"
                               "DownTime,bIsRead,WordNums,Volume) values(?,?,?,?,?,?,'0',null,?)"),
                {novelId, st.LinkTitles[i], qint64(i + 1), st.LinkUrls[i], date, time,
                 volume.trimmed().isEmpty() ? QVariant() : QVariant(volume)});
        }
        return true;
    });

    // The new rows come in under the reader: the chapter in the pane stays there.
    s_.list.refillChapters();
    bool anyNew = false;
    for (int r = 0; r < s_.list.rowCount(); ++r) {
        const bool fresh = s_.list.rowChapterId(r) > maxId;
        s_.list.setRowSelected(r, fresh);
        anyNew = anyNew || fresh;
    }
    // The command chose them, not the user: the reader's place and read marks stay.
    if (anyNew)
        s_.store.DownloadChosenChapters();
    const QString key = s_.view.selectedNodeKey();
    core::NovelRecord rec;
    if (key.startsWith(kNovelKey) && core::LoadNovelRecord(ctx, key.mid(kNovelKey.size()), rec))
        s_.store.WriteListPage(rec);
}

} // namespace update
