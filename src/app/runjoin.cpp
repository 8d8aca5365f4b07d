#include "app/runjoin.h"

#include "chapters/chapterdeleter.h"
#include "core/commands/runnames.h"
#include "core/commands/toolbarnames.h"
#include "core/commands/windownames.h"
#include "core/library/novelqueries.h"
#include "core/storage/dbaccess.h"
#include "core/programcontext.h"
#include "core/tasks/task.h"
#include "core/webscript/pagescript.h"
#include "download/downloadservice.h"
#include "mainwindow/missingpage.h"
#include "mainwindow/ui/frmbook.h"
#include "update/chaptersync.h"
#include "update/chooseeverychapter.h"
#include "update/newchapterdownload.h"
#include "update/novelupdater.h"
#include "update/partialupdates.h"
#include "update/poweroff.h"
#include "update/progresspage.h"
#include "update/runservices.h"
#include "update/updaterunner.h"
#include "update/updatestate.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace app {

namespace cmd = core::cmd;

namespace {

// A run waits for the network and for its workers many times; as a task, each wait gives the window thread back
// to its event loop instead of nesting one.
std::function<void()> asTask(std::function<void()> run)
{
    return [run = std::move(run)] { core::startTask(run); };
}

} // namespace

using mainwindow::BookListModel;
using mainwindow::frmBook;
using mainwindow::ListRow;
using mainwindow::NavTreeModel;

// Until the chapter-choice dialog exists every new chapter is taken; deletion is the chapter list's own command.
class RunJoin::Editor : public update::ChooseEveryChapter
{
public:
    using ChooseEveryChapter::ChooseEveryChapter;
    void DeleteSelectedChapters() override
    {
        if (deleter)
            deleter->extTitleDel_Click();
    }
    chapters::ChapterDeleter* deleter = nullptr;
    // The chapter-choice dialog, once the window has joined it.
    std::function<bool(QVector<update::ContentSelRecord>&, const QString&)> choose;
    bool ChooseChapters(QVector<update::ContentSelRecord>& sels, const QString& novelId) override
    {
        return choose ? choose(sels, novelId) : ChooseEveryChapter::ChooseChapters(sels, novelId);
    }
};

