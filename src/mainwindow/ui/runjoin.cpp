/*
 * Joins the main window's commands to the update, download and deletion objects and answers the
 * calls those objects make back into the window. The constructor builds them in dependency order
 * and passes itself in as their view of the window, so a command goes from the window into one of
 * them and its results return through the methods below. They work on the run state and program
 * context of the window's book. The chapter-list methods take rows from 0 while the book's list
 * counts from 1, so they add one on the way through. Text for page cells is collected and sent to
 * the pane in batches.
 */
#include "mainwindow/ui/runjoin.h"

#include "chapters/chapterdeleter.h"
#include "core/programcontext.h"
#include "download/downloadservice.h"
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
#include <QJsonDocument>
#include <QJsonValue>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace mainwindow {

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
    // Not owned, and null until the constructor has built the deleter. The deleter needs the
    // download service, which needs the updater, which needs this editor, so the pointer can only
    // be set afterwards.
    chapters::ChapterDeleter* deleter = nullptr;
    // The chapter-choice dialog, once the window has joined it.
    std::function<bool(QVector<update::ContentSelRecord>&, const QString&)> choose;
    bool ChooseChapters(QVector<update::ContentSelRecord>& sels, const QString& novelId) override
    {
        // Calling an empty std::function throws, so it is tested first; without a dialog the base
        // class makes the choice.
        return choose ? choose(sels, novelId) : ChooseEveryChapter::ChooseChapters(sels, novelId);
    }
};

RunJoin::RunJoin(frmBook& window) : QObject(&window), window_(window), book_(window.book())
{
    core::ProgramContext& ctx = book_.ctx;
    update::UpdateState& state = book_.state;
    // From here on each object is built from ones made above it, and the pointers are dereferenced
    // at once. Moving a line above something it uses would dereference a null pointer.
    editor_ = std::make_unique<Editor>(*this);
    updater_ = std::make_unique<update::NovelUpdater>(ctx, ctx.arrays, state, nam_, *this, *editor_);
    service_ = std::make_unique<download::DownloadService>(ctx, state, *updater_, nam_, *this, *this);
    services_ = std::make_unique<update::RunServices>(
        update::RunServices{ctx, state, *updater_, *this, *this, *service_, *editor_});
    phase_ = std::make_unique<update::NewChapterDownload>(*services_);
    // phase_ needs services_, and services_ needs the updater, so the updater cannot be given its
    // download phase when it is built. The callback closes that ring and looks phase_ up only when
    // it runs.
    updater_->setDownloadPhase([this] { phase_->run(); });
    powerOff_ = std::make_unique<update::SystemPowerOff>();
    runner_ = std::make_unique<update::UpdateRunner>(*services_, *powerOff_);
    deleter_ = std::make_unique<chapters::ChapterDeleter>(ctx, state, *this, *this, *service_);
    editor_->deleter = deleter_.get();
    // Asks the menu action at the moment of the call, so the answer follows its current state; a
    // command the window does not have counts as disabled.
    runner_->allReNewEnabled = [this] {
        QAction* a = window_.command(QStringLiteral("mnuAllReNew"));
        return a && a->isEnabled();
    };

    window_.joinCommand(QStringLiteral("mnuReNew"), [this] { runner_->mnuReNew_Click(); });
    window_.joinCommand(QStringLiteral("mnuAllReNew"), [this] { runner_->mnuAllReNew_Click(); });
    window_.joinCommand(QStringLiteral("Toolbar1.AllReNew"), [this] { runner_->mnuAllReNew_Click(); });
    window_.joinCommand(QStringLiteral("mnuStop"), [this] { runner_->mnuStop_Click(); });
    window_.joinCommand(QStringLiteral("Toolbar1.Stop"), [this] { runner_->mnuStop_Click(); });
    // One handler serves the menu, toolbar and page-menu names and the book's own callback, so
    // these routes cannot drift apart.
    auto reDownload = [this] { service_->ReDownloadSelectedChapters(); };
    window_.joinCommand(QStringLiteral("extContentReNew"), reDownload);
    window_.joinCommand(QStringLiteral("tbrWeb.ContentReNew"), reDownload);
    window_.joinCommand(QStringLiteral("tbrWeb.menu.ReNewContent"), reDownload);
    window_.joinCommand(QStringLiteral("mnuDownList"), [this] { service_->ShowDownloadList(); });
    window_.joinCommand(QStringLiteral("extTitleDel"), [this] { deleter_->extTitleDel_Click(); });
    book_.reDownloadChapters = reDownload;

    // Synchronisation, partial updates, the re-downloads that choose their chapters and the download logs.
    sync_ = std::make_unique<update::ChapterSync>(*services_, *runner_);
    sync_->deleteSelected = [this] { deleter_->extTitleDel_Click(false); };
    partial_ = std::make_unique<update::PartialUpdates>(*services_, *runner_);
    // The handlers below hold references to these two objects inside service_, not to service_
    // itself. Replacing service_ after this point would leave them dangling.
    download::ChapterReDownloader& again = service_->reDownloader();
    download::DownloadLogPages& logs = service_->logPages();
    logs.navigate = [this](const QUrl& url) { emit book_.navigate(url); };
    const std::pair<const char*, std::function<void()>> joins[] = {
        {"mnuReNewLB", [this] { runner_->mnuReNewLB_Click(); }},
        {"mnuEqual", [this] { sync_->mnuEqual_Click(); }},
        {"tbrWeb.Equal", [this] { sync_->mnuEqual_Click(); }},
        {"mnuVolumeReNew", [this] { partial_->mnuVolumeReNew_Click(); }},
        {"tbrWeb.menu.ReNewVolume", [this] { partial_->mnuVolumeReNew_Click(); }},
        {"mnuOtherInfoReNew", [this] { partial_->mnuOtherInfoReNew_Click(); }},
        {"tbrWeb.menu.ReNewOtherInfo", [this] { partial_->mnuOtherInfoReNew_Click(); }},
        {"mnuReNewEmpty", [&again] { again.mnuReNewEmpty_Click(); }},
        {"tbrWeb.menu.ReNewEmpty", [&again] { again.mnuReNewEmpty_Click(); }},
        {"mnuPic2TxtReNew", [&again] { again.mnuPic2TxtReNew_Click(); }},
        {"tbrWeb.menu.ReNewPic", [&again] { again.mnuPic2TxtReNew_Click(); }},
        {"mnuLackPicReNew", [&again] { again.mnuLackPicReNew_Click(); }},
        {"mnuDownToday", [&logs] { logs.mnuDownToday(); }},
        {"mnuDownYesterday", [&logs] { logs.mnuDownYesterday(); }},
        {"mnuDownBefDay", [&logs] { logs.mnuDownBefDay(); }},
        {"mnuDown100", [&logs] { logs.mnuDownLatest(100); }},
        {"mnuDown200", [&logs] { logs.mnuDownLatest(200); }},
        {"mnuDown500", [&logs] { logs.mnuDownLatest(500); }},
        {"mnuDown1000", [&logs] { logs.mnuDownLatest(1000); }},
        {"mnuDownWait", [&logs] { logs.mnuDownWait(); }},
        {"mnuDownError", [&logs] { logs.mnuDownError(); }},
    };
    // The names are read as Latin-1, so an entry outside that character set would not match its
    // command.
    for (const auto& [name, handler] : joins)
        window_.joinCommand(QString::fromLatin1(name), handler);
    // The batch commands of the novel list take the selected novels, in list order.
    auto selectedNovels = [this] {
        QStringList ids;
        const BookListModel& list = book_.list();
        // Chapter rows carry the key prefix "章节" and are skipped. For other rows the first two
        // characters of the key are dropped to leave the id, so a two-character prefix followed by
        // 57 gives "57". With nothing selected the list is empty and is still passed on.
        for (int p = 1; p <= list.count(); ++p)
            if (book_.isRowSelected(p) && !list.row(p).key.startsWith(QStringLiteral("章节")))
                ids << list.row(p).key.mid(2);
        return ids;
    };
    // selectedNovels is a local, so it is captured by value; it is called inside the handler so
    // that the selection is read at the click and not when the command is joined.
    window_.joinCommand(QStringLiteral("mnuVolumeBatchReNew"),
                        [this, selectedNovels] { partial_->mnuVolumeBatchReNew_Click(selectedNovels()); });
    window_.joinCommand(QStringLiteral("mnuOtherInfoBatchReNew"),
                        [this, selectedNovels] { partial_->mnuOtherInfoBatchReNew_Click(selectedNovels()); });
}

