#include "app/assembly.h"

#include "app/instanceguard.h"
#include "app/runjoin.h"
#include "app/startup.h"
#include "chapters/join/chapterjoin.h"
#include "core/commands/chromenames.h"
#include "core/commands/commandset.h"
#include "core/commands/windownames.h"
#include "core/library/novelqueries.h"
#include "core/storage/novelrecord.h"
#include "core/programcontext.h"
#include "download/chapterpagewriter.h"
#include "download/novelpagewriter.h"
#include "core/tasks/task.h"
#include "core/widgets/trayicon.h"
#include "download/downloadservice.h"
#include "ebooks/join/ebooksjoin.h"
#include "ebooks/ui/frmchmset.h"
#include "ebooks/ui/frmhelp.h"
#include "editor/join/editorjoin.h"
#include "library/join/bookwindowview.h"
#include "library/join/libraryjoin.h"
#include "library/librarycommands.h"
#include "library/ui/frmneeddelurl.h"
#include "library/ui/libraryui.h"
#include "mainwindow/notbuiltcommands.h"
#include "mainwindow/ui/bookchrome.h"
#include "mainwindow/ui/frmbook.h"
#include "mainwindow/ui/panepage.h"
#include "reading/chapterview.h"
#include "reading/join/readingjoin.h"
#include "sites/join/sitesjoin.h"
#include "tools/join/toolsjoin.h"
#include "update/updaterunner.h"
#include "writer/join/writerjoin.h"

#include <QApplication>
#include <QHeaderView>
#include <QTimer>
#include <QTreeView>
#include <QWebEngineView>