RunJoin::RunJoin(frmBook& window, core::CommandSet& set) : QObject(&window), window_(window), book_(window.book())
{
    core::ProgramContext& ctx = book_.ctx;
    update::UpdateState& state = book_.state;
    editor_ = std::make_unique<Editor>(*this);
    updater_ = std::make_unique<update::NovelUpdater>(ctx, ctx.arrays, state, nam_, *this, *editor_);
    service_ = std::make_unique<download::DownloadService>(ctx, state, *updater_, nam_, *this, *this);
    services_ = std::make_unique<update::RunServices>(
        update::RunServices{ctx, state, *updater_, *this, *this, *service_, *editor_});
    phase_ = std::make_unique<update::NewChapterDownload>(*services_);
    updater_->setDownloadPhase([this] { phase_->run(); });
    powerOff_ = std::make_unique<update::SystemPowerOff>(ctx);
    runner_ = std::make_unique<update::UpdateRunner>(*services_, *powerOff_);
    deleter_ = std::make_unique<chapters::ChapterDeleter>(ctx, state, *this, *this, *service_);
    editor_->deleter = deleter_.get();
    // Cells marked while the progress page was still loading wait for it to be in. A page that comes in afresh
    // (a reload, a renderer started again, a load asked again after its cells went to it) holds only the text it was
    // shown with: every cell marked since goes to it again.
    connect(&window_, &frmBook::paneLoaded, this, [this] {
        if (shownCells_.isEmpty())
            return;
        pendingCells_.clear();
        for (auto cell = shownCells_.cbegin(); cell != shownCells_.cend(); ++cell)
            pendingCells_ << cell.key() << cell.value();
        cellRetries_ = 0;
        flushCells();
    });
    connect(&window_, &frmBook::paneTextKnown, this, [this] {
        // The run asked for a free pane before this page answered (it may have ended since): it gets the pane now.
        if (std::exchange(emptyAsked_, false) && window_.paneText() == frmBook::PaneText::Empty &&
            mayBeEmptyContentsPage(window_.paneUrl()))
            update::ProgressPage::show(book_.state, *this);
    });
    runner_->allReNewEnabled = [this] {
        QAction* a = window_.command(cmd::mnuAllReNew);
        return a && a->isEnabled();
    };

    // Installed by the application: the new-chapter popup, after either download path stores a new chapter.
    set.hook(QStringLiteral("ChapterContentStore.showNewChapterMessage"),
             service_->contentStore().showNewChapterMessage);
    // A contents page just written, by a run or any other command, takes the place of that page as it stood before
    // and of what stood in for it (the notice that it was missing, why it did not come); any other page stays.
    book_.showRunProgress = [this] { ShowHtml(update::ProgressPage::textToShow(book_.state)); };
    ctx.listPageWritten = [this](const QString& novelId) {
        if (window_.isPaneLoading())
            return;
        const QUrl url = window_.paneUrl();
        if (contentsPageShown(url) == novelId || (book_.selectedNovelId() == novelId && isContentsStandIn(url)))
            emit book_.navigate(book_.contentsPageUrl(novelId));
    };
    auto reDownload = [this] { service_->ReDownloadSelectedChapters(); };
    book_.reDownloadChapters = reDownload;
    const core::CommandName novel = cmd::mnuNovel;
    set.add(cmd::mnuReNew, QStringLiteral("更新小说"), asTask([this] { runner_->mnuReNew_Click(); })).in(novel);
    set.add(cmd::mnuReNewLB, QStringLiteral("更新本分类小说"), asTask([this] { runner_->mnuReNewLB_Click(); }))
        .in(novel);
    set.add(cmd::mnuAllReNew, QStringLiteral("更新所有小说"), asTask([this] { runner_->mnuAllReNew_Click(); }))
        .in(novel);
    set.add(cmd::mnuStop, QStringLiteral("停止所有更新"), [this] { runner_->mnuStop_Click(); }).in(novel);
    set.add(cmd::mnuDownList, QStringLiteral("当前下载列表"), [this] { service_->ShowDownloadList(); })
        .in(cmd::mnuView);
    set.add(cmd::extTitleDel, QStringLiteral("删除(&D)"), [this] { deleter_->extTitleDel_Click(); })
        .in(cmd::extmnuTitle);

    // Synchronisation, partial updates, the re-downloads that choose their chapters and the download logs.
    sync_ = std::make_unique<update::ChapterSync>(*services_, *runner_);
    sync_->deleteSelected = [this] { deleter_->extTitleDel_Click(false); };
    partial_ = std::make_unique<update::PartialUpdates>(*services_, *runner_);
    download::ChapterReDownloader& again = service_->reDownloader();
    download::DownloadLogPages& logs = service_->logPages();
    logs.navigate = [this](const QUrl& url) { emit book_.navigate(url); };

    // 重新下载 of the chapter menu; the reading toolbar has each as a button and as an item of its drop-down.
    const core::CommandName renew = cmd::mnuReNewMenu;
    set.menu(renew, QStringLiteral("重新下载")).in(cmd::extmnuTitle);
    struct ReNew
    {
        core::CommandName name;
        const char* caption;
        core::CommandName item;   // the reading toolbar's drop-down item
        core::CommandName button; // and its button
        std::function<void()> run;
    };
    // The drop-down's first item runs what the button ContentReNew runs.
    const ReNew renewals[] = {
        {cmd::extContentReNew, "章节内容", cmd::tbrWebMenu::ReNewContent, cmd::tbrWeb::ContentReNew, reDownload},
        {cmd::mnuReNewEmpty, "空白章节", cmd::tbrWebMenu::ReNewEmpty, cmd::tbrWeb::ReNewEmpty,
         [&again] { again.mnuReNewEmpty_Click(); }},
        {cmd::mnuLackPicReNew, "缺图章节", cmd::tbrWebMenu::ReNewLackPic, cmd::tbrWeb::ReNewLackPic,
         [&again] { again.mnuLackPicReNew_Click(); }},
        {cmd::mnuPic2TxtReNew, "图片章节", cmd::tbrWebMenu::ReNewPic, cmd::tbrWeb::ReNewPic,
         [&again] { again.mnuPic2TxtReNew_Click(); }},
        {cmd::mnuVolumeReNew, "分卷名称", cmd::tbrWebMenu::ReNewVolume, cmd::tbrWeb::ReNewVolume,
         [this] { partial_->mnuVolumeReNew_Click(); }},
        {cmd::mnuOtherInfoReNew, "作者等信息", cmd::tbrWebMenu::ReNewOtherInfo, cmd::tbrWeb::ReNewOtherInfo,
         [this] { partial_->mnuOtherInfoReNew_Click(); }},
        {cmd::mnuEqual, "同步书目", cmd::tbrWebMenu::Equal, cmd::tbrWeb::Equal, [this] { sync_->mnuEqual_Click(); }},
    };
    for (const ReNew& r : renewals)
        set.add(r.name, QString::fromUtf8(r.caption), asTask(r.run)).in(renew).on(r.item).on(r.button);

    // 下载日志 of the view menu.
    const core::CommandName log = cmd::mnuDownLog;
    set.menu(log, QStringLiteral("下载日志")).in(cmd::mnuView);
    struct LogPage
    {
        core::CommandName name;
        const char* caption;
        std::function<void()> show;
    };
    const LogPage logPages[] = {
        {cmd::mnuDownToday, "今日下载", [&logs] { logs.mnuDownToday(); }},
        {cmd::mnuDownYesterday, "昨日下载", [&logs] { logs.mnuDownYesterday(); }},
        {cmd::mnuDownBefDay, "前日下载", [&logs] { logs.mnuDownBefDay(); }},
        {cmd::mnuDown100, "最近100章", [&logs] { logs.mnuDownLatest(100); }},
        {cmd::mnuDown200, "最近200章", [&logs] { logs.mnuDownLatest(200); }},
        {cmd::mnuDown500, "最近500章", [&logs] { logs.mnuDownLatest(500); }},
        {cmd::mnuDown1000, "最近1000章", [&logs] { logs.mnuDownLatest(1000); }},
        {cmd::mnuDownWait, "待下载章节", [&logs] { logs.mnuDownWait(); }},
        {cmd::mnuDownError, "下载失败章节", [&logs] { logs.mnuDownError(); }},
    };
    for (const LogPage& page : logPages)
        set.add(page.name, QString::fromUtf8(page.caption), page.show).in(log);

    // The batch commands of the novel list take the selected novels, in list order.
    auto selectedNovels = [this] {
        QStringList ids;
        const BookListModel& list = book_.list();
        for (int p = 1; p <= list.count(); ++p)
            if (book_.isRowSelected(p) && !list.keyAt(p).startsWith(QStringLiteral("章节")))
                ids << list.keyAt(p).mid(2);
        return ids;
    };
    const core::CommandName batch = cmd::extBookBatch;
    set.add(cmd::mnuVolumeBatchReNew, QStringLiteral("批量下载分卷名"),
            asTask([this, selectedNovels] { partial_->mnuVolumeBatchReNew_Click(selectedNovels()); }))
        .in(batch);
    set.add(cmd::mnuOtherInfoBatchReNew, QStringLiteral("批量下载作者等信息"),
            asTask([this, selectedNovels] { partial_->mnuOtherInfoBatchReNew_Click(selectedNovels()); }))
        .in(batch);
}