// Defined here because Editor is complete only in this file, and destroying a std::unique_ptr
// needs the complete type.
RunJoin::~RunJoin() = default;

void RunJoin::setChapterChoice(std::function<bool(QVector<update::ContentSelRecord>&, const QString&)> choose)
{
    // Takes effect from the next choice; passing an empty function goes back to the base class's
    // choice.
    editor_->choose = std::move(choose);
}

QString RunJoin::downloadingNovelId() const
{
    // Returns what the run state holds at the moment; whether a run is under way is not checked
    // here.
    return services_->state.CurNovel.NovelID;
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

void RunJoin::setNodeImage(const QString& key, const QString& image)
{
    book_.tree().setPicture(book_.tree().indexOfKey(key), image);
}

void RunJoin::SetTypeNodeBusyIcon(bool done)
{
    NavTreeModel& tree = book_.tree();
    const int selected = tree.selected();
    // The index has to be tested before node() is asked for the parent, and the parent's index
    // again before its key is read. A selected node whose parent is not a "组别" node changes no
    // icon.
    if (!tree.isValidIndex(selected))
        return;
    const int parent = tree.node(selected).parent;
    if (tree.isValidIndex(parent) && tree.node(parent).key.startsWith(QStringLiteral("组别")))
        tree.setPicture(parent, done ? QStringLiteral("folder") : QStringLiteral("ReNew"));
}

void RunJoin::SetChangeTreeViewText(const QString& novelId)
{
    // The node's key is "栏目" followed by the id, so novel 12 is looked up as "栏目12".
    book_.SetChangeTreeViewText(book_.tree().indexOfKey(QStringLiteral("栏目") + novelId));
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
        // The search does not stop at the first match, so every row with this address gets the
        // volume. setCell's column is two more than the index into cells: the volume is cells[3]
        // and column 5.
        if (list.row(p).cells[2] == address)
            list.setCell(p, 5, volume);
    }
}