namespace app {

namespace cmd = core::cmd;

using mainwindow::frmBook;

namespace {
constexpr int kTwipsPerPixel = 15;
}

Assembly::Assembly(frmBook& window) : QObject(&window), window_(window) {}

void Assembly::assemble(frmBook& window, core::CommandSet& set)
{
    (new Assembly(window))->build(set);
}

Assembly& Assembly::of(const frmBook& window)
{
    return *window.findChild<Assembly*>(QString(), Qt::FindDirectChildrenOnly);
}

void Assembly::listen(InstanceGuard& guard)
{
    connect(&guard, &InstanceGuard::handedOff, &handOff_, &HandOff::setText);
    // A later start on the same data folder brings this window to the front, so the user sees it already runs.
    connect(&guard, &InstanceGuard::anotherStarted, this, [this] { window_.chrome()->mnuViewTray_Click(); });
}

void Assembly::bringContentsPagesUp(const QStringList& NovelIDs)
{
    if (NovelIDs.isEmpty())
        return;
    core::ProgramContext& ctx = window_.ctx_;
    core::NovelRecord rec;
    if (core::LoadNovelRecord(ctx, NovelIDs.first(), rec)) {
        download::ChapterPageWriter pages(ctx);
        download::NovelPageWriter writer(ctx, pages);
        // Said with its cause; the record keeps the novel behind, so the next start tries again.
        if (!writer.WriteListPage(rec))
            ctx.message(QStringLiteral("无法更新《%1》的目录页（%2），新下载的章节未列入其中。请在章节列表的右键菜单中"
                                       "选择“重新生成目录页”。")
                            .arg(rec.NovelName, writer.error()),
                        core::MessageIcon::Exclamation);
    }
    if (NovelIDs.size() > 1)
        QTimer::singleShot(0, this, [this, rest = NovelIDs.mid(1)] { bringContentsPagesUp(rest); });
}

void Assembly::build(core::CommandSet& set)
{
    frmBook& w = window_;
    core::ProgramContext& ctx = w.ctx_;
    mainwindow::BookWindow& book = w.book_;

    // The library's own start-up step, within the window's load sequence.
    w.loadLibrary = [&ctx, &book] { Startup::loadLibrary(ctx, book); };

    // The update and download runs, the chapter deletion and the download logs.
    set.setOwner(QStringLiteral("runs"));
    runs_ = new RunJoin(w, set);
    // Runs are tasks: their waits give the window thread back to its event loop.
    w.autoRenewTick = [this] { core::startTask([this] { runs_->runner().tmrAutoRenew_Timer(); }); };
    w.showDownList = [this](const QString& html) { runs_->ShowHtml(html); };

    // The library's commands over the tree and the list: novels, categories, moves, the library search.
    set.setOwner(QStringLiteral("library"));
    auto* library = new library::LibraryJoin(ctx, book, &w, w.tvwBar, w.ListView1, set, [&w](core::CommandName name) {
        if (QAction* a = w.command(name); a && a->isEnabled())
            a->trigger();
    });
    library->view().novelsAtWork = [this] { return runs_->novelsUnderWay(); };
    library->view().updateList = [this](const QStringList& ids) {
        core::startTask([this, ids] { runs_->runner().UpdateNovelList(ids, 0); });
    };

    // The reading commands: bookmarks, full text, conversions, reading style, full screen and the pane's commands.
    set.setOwner(QStringLiteral("reading"));
    reading::ReadingJoin::Hooks hooks;
    hooks.setFullScreenLayout = [&w](bool full) { w.SetFullScreenLayout(full); };
    hooks.isFullScreenLayout = [&w] { return w.isFullScreenLayout(); };
    hooks.makePage = [&ctx](QObject* parent, std::function<bool(const QUrl&)> navigate,
                            std::function<void(int, int, bool)> keys) -> QWebEnginePage* {
        auto* page = new mainwindow::PanePage(parent);
        page->setDataFolder(ctx.ProgramFolder);
        page->beforeNavigate = [navigate = std::move(navigate)](const QUrl& url, QWebEnginePage::NavigationType type) {
            return mainwindow::PanePage::pageAsked(type) && navigate(url);
        };
        connect(page->keys(), &mainwindow::PaneKeys::pressed, page, std::move(keys));
        return page;
    };
    new reading::ReadingJoin(ctx, book, w.Web1, &w, std::move(hooks), set);

    // The chapter list's editing commands and their dialogs; the chapter choice before a download.
    set.setOwner(QStringLiteral("chapters"));
    auto* chapterJoin = new chapters::ChapterJoin(ctx, book, &w, set);
    chapterJoin->refreshPane = [&w] { w.Web1->reload(); };
    chapterJoin->showRunning = [this](bool running) { runs_->showRunning(running); };
    chapterJoin->takeColumnWidths = [&w, &book] {
        for (int i = 1; i < int(book.list().columns().size()); ++i)
            book.list().setColumnWidth(i, w.ListView1->columnWidth(i) * kTwipsPerPixel);
    };
    chapterJoin->editSkipList = [&w, &ctx, library] {
        QList<std::pair<QString, QString>> restored;
        library::frmNeedDelUrl dialog(ctx, library->commands(), &w);
        if (dialog.exec() == QDialog::Accepted)
            for (const library::SkipEntry& entry : dialog.uncheckedEntries())
                restored.append({entry.title, entry.address});
        return restored;
    };
    runs_->setChapterChoice([chapterJoin](QVector<update::ContentSelRecord>& sels, const QString& novelId) {
        return chapterJoin->ChooseChapters(sels, novelId);
    });

    // The chapter find-and-replace tool.
    set.setOwner(QStringLiteral("editor"));
    editor::EditorJoin::Window side;
    side.openPage = [&book](const QString& path) { emit book.navigate(QUrl::fromLocalFile(path)); };
    side.showCurrentChapter = [&book] { reading::ChapterView::ViewNovelContent(book, 0, QString()); };
    side.reloadPane = [&w] { w.Web1->reload(); };
    side.showHelp = [&ctx](QWidget* owner, const QString& topic) { ebooks::frmHelp::ShowHelp(ctx, owner, topic); };
    new editor::EditorJoin(ctx, book, &w, side, &set);

    // The writing workspace, modal over the window, for the selected novel.
    set.setOwner(QStringLiteral("writer"));
    new writer::WriterJoin(ctx, book, &w, set);

    // The toolbars' dispatch, the launchers, the boss key and the tray's 打开.
    set.setOwner(QStringLiteral("chrome"));
    w.chrome_ = new mainwindow::BookChrome(w, *w.webToolbar_, set);
    mainwindow::BookChrome* chrome = w.chrome_;
    chrome->viewRecentDown = [this] { runs_->service().logPages().mnuDownLatest(100); };
    // Both download paths store chapters, one by one and in the parallel queue; either shows the new-chapter popup.
    runs_->service().contentStore().showNewChapterMessage = [chrome] { chrome->showNewChapterMessage(); };

    // The hand-off from a later start: New with the handed-in address, through the library's commands.
    set.setOwner(QStringLiteral("hand-off"));
    set.hook(QStringLiteral("HandOff.novelDialogOpen"), handOff_.novelDialogOpen);
    set.hook(QStringLiteral("HandOff.dropping"), handOff_.dropping);
    set.hook(QStringLiteral("HandOff.mnuViewTray"), handOff_.mnuViewTray);
    set.hook(QStringLiteral("HandOff.mnuNew"), handOff_.mnuNew);
    handOff_.novelDialogOpen = [library] { return library->commands().novelDialogOpen(); };
    handOff_.dropping = [&book] { return book.bIsLoading || book.bIsMakeBook; };
    handOff_.mnuViewTray = [chrome] { chrome->mnuViewTray_Click(); };
    // The library's New takes the address itself; the user's clipboard is left alone.
    handOff_.mnuNew = [library](const QString& address) { library->commands().handOff(address); };
    set.hook(QStringLiteral("BookWindow.addNovelAt"), book.addNovelAt);
    book.addNovelAt = handOff_.mnuNew;

    // Options, database maintenance, the environment check and the music player.
    set.setOwner(QStringLiteral("tools"));
    tools::WindowHooks toolsHooks;
    toolsHooks.addTrayIcon = [&w, &ctx] {
        if (!w.tray_)
            w.tray_ = new core::widgets::TrayIcon(&w);
        w.tray_->AddTrayIcon(&w, w.menu(cmd::mnuTray));
        w.tray_->SetTrayTip(ctx.ProductName);
    };
    toolsHooks.removeTrayIcon = [&w] {
        if (w.tray_)
            w.tray_->RemoveTrayIcon();
    };
    toolsHooks.showFilter = [library] { library->ui().showFilters(); };
    toolsHooks.showChmSet = [&w, &ctx] {
        ebooks::frmChmSet dialog(ctx, &w);
        dialog.exec();
    };
    auto* toolsJoin = new tools::ToolsJoin(ctx, book, &w, std::move(toolsHooks), set);
    chrome->launchers().showDBMaintain = [toolsJoin] { return toolsJoin->showDBMaintain(); };
    set.add(cmd::mnuBackUp, QStringLiteral("备份/还原"), [chrome] { chrome->launchers().mnuBackUp_Click(); })
        .in(cmd::mnuNovel);

    // The site rules and the novel search: their commands and the add-novel dialog's search tool.
    set.setOwner(QStringLiteral("sites"));
    new sites::SitesJoin(ctx, *library, &w, set);

    // The bookcase and the e-books (compiled, collection, text), the volume pages and the contents page.
    set.setOwner(QStringLiteral("ebooks"));
    new ebooks::EbooksJoin(ctx, book, &w, set);

    // What is not built yet: shown, greyed.
    set.setOwner(QStringLiteral("not built"));
    mainwindow::declareNotBuiltCommands(set);
}

} // namespace app