RunJoin::~RunJoin()
{
    book_.ctx.listPageWritten = nullptr;
}

QString RunJoin::contentsPageShown(const QUrl& url) const
{
    if (!url.isLocalFile())
        return QString();
    const QFileInfo page(url.toLocalFile());
    const QString novelId = page.dir().dirName();
    if (page.fileName().compare(QLatin1String("List.htm"), Qt::CaseInsensitive) != 0 ||
        !core::IsWellFormedNovelID(novelId) || QFileInfo(page.dir().absolutePath()).dir() != QDir(book_.chmFolder()))
        return QString();
    return novelId;
}

bool RunJoin::isContentsStandIn(const QUrl& url)
{
    const QString title = mainwindow::MissingPage::pageTitle(url);
    return !title.isEmpty() &&
           (mainwindow::MissingPage::isContentsNotice(url) || title == update::ProgressPage::title());
}

void RunJoin::setChapterChoice(std::function<bool(QVector<update::ContentSelRecord>&, const QString&)> choose)
{
    editor_->choose = std::move(choose);
}

QStringList RunJoin::novelsUnderWay() const
{
    const update::UpdateState& st = services_->state;
    if (!st.bIsDownloading)
        return {};
    QStringList ids = st.MoveNovels;
    if (!st.CurNovel.NovelID.isEmpty())
        ids << st.CurNovel.NovelID;
    return ids;
}

