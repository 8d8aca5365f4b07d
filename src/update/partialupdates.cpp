/*
 * Starts updates that refresh only part of a stored novel, by handing UpdateRunner a mode and
 * either the selected novel or a list of ids. A busy runner is refused before anything is asked or
 * loaded. The single-novel commands need a confirmation, while the batch ones start without
 * asking.
 */
#include "update/partialupdates.h"

#include "core/storage/dbaccess.h"
#include "core/library/novelqueries.h"
#include "core/programcontext.h"
#include "core/data/sitesigns.h"
#include "update/chapterlistpane.h"
#include "update/novelupdater.h"
#include "update/services.h"
#include "update/updaterunner.h"
#include "update/updatestate.h"

namespace update {

void PartialUpdates::mnuVolumeReNew_Click()
{
    if (runner_.refuseWhileBusy(QStringLiteral("当前正在下载中，请在停止下载后再下载分卷名")))
        return;
    // Without a message sink nobody can confirm the overwrite, so nothing starts.
    if (!s_.ctx.messageSink ||
        !s_.ctx.messageSink->ask(QStringLiteral("此操作会覆盖当前设定好的分卷名，您确定重新下载分卷名吗？")))
        return;
    runner_.UpdateSelectedNovel(VolumeNames);
}

void PartialUpdates::mnuOtherInfoReNew_Click()
{
    if (runner_.refuseWhileBusy(QStringLiteral("当前正在下载中，请在停止下载后再下载作者等信息")))
        return;
    const QString key = s_.view.selectedNodeKey();
    const QString novelKey = QStringLiteral("栏目");
    // The key is this prefix plus the novel's id: "栏目12" gives "12", while a bare "栏目" is refused.
    if (!key.startsWith(novelKey) || key.size() <= novelKey.size()) {
        s_.ctx.message(UpdateRunner::selectNovelText(), core::MessageIcon::Exclamation);
        return;
    }
    QString path;
    core::LoadSiteSigns(s_.ctx.arrays, s_.ctx.ProgramFolder, path);
    const QString novelId = key.mid(novelKey.size());
    // Fills CurNovel, whose ListUrl picks the site rule below.
    s_.updater.LoadNovelRule(novelId);
    core::SiteSignRecord rule;
    core::FindSiteSignForUrl(s_.ctx.arrays, rule, s_.state.CurNovel.ListUrl);
    if (rule.BriefUrlStart.isEmpty() || rule.BriefUrlEnd.isEmpty()) {
        s_.ctx.message(QStringLiteral("请先于小说正文标志设置中设定该网站的相应标志"), core::MessageIcon::Exclamation);
        return;
    }
    if (!s_.ctx.messageSink ||
        !s_.ctx.messageSink->ask(QStringLiteral("此操作会覆盖当前设定好的作者、简介及封面信息，您确定吗？")))
        return;
    s_.ctx.bIsGetOtherInfo = true;
    runner_.UpdateSelectedNovel(OtherInfo);

    // The key is read again because the selection may have changed since the run began; the steps
    // below use the novel selected now.
    const QString now = s_.view.selectedNodeKey();
    if (!now.startsWith(novelKey) || now.size() <= novelKey.size())
        return;
    core::NovelRecord rec;
    if (!core::LoadNovelRecord(s_.ctx, now.mid(novelKey.size()), rec))
        return;
    s_.store.WriteListPage(rec);
    // The bookcase row is matched by the novel's path, not its id.
    core::ExecuteSQL(s_.ctx.DBConnection, QStringLiteral("update pri_mynovel set ZZ=? where WJLJ=?"),
                     {rec.Author, core::BookcasePath(s_.ctx, rec.NovelID)});
    s_.list.reloadChapters();
}

void PartialUpdates::mnuVolumeBatchReNew_Click(const QStringList& NovelIDs)
{
    // An empty choice returns before the busy check runs.
    if (NovelIDs.isEmpty() || runner_.refuseWhileBusy())
        return;
    runner_.UpdateNovelList(NovelIDs, VolumeNames);
}

void PartialUpdates::mnuOtherInfoBatchReNew_Click(const QStringList& NovelIDs)
{
    if (NovelIDs.isEmpty() || runner_.refuseWhileBusy())
        return;
    QString path;
    // Unlike the single update, no novel is checked here for its BriefUrl marks.
    core::LoadSiteSigns(s_.ctx.arrays, s_.ctx.ProgramFolder, path);
    runner_.UpdateNovelList(NovelIDs, OtherInfo);
}

} // namespace update