void RunJoin::showRunning(bool running)
{
    // The start and stop buttons swap places, so one is visible at a time. Either may be absent
    // from the window, and the run display is still updated.
    if (QAction* all = window_.command(QStringLiteral("Toolbar1.AllReNew")))
        all->setVisible(!running);
    if (QAction* stop = window_.command(QStringLiteral("Toolbar1.Stop")))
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
    // The 7 is the length of "<title>". With "<title>目录</title>" at the start, open is 0 and close
    // is 9, so two characters from position 7 give "目录". A page without a plain title tag leaves
    // the title empty.
    shownTitle_ = open >= 0 && close > open ? html.mid(open + 7, close - open - 7) : QString();
    // Cells still waiting belong to the page being replaced (the progress page's text already holds them).
    pendingCells_.clear();
    window_.ShowHtml(html);
}

bool RunJoin::isShowingPage(const QString& title) const
{
    // An empty title asks whether the pane is blank. For the pane's own file the comparison uses
    // the title as written in the HTML, so entities in it are not decoded; for other pages the
    // browser's reported title counts.
    const QUrl url = window_.Web1->url();
    if (title.isEmpty())
        return url.isEmpty() || url.toString() == QLatin1String("about:blank");
    // The page ShowHtml wrote is known by the title in its text, also before the pane has reported it.
    if (url.fileName() == QLatin1String("pane.htm") && url.isLocalFile())
        return shownTitle_ == title;
    return window_.Web1->title() == title;
}

void RunJoin::setElementInnerHtml(const QString& elementId, const QString& html)
{
    // Cells marked close together go to the page in one script: one layout and one frame for the batch.
    const bool first = pendingCells_.isEmpty();
    // Ids and texts alternate in one flat list, so both must be appended together. If an id comes
    // twice, the script applies the later text last.
    pendingCells_.append(elementId);
    pendingCells_.append(html);
    // Only the call that finds the list empty posts a flush; later ones ride along with it. That
    // is why the emptiness is noted before appending.
    if (first)
        window_.pacer().post(frmBook::PacedProgressCells, [this] { flushCells(); });
}

void RunJoin::flushCells()
{
    // The user may have left the progress page meanwhile; its text holds the cells anyway.
    if (pendingCells_.isEmpty() || !isShowingPage(update::ProgressPage::title())) {
        pendingCells_.clear();
        return;
    }
    // A JSON array is also a valid JavaScript literal, so quotes and line breaks in the cell text
    // arrive escaped and cannot end the script early.
    const QString data = QString::fromUtf8(QJsonDocument::fromVariant(QVariant(pendingCells_)).toJson(QJsonDocument::Compact));
    pendingCells_.clear();
    // The loop steps by two: d[i] is the id and d[i+1] its HTML. An id the page does not have is
    // passed over.
    window_.Web1->page()->runJavaScript(
        QStringLiteral("(function(d){for(var i=0;i<d.length;i+=2){var e=document.getElementById(d[i]);"
                       "if(e)e.innerHTML=d[i+1];}})(%1);")
            .arg(data));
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
    // A row outside 0 to rowCount() - 1 gives an empty string here and in rowAddress, whereas the
    // neighbouring methods pass the shifted row straight on.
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
    // Chapter 57 gets the key "章节57"; this prefix is what lets the batch commands tell chapters
    // from novels.
    r.key = QStringLiteral("章节") + QString::number(data.id);
    r.picture = QStringLiteral("NotRead");
    r.bold = true;
    // The order is relied on elsewhere: rowTitle reads cell 0 and rowAddress cell 2, while the
    // volume and length are later rewritten as columns 5 and 6. A length of 0 is shown as blank.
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
    // Column 6 is cells[4], the length; 0 is written as blank, as it is for a new row.
    book_.list().setCell(row + 1, 6, length ? QString::number(length) : QString());
}

void RunJoin::reloadChapters()
{
    // Forgetting the current node first is what sets this apart from RefreshSelectedNode, which
    // replays the click with CurNodeIndex as it stands.
    book_.CurNodeIndex = -1;
    book_.tvwBar_NodeClick(book_.tree().selected());
}

void RunJoin::showRow(int row)
{
    // The click handler at the end takes no row, so the old selection must be gone and the new row
    // selected and current before it is called.
    book_.clearListSelection();
    book_.selectRow(row + 1, true);
    book_.setCurrentRow(row + 1);
    emit book_.scrollToRow(row + 1);
    book_.ListView1_ItemClick();
}

void RunJoin::showBlank()
{
    // isShowingPage recognises this address when asked with an empty title.
    emit book_.navigate(QUrl(QStringLiteral("about:blank")));
}

} // namespace mainwindow