// ---------------------------------------------------------------------------------------------------------------
// The main window

void RunJoin::setStatusText(int panel, const QString& text)
{
    book_.setStatusText(panel, text);
}
QString RunJoin::statusText(int panel) const
{
    return book_.statusText(panel);
}
QString RunJoin::selectedNodeKey() const
{
    return book_.tree().selectedKey();
}

void RunJoin::markBusyNovel(const QString& novelId)
{
    book_.markBusyNovel(novelId);
    // The novel shown waiting for the run is reached: the pane says so now, and shows its progress once it comes.
    if (book_.selectedNovelId() == novelId && isContentsStandIn(window_.paneUrl()))
        emit book_.navigate(book_.contentsPageUrl(novelId));
}

void RunJoin::SetChangeTreeViewText(const QString& novelId)
{
    book_.SetChangeTreeViewText(book_.tree().indexOfKey(QStringLiteral("栏目") + novelId));
}

void RunJoin::chaptersChanged(const QString& novelId)
{
    // Two counts on indexes and a name, at the pace of the window's other run displays: a novel of many chapters
    // costs the window thread no more than one of a few.
    window_.pacer().post(frmBook::PacedCounts, [this, novelId] { SetChangeTreeViewText(novelId); });
}

void RunJoin::ResetTreeIcons()
{
    book_.ResetTreeIcons();
}
void RunJoin::RefreshSelectedNode()
{
    book_.tvwBar_NodeClick(book_.tree().selected());
}

void RunJoin::setChapterVolume(const QString& address, const QString& volume)
{
    BookListModel& list = book_.list();
    for (int p = 1; p <= list.count(); ++p) {
        if (list.row(p).cells[2] == address)
            list.setCell(p, 5, volume);
    }
}

void RunJoin::showRunning(bool running)
{
    if (running)
        marksAtRunStart_ = book_.allMarksGiven();
    // A run that ends leaves no notice of itself on the novel shown: its contents page says what the run left.
    if (const QString novelId = book_.selectedNovelId();
        !running && !novelId.isEmpty() && mainwindow::MissingPage::isRunNotice(window_.paneUrl()))
        emit book_.navigate(book_.contentsPageUrl(novelId));
    if (QAction* all = window_.command(cmd::Toolbar1::AllReNew))
        all->setVisible(!running);
    if (QAction* stop = window_.command(cmd::Toolbar1::Stop))
        stop->setVisible(running);
    window_.setRunDisplay(running);
}

void RunJoin::EnableButton()
{
    book_.EnableButton();
}

void RunJoin::ShowHtml(const QString& html)
{
    const qsizetype open = html.indexOf(QStringLiteral("<title>"), 0, Qt::CaseInsensitive);
    const qsizetype close = html.indexOf(QStringLiteral("</title>"), 0, Qt::CaseInsensitive);
    shownTitle_ = open >= 0 && close > open ? html.mid(open + 7, close - open - 7) : QString();
    // Cells still waiting belong to the page being replaced (the progress page's text already holds them).
    pendingCells_.clear();
    shownCells_.clear();
    cellRetries_ = 0;
    cellsInFlight_ = false; // an answer from the page replaced no longer counts
    ++cellFlights_;
    window_.ShowHtml(html);
}

bool RunJoin::mayBeEmptyContentsPage(const QUrl& url)
{
    return !url.isLocalFile() || url.fileName().compare(QLatin1String("List.htm"), Qt::CaseInsensitive) == 0;
}

