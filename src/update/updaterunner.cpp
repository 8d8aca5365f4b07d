#include "update/updaterunner.h"

#include "core/library/contentsfailures.h"
#include "core/storage/dbaccess.h"
#include "core/storage/fileroutines.h"
#include "core/library/novelqueries.h"
#include "core/programcontext.h"
#include "core/library/settingsstore.h"
#include "update/contentsstatus.h"
#include "update/failurereport.h"
#include "update/novelupdater.h"
#include "update/poweroff.h"
#include "update/progresspage.h"
#include "update/services.h"
#include "update/updatestate.h"

#include <QSet>

namespace update {

namespace {
const QString kNovelKey = QStringLiteral("栏目");
const QString kCategoryKey = QStringLiteral("组别");

QString failedText(const QString& name, const QString& reason)
{
    return QStringLiteral("更新小说《") + name +
           (reason.isEmpty() ? QStringLiteral("》失败，请查看网络连接") : QStringLiteral("》失败：") + reason);
}

const QString kContentsPage = ProgressPage::contentsPageName();

// Why the contents page could not be had: its fetch's failure named for the contents page, the decoder's words, or
// an empty answer.
QString contentsFailure(const UpdateState& st)
{
    if (st.failure.failed())
        return st.failure.text(kContentsPage);
    return st.failText.isEmpty() ? FetchFailure::emptyText(kContentsPage) : st.failText;
}

// Why an update that reached the engine did not bring the novel's chapters, or "" when it did.
QString outcomeFailure(UpdateResult result, bool feed)
{
    switch (result) {
    case UpdateResult::NoChapters:
        return feed ? UpdateRunner::noFeedItemsFailure() : UpdateRunner::noChaptersFailure();
    case UpdateResult::Failed:
        return QStringLiteral("无法读取已存章节");
    default:
        return QString();
    }
}
} // namespace

UpdateRunner::UpdateRunner(RunServices& s, PowerOff& powerOff) : s_(s), powerOff_(powerOff) {}

void UpdateRunner::status(const QString& text)
{
    s_.view.setStatusText(1, text);
}

bool UpdateRunner::refuseWhileBusy(const QString& text)
{
    if (!s_.state.bIsDownloading)
        return false;
    s_.ctx.message(text, core::MessageIcon::Exclamation);
    return true;
}

void UpdateRunner::showContentsFailure(const QString& why, bool withReport)
{
    // The novel's own page, none of an earlier run's rows: its contents page, and why it did not come in the state
    // column.
    UpdateState& st = s_.state;
    if (st.DownListModel.isEmpty())
        st.DownListModel = ProgressPage::loadModel();
    const core::NovelRecord& novel = st.CurNovel;
    // Kept with the novel until its page comes: the novel shows it in place of a contents page of its own, at this
    // start and the next, whatever run this is, as the page an update of this novel alone shows.
    core::ContentsFailures::record(s_.ctx.DBConnection, novel.NovelID, why);
    if (withReport) {
        ProgressPage::replace(st, ProgressPage::contentsFailurePage(st.DownListModel, novel.NovelID, novel.NovelName,
                                                                    novel.ListUrl, why));
        return;
    }
    // A run of many novels puts its whole report at the top once it ends.
    const QString row =
        ProgressPage::finishedRow(novel.ListUrl, QString(), kContentsPage, ProgressPage::failedCell(why));
    ProgressPage::replace(st, ProgressPage::build(st.DownListModel, novel.NovelName, row));
}

void UpdateRunner::ensureNovelFolder(const QString& novelId)
{
    const QString folder = core::NovelFolderPath(s_.ctx, novelId);
    if (folder.isEmpty())
        return;
    core::EnsureFolder(s_.ctx.ProgramFolder + QStringLiteral("/chm"));
    core::EnsureFolder(folder);
}

void UpdateRunner::writeListPage(const QString& novelId, bool afterNewChapters)
{
    core::NovelRecord rec;
    if (!core::LoadNovelRecord(s_.ctx, novelId, rec))
        return;
    if (afterNewChapters)
        s_.store.WriteListPageAfterNewChapters(rec);
    else
        s_.store.WriteListPage(rec);
}

void UpdateRunner::UpdateSelectedNovel(int mode)
{
    UpdateState& st = s_.state;
    reachedEngine_ = false;
    QString key = s_.view.selectedNodeKey();
    if (!key.startsWith(kNovelKey) || key.size() <= kNovelKey.size()) {
        s_.ctx.message(selectNovelText(), core::MessageIcon::Exclamation);
        return;
    }
    if (refuseWhileBusy())
        return;
    const core::Database::Run run(s_.ctx.DBConnection); // a fault of the database is said once in a run
    s_.view.showRunning(true);
    st.bIsStop = false;
    const QString novelId = key.remove(kNovelKey);
    ContentsStatus::beginRun(st, {novelId});
    ContentsStatus::reach(st, 0);
    s_.view.markBusyNovel(novelId);
    if (s_.updater.LoadNovelRule(novelId)) {
        st.bIsDownloading = true;
        s_.view.EnableButton();
        ensureNovelFolder(novelId);
        const QString name = st.CurNovel.NovelName;
        status(QStringLiteral("正在连接《") + name + QStringLiteral("》目录页..."));
        st.bIsGetFail = false;
        FailureReport::beginNovel(st);
        s_.updater.beginStoredRead(mode);
        const QByteArray bytes = s_.updater.FetchListPage();
        if (st.bIsStop) {
            status(QStringLiteral("停止更新"));
        } else if (bytes.isEmpty() || st.bIsGetFail || !s_.updater.DecodeListPage(bytes, st.ListHtml)) {
            st.bIsGetFail = true;
            const QString why = contentsFailure(st);
            status(failedText(name, why));
            showContentsFailure(why, true);
            ProgressPage::show(st, s_.view);
        } else {
            core::ContentsFailures::forget(s_.ctx.DBConnection, novelId); // its contents page came
            reachedEngine_ = true;
            st.bIsNewContent = false;
            lastResult_ = s_.updater.UpdateNovel(st.ListHtml, st.CurNovel.ListStart, st.CurNovel.ListEnd, mode);
            if (lastResult_ == UpdateResult::NoChapters) {
                // A page with no chapter in it brought nothing: why stays with the novel, as for a page that did not
                // come, and its own page says it.
                showContentsFailure(outcomeFailure(lastResult_, s_.updater.readFeed()), true);
                ProgressPage::show(st, s_.view);
            } else {
                writeListPage(st.CurNovel.NovelID, mode == FullUpdate && st.bIsNewContent);
            }
        }
        s_.updater.endStoredRead(); // a read begun for a page that never reached the update
    }
    ContentsStatus::endRun(st);
    s_.view.SetChangeTreeViewText(st.CurNovel.NovelID);
    s_.view.RefreshSelectedNode();
    s_.view.showRunning(false);
    st.bIsStop = true;
    s_.view.ResetTreeIcons();
    st.bIsDownloading = false;
    s_.view.EnableButton();
}

void UpdateRunner::mnuStop_Click()
{
    s_.state.bIsStop = true;
    s_.updater.fetcher().requestStop();
    s_.view.showRunning(false);
}

void UpdateRunner::mnuAllReNew_Click()
{
    if (refuseWhileBusy())
        return;
    QStringList ids;
    core::Recordset rs;
    // Novels with a category, category by category, then those without one.
    if (!core::OpenRecordset(
            rs,
            QStringLiteral("select NovelID from book_novel where bIsEnd<>'1' and (LB<>'' and LB is not "
                           "null) order by LB, displayorder"),
            s_.ctx.DBConnection))
        return;
    for (; !rs.atEnd(); rs.MoveNext())
        ids << core::FieldText(rs.field(0));
    if (!core::OpenRecordset(
            rs,
            QStringLiteral("select NovelID from book_novel where bIsEnd<>'1' and (LB='' or LB is null) "
                           "order by displayorder"),
            s_.ctx.DBConnection))
        return;
    for (; !rs.atEnd(); rs.MoveNext())
        ids << core::FieldText(rs.field(0));
    if (ids.isEmpty())
        return;
    {
        const core::Database::Run run(s_.ctx.DBConnection); // a fault of the database is said once in a run
        startMany();
        perNovelLoop(ids, FullUpdate, false);
        closeMany();
    }
    if (s_.ctx.settings.bIsAutoShutdown == QLatin1String("1")) {
        // One shot: the setting is off again in the file before the machine is asked to power off.
        s_.ctx.settings.bIsAutoShutdown = QStringLiteral("0");
        core::WriteIniString(s_.ctx, QStringLiteral("Main"), QStringLiteral("bIsAutoShutdown"), QStringLiteral("0"));
        powerOff_.powerOff();
    }
}

void UpdateRunner::mnuReNewLB_Click()
{
    if (refuseWhileBusy())
        return;
    const QString key = s_.view.selectedNodeKey();
    if (!key.startsWith(kCategoryKey)) {
        s_.ctx.message(QStringLiteral("请选择具体分类"), core::MessageIcon::Exclamation);
        return;
    }
    QString code = key;
    code.remove(kCategoryKey);
    core::Recordset rs;
    if (!core::OpenRecordset(rs,
                             QStringLiteral("select NovelID from book_novel where bIsEnd<>'1' and LB=? order by "
                                            "displayorder"),
                             s_.ctx.DBConnection, {code}))
        return;
    QStringList ids;
    for (; !rs.atEnd(); rs.MoveNext())
        ids << core::FieldText(rs.field(0));
    if (ids.isEmpty())
        return;
    UpdateNovelList(ids, FullUpdate);
}

void UpdateRunner::UpdateNovelList(const QStringList& NovelIDs, int mode)
{
    if (NovelIDs.isEmpty() || refuseWhileBusy())
        return; // an empty choice starts nothing
    const core::Database::Run run(s_.ctx.DBConnection); // a fault of the database is said once in a run
    startMany();
    perNovelLoop(NovelIDs, mode, true);
    closeMany();
}

void UpdateRunner::startMany()
{
    UpdateState& st = s_.state;
    s_.view.showRunning(true);
    st.bIsDownloading = true;
    st.bIsStop = false;
    s_.view.EnableButton();
    st.NewContentNums = 0;
    st.LeftContentNums = 0;
    novelsLeft_.clear();
    tallies_.clear();
    st.RunFailures.clear();
    ProgressPage::replace(st, QString()); // no earlier run's rows stand for this run
}

void UpdateRunner::perNovelLoop(const QStringList& ids, int mode, bool listRun)
{
    UpdateState& st = s_.state;
    ContentsStatus::beginRun(st, ids);
    // What the novel in its turn adds to the run's counts, kept under its id however its turn ends.
    struct Turn
    {
        UpdateState& st;
        NovelTally& tally;
        const qint64 stored = st.NewContentNums;
        const qint64 left = st.LeftContentNums;
        ~Turn()
        {
            tally.stored += st.NewContentNums - stored;
            tally.left += st.LeftContentNums - left;
        }
    };
    for (qsizetype at = 0; at < ids.size(); ++at) {
        const QString& id = ids[at];
        s_.ctx.yieldEvents();
        if (st.bIsStop) {
            novelsLeft_ = ids.mid(at);
            break;
        }
        const Turn turn{st, tallies_[id]};
        ContentsStatus::reach(st, at);
        st.CurNovel.NovelID = id;
        if (!s_.updater.LoadNovelRule(id))
            continue;
        ensureNovelFolder(id);
        s_.view.markBusyNovel(id);
        const QString name = st.CurNovel.NovelName;
        status(QStringLiteral("正在连接《") + name + QStringLiteral("》目录页..."));
        st.bIsGetFail = false;
        FailureReport::beginNovel(st);
        s_.updater.beginStoredRead(mode);
        const QByteArray bytes = s_.updater.FetchListPage();
        if (st.bIsStop) {
            s_.updater.endStoredRead();
            novelsLeft_ = ids.mid(at);
            break;
        }
        QString failure;
        QString page; // what failed: the contents page, or the novel as a whole
        if (!bytes.isEmpty() && !st.bIsGetFail && s_.updater.DecodeListPage(bytes, st.ListHtml)) {
            core::ContentsFailures::forget(s_.ctx.DBConnection, id); // its contents page came
            st.bIsNewContent = false;
            if (listRun && mode == OtherInfo)
                s_.ctx.bIsGetOtherInfo = true;
            const UpdateResult result =
                s_.updater.UpdateNovel(st.ListHtml, st.CurNovel.ListStart, st.CurNovel.ListEnd, mode);
            if (st.bIsNewContent || (listRun && mode != FullUpdate))
                writeListPage(id, mode == FullUpdate && st.bIsNewContent);
            if (st.bIsStop) {
                // A novel stopped before its chapters were chosen was not updated; one stopped in its download
                // counts its chapters left instead.
                novelsLeft_ = ids.mid(at + (result == UpdateResult::Stopped ? 0 : 1));
                break;
            }
            failure = outcomeFailure(result, s_.updater.readFeed());
            if (result == UpdateResult::NoChapters) {
                page = kContentsPage;
                // Kept with the novel and shown on its own page, as for a contents page that did not come.
                showContentsFailure(failure, false);
            }
        } else {
            s_.updater.endStoredRead();
            st.bIsGetFail = true;
            failure = contentsFailure(st);
            page = kContentsPage;
            status(failedText(name, failure));
            showContentsFailure(failure, false);
        }
        s_.view.SetChangeTreeViewText(id);
        // Kept for the end of the run, which shows every page that failed and why, novel by novel, under the name
        // the run leaves the novel with (a feed names a nameless one).
        FailureReport::fileNovel(st, st.CurNovel.NovelName, page, failure);
    }
}

void UpdateRunner::closeMany()
{
    UpdateState& st = s_.state;
    const bool stopped = st.bIsStop;
    forgetDeletedNovels();
    ContentsStatus::endRun(st);
    s_.view.showRunning(false);
    const QString selected = s_.view.selectedNodeKey();
    if (stopped && !st.CurNovel.NovelID.isEmpty() && selected != kNovelKey + st.CurNovel.NovelID)
        s_.view.SetChangeTreeViewText(st.CurNovel.NovelID);
    st.bIsStop = true;
    s_.view.ResetTreeIcons();
    QString closing = stopped ? stoppedText(st.NewContentNums, st.LeftContentNums, novelsLeft_.size())
                      : st.NewContentNums == 0
                          ? QStringLiteral("没有新章节")
                          : QStringLiteral("共有") + QString::number(st.NewContentNums) + QStringLiteral("个新章节");
    if (!st.RunFailures.isEmpty()) {
        // The progress page gets the run's report at its top, shown now (or by a double click on the text).
        closing += QStringLiteral("；") + reportSummary(st.RunFailures) + QStringLiteral("，双击此处查看");
        ProgressPage::addFailures(st, st.RunFailures);
        ProgressPage::show(st, s_.view);
    }
    status(closing);
    if (selected.startsWith(kNovelKey) && selected.size() > kNovelKey.size())
        s_.view.SetChangeTreeViewText(selected.mid(kNovelKey.size()));
    if (selected != kNovelKey)
        s_.view.RefreshSelectedNode();
    st.bIsDownloading = false;
    s_.view.EnableButton();
}

void UpdateRunner::forgetDeletedNovels()
{
    UpdateState& st = s_.state;
    QHash<QString, bool> known;
    const auto exists = [this, &known](const QString& id) {
        if (const auto it = known.constFind(id); it != known.constEnd())
            return *it;
        core::Recordset rs;
        // A library that cannot be read keeps what the run said.
        const bool there = !core::OpenRecordset(rs, QStringLiteral("select 1 from book_novel where NovelID=?"),
                                                s_.ctx.DBConnection, {id}) ||
                           !rs.atEnd();
        known.insert(id, there);
        return there;
    };
    for (auto it = tallies_.cbegin(); it != tallies_.cend(); ++it) {
        if (!exists(it.key())) {
            st.NewContentNums -= it->stored;
            st.LeftContentNums -= it->left;
        }
    }
    novelsLeft_.removeIf([&](const QString& id) { return !exists(id); });
    st.RunFailures.removeIf([&](const NovelFailure& f) { return !exists(f.NovelID); });
}

QString UpdateRunner::reportSummary(const QList<NovelFailure>& report)
{
    using Kind = NovelFailure::Kind;
    QSet<QString> failed;
    QSet<Kind> kinds;
    for (const NovelFailure& f : report) {
        if (f.kind == Kind::Failed)
            failed.insert(f.NovelID);
        kinds.insert(f.kind);
    }
    // Every kind the report holds, in the order of its headings.
    QStringList parts;
    if (!failed.isEmpty())
        parts << QString::number(failed.size()) + QStringLiteral("本小说更新失败");
    if (kinds.contains(Kind::Markers))
        parts << QStringLiteral("有小说的标志需要检查");
    if (kinds.contains(Kind::LeftOut))
        parts << QStringLiteral("有章节因多次下载失败而不再下载");
    if (kinds.contains(Kind::Pictures))
        parts << QStringLiteral("有章节的图片没有下载");
    if (kinds.contains(Kind::Moved))
        parts << QStringLiteral("有小说的目录页已移到新地址");
    return parts.join(QStringLiteral("，"));
}

QString UpdateRunner::stoppedText(qint64 stored, qint64 chaptersLeft, qint64 novelsLeft)
{
    QString text = QStringLiteral("已停止更新，下载了") + QString::number(stored) + QStringLiteral("个新章节");
    QStringList left;
    if (chaptersLeft > 0)
        left << QString::number(chaptersLeft) + QStringLiteral("个章节未下载");
    if (novelsLeft > 0)
        left << QString::number(novelsLeft) + QStringLiteral("本小说未更新");
    if (!left.isEmpty())
        text += QStringLiteral("；") + left.join(QStringLiteral("，"));
    return text;
}

void UpdateRunner::tmrAutoRenew_Timer()
{
    UpdateState& st = s_.state;
    const int interval = settingNumber(s_.ctx.settings.IntervalTime);
    if (interval <= 0 || autoRunning_)
        return; // no minute counts while the automatic run itself lasts
    ++st.RenewMinutes;
    if (st.RenewMinutes < interval)
        return;
    st.RenewMinutes = 0;
    const bool enabled = !allReNewEnabled || allReNewEnabled();
    if (!enabled || st.bIsMakeBook || st.bIsDownloading)
        return; // this turn is lost; the count starts again
    autoRunning_ = true;
    mnuAllReNew_Click();
    autoRunning_ = false;
    st.RenewMinutes = 0;
}

} // namespace update