bool RunJoin::isShowingPage(const QString& title) const
{
    const QUrl url = window_.paneUrl();
    if (title.isEmpty()) {
        if (window_.isPaneLoading())
            return false;
        // What stands in for a contents page (the notice that it is missing, why it did not come) holds nothing of
        // the novel's either, nor does the page of an empty library; nor does a contents page, which is nothing being read: the run's progress page takes
        // its place, and the novel shows its contents page again as it then stands.
        if (url.isEmpty() || url.toString() == QLatin1String("about:blank") || isContentsStandIn(url) ||
            mainwindow::MissingPage::isEmptyLibraryNotice(url) || !contentsPageShown(url).isEmpty())
            return true;
        // A page without text (a new novel's empty contents page) counts as nothing shown; a chapter being read
        // never does, whatever its text reads as while it loads. Asked before the page has answered, the download
        // list follows once it has (paneTextKnown).
        if (!mayBeEmptyContentsPage(url))
            return false;
        const frmBook::PaneText text = window_.paneText();
        emptyAsked_ = text == frmBook::PaneText::Unknown;
        return text == frmBook::PaneText::Empty;
    }
    // The page ShowHtml wrote is known by the title in its text, also before the pane has it in.
    if (window_.isPaneLoading() || (url.fileName() == QLatin1String("pane.htm") && url.isLocalFile()))
        return shownTitle_ == title;
    // Any other file is a stored page, never a page of ours; while it loads the pane still gives the title of the
    // page before it. A page standing in for a contents page is no live page either, whatever its title.
    if (url.isLocalFile() || !mainwindow::MissingPage::pageTitle(url).isEmpty() || window_.isNavigationPending())
        return false;
    return window_.Web1->title() == title;
}

void RunJoin::setElementInnerHtml(const QString& elementId, const QString& html)
{
    // Cells marked close together go to the page in one script: one layout and one frame for the batch.
    const bool first = pendingCells_.isEmpty();
    shownCells_.insert(elementId, html);
    pendingCells_.append(elementId);
    pendingCells_.append(html);
    if (first)
        window_.pacer().post(frmBook::PacedProgressCells, [this] { flushCells(); });
}

namespace {
// While a page comes in, cells are offered to it this often, for up to half a minute; then they wait for its load end.
constexpr int kCellRetryMs = 50;
constexpr int kMostCellRetries = 600;
// The cells' script is short: an answer this late was lost in a navigation.
constexpr int kCellAnswerMs = 5000;
} // namespace

void RunJoin::flushCells()
{
    // The user may have left the progress page meanwhile; its text holds the cells anyway.
    if (pendingCells_.isEmpty() || !isShowingPage(update::ProgressPage::title())) {
        pendingCells_.clear();
        return;
    }
    // One batch at a time, so a batch sent again never lands after a later one.
    if (cellsInFlight_)
        return;
    cellsInFlight_ = true;
    const quint64 flight = ++cellFlights_;
    const QStringList sent = std::exchange(pendingCells_, {});
    const QString search = window_.paneLoadSearch();
    const QJsonArray args{QJsonArray::fromStringList(sent), search};
    const QString data = QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact));
    // The script sets the cells only in the page ShowHtml asked for, once its cells are all there. Sent while that
    // page is still on its way, it runs in the page it replaces, or before the table is in; and the pane does not
    // always report the end of a load that began while the page before it was still coming in. So the script says
    // whether it set them, and the cells go again shortly until they are in.
    const QString script =
        QStringLiteral("(function(a){var d=a[0];if(location.search!=a[1]||document.readyState=='loading')return false;"
                       "for(var i=0;i<d.length;i+=2){var e=document.getElementById(d[i]);if(e)e.innerHTML=d[i+1];}"
                       "return true;})(%1);")
            .arg(data);
    // An answer lost in a navigation counts as cells not set: they go again, as for a page not yet in.
    core::PageScript::ask(
        window_.Web1->page(), script, this,
        [this, flight, sent, search](const std::optional<QVariant>& in) {
            if (flight != cellFlights_)
                return; // the page was replaced meanwhile: its text holds these cells
            cellsInFlight_ = false;
            const bool set = in && in->toBool();
            // Shown again meanwhile: that page's text took every cell marked so far.
            const bool samePage = search == window_.paneLoadSearch();
            if (set)
                cellRetries_ = 0; // the page is in: a later wait has its own half minute
            else if (samePage)
                pendingCells_ = sent + pendingCells_; // later marks of a cell come after, and win
            if (pendingCells_.isEmpty())
                return;
            // A page slower than the retries still gets its cells: the end of its load offers them (paneLoaded).
            if (set || ++cellRetries_ <= kMostCellRetries)
                QTimer::singleShot(set ? 0 : kCellRetryMs, this, [this] { flushCells(); });
        },
        kCellAnswerMs);
}

void RunJoin::yieldEvents()
{
    book_.ctx.yieldEvents();
}

// ---------------------------------------------------------------------------------------------------------------
// The chapter list

int RunJoin::rowCount() const
{
    return book_.list().count();
}
qint64 RunJoin::rowChapterId(int row) const
{
    return book_.chapterIdAt(row + 1);
}

QString RunJoin::rowTitle(int row) const
{
    return row >= 0 && row < rowCount() ? book_.list().row(row + 1).cells[0] : QString();
}

QString RunJoin::rowAddress(int row) const
{
    return row >= 0 && row < rowCount() ? book_.list().row(row + 1).cells[2] : QString();
}

bool RunJoin::isRowSelected(int row) const
{
    return book_.isRowSelected(row + 1);
}
void RunJoin::setRowSelected(int row, bool selected)
{
    book_.selectRow(row + 1, selected);
}
void RunJoin::scrollToRow(int row)
{
    emit book_.scrollToRow(row + 1);
}

void RunJoin::insertChapterRow(int row, const update::ChapterRow& data)
{
    ListRow r;
    r.key = QStringLiteral("章节") + QString::number(data.id);
    const bool read = storedAsRead(data.id);
    r.picture = read ? QStringLiteral("Read") : QStringLiteral("NotRead");
    r.bold = !read;
    r.cells = {data.title, data.time, data.address, data.volume,
               data.length ? QString::number(data.length) : QString()};
    book_.list().insertListRow(row + 1, std::move(r));
}

void RunJoin::removeRow(int row)
{
    book_.list().removeListRow(row + 1);
}

void RunJoin::setRowLength(int row, qint64 length)
{
    book_.list().setCell(row + 1, 6, length ? QString::number(length) : QString());
}

void RunJoin::setRowStored(int row, qint64 length, const QString& time)
{
    setRowLength(row, length);
    BookListModel& list = book_.list();
    list.setCell(row + 1, 3, time);
    // A waiting row becomes an unread chapter with its text (a read one stays read), or a read one where a
    // 全部标记 reached its stored text before the row showed it.
    if (list.row(row + 1).picture == QLatin1String("Wait")) {
        const bool read = storedAsRead(rowChapterId(row));
        list.setPicture(row + 1, read ? QStringLiteral("Read") : QStringLiteral("NotRead"));
        list.setBold(row + 1, !read);
    }
}

bool RunJoin::storedAsRead(qint64 id) const
{
    // Only a mark given during the run can have come between a chapter stored and its row shown.
    if (book_.allMarksGiven() == marksAtRunStart_ || id <= 0)
        return false;
    core::Recordset rs;
    return core::OpenRecordset(rs, QStringLiteral("select bIsRead from book_novelcontent where id=?"),
                               book_.ctx.DBConnection, {id}) &&
           !rs.atEnd() && rs.field(0).toString() == QLatin1String("1");
}

void RunJoin::reloadChapters()
{
    book_.CurNodeIndex = -1;
    book_.tvwBar_NodeClick(book_.tree().selected());
}

void RunJoin::refillChapters()
{
    book_.refillChapterList();
}

void RunJoin::showRow(int row)
{
    book_.clearListSelection();
    book_.selectRow(row + 1, true);
    book_.setCurrentRow(row + 1);
    emit book_.scrollToRow(row + 1);
    book_.ListView1_ItemClick();
}

void RunJoin::selectOnly(int row)
{
    book_.clearListSelection();
    book_.selectRow(row + 1, true);
    book_.setCurrentRow(row + 1);
    emit book_.scrollToRow(row + 1);
}

void RunJoin::leaveRemovedChapters(const QString& novelId, const QList<qint64>& ids)
{
    book_.forgetChapterCaption(ids); // the caption no longer names a chapter that is gone
    const QUrl url = window_.paneUrl();
    if (!url.isLocalFile())
        return;
    const QFileInfo shown(url.toLocalFile());
    bool number = false;
    const qint64 id = shown.completeBaseName().toLongLong(&number);
    if (number && shown.suffix().compare(QLatin1String("htm"), Qt::CaseInsensitive) == 0 &&
        shown.dir().dirName() == novelId && ids.contains(id))
        emit book_.navigate(book_.contentsPageUrl(novelId));
}

void RunJoin::showBlank()
{
    emit book_.navigate(QUrl(QStringLiteral("about:blank")));
}

} // namespace app
