// The program's assembly: the engines and their joins around the main window, made once, each declaring its commands
// in the window's command set. The program and the window tests build the window through here.
#include "mainwindow/ui/frmbook.h"

#include "chapters/ui/chapterjoin.h"
#include "core/programcontext.h"
#include "core/widgets/trayicon.h"
#include "ebooks/join/ebooksjoin.h"
#include "ebooks/ui/frmchmset.h"
#include "ebooks/ui/frmhelp.h"
#include "editor/ui/editorjoin.h"
#include "library/join/bookwindowview.h"
#include "library/join/libraryjoin.h"
#include "library/ui/frmneeddelurl.h"
#include "library/ui/libraryui.h"
#include "mainwindow/notbuiltcommands.h"
#include "mainwindow/ui/bookchrome.h"
#include "mainwindow/ui/panepage.h"
#include "mainwindow/ui/runjoin.h"
#include "reading/chapterview.h"
#include "reading/ui/readingjoin.h"
#include "sites/join/sitesjoin.h"
#include "tools/join/toolsjoin.h"
#include "update/updaterunner.h"
#include "writer/ui/frmwriter.h"

#include <QHeaderView>
#include <QTreeView>
#include <QWebEngineView>

namespace mainwindow {

namespace {
constexpr int kTwipsPerPixel = 15;
}

void frmBook::assemble(CommandSet& set)
{
    // The update and download runs, the chapter deletion and the download logs.
    set.setOwner(QStringLiteral("runs"));
    runs_ = new RunJoin(*this, set);

    // The library's commands over the tree and the list: novels, categories, moves, the library search.
    set.setOwner(QStringLiteral("library"));
    auto* library = new library::LibraryJoin(ctx_, book_, this, tvwBar, ListView1, set, [this](const QString& name) {
        if (QAction* a = command(name); a && a->isEnabled())
            a->trigger();
    });
    library_ = library;
    library->view().downloadingNovel = [this] { return runs_->downloadingNovelId(); };
    library->view().updateList = [this](const QStringList& ids) { runs_->runner().UpdateNovelList(ids, 0); };

    // The reading commands: bookmarks, full text, conversions, reading style, full screen and the pane's commands.
    set.setOwner(QStringLiteral("reading"));
    reading::ReadingJoin::Hooks hooks;
    hooks.setFullScreenLayout = [this](bool full) { SetFullScreenLayout(full); };
    hooks.isFullScreenLayout = [this] { return isFullScreenLayout(); };
    hooks.makePage = [this](QObject* parent, std::function<bool(const QUrl&)> navigate,
                            std::function<void(int, int, bool)> keys) -> QWebEnginePage* {
        auto* page = new PanePage(parent);
        page->setDataFolder(ctx_.ProgramFolder);
        page->beforeNavigate = std::move(navigate);
        connect(page->keys(), &PaneKeys::pressed, page, std::move(keys));
        return page;
    };
    new reading::ReadingJoin(ctx_, book_, Web1, this, std::move(hooks), set);

    // The chapter list's editing commands and their dialogs; the chapter choice before a download.
    set.setOwner(QStringLiteral("chapters"));
    auto* chapterJoin = new chapters::ChapterJoin(ctx_, book_, this, set);
    chapterJoin->refreshPane = [this] { Web1->reload(); };
    chapterJoin->takeColumnWidths = [this] {
        for (int i = 1; i < int(book_.list().columns().size()); ++i)
            book_.list().setColumnWidth(i, ListView1->columnWidth(i) * kTwipsPerPixel);
    };
    chapterJoin->editSkipList = [this, library] {
        QList<std::pair<QString, QString>> restored;
        library::frmNeedDelUrl dialog(ctx_, library->commands(), this);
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
    side.openPage = [this](const QString& path) { emit book_.navigate(QUrl::fromLocalFile(path)); };
    side.showCurrentChapter = [this] { reading::ChapterView::ViewNovelContent(book_, 0, QString()); };
    side.reloadPane = [this] { Web1->reload(); };
    side.showHelp = [this](QWidget* owner, const QString& topic) { ebooks::frmHelp::ShowHelp(ctx_, owner, topic); };
    new editor::EditorJoin(ctx_, book_, this, side, &set);

    // The writing workspace, modal over the window, for the selected novel; the novel's view is shown anew after it.
    set.setOwner(QStringLiteral("writer"));
    set.add(QStringLiteral("mnuWriter"), QStringLiteral("小说写作助手"), [this] {
           book_.commands().setEnabled(QStringLiteral("mnuWriter"), false);
           if (writer::frmWriter::openFor(ctx_, book_.tree().selectedKey(), this)) {
               book_.CurNodeIndex = -1;
               book_.tvwBar_NodeClick(book_.tree().selected());
           }
           book_.commands().setEnabled(QStringLiteral("mnuWriter"), true);
       }).in(QStringLiteral("mnuNovel"));

    // The toolbars' dispatch, the launchers, the hand-off, the boss key and the tray's 打开.
    set.setOwner(QStringLiteral("chrome"));
    chrome_ = new BookChrome(*this, *webToolbar_, set);

    // Options, database maintenance, the environment check and the music player.
    set.setOwner(QStringLiteral("tools"));
    tools::WindowHooks toolsHooks;
    toolsHooks.addTrayIcon = [this] {
        if (!tray_)
            tray_ = new core::widgets::TrayIcon(this);
        tray_->AddTrayIcon(this, menus_.value(QStringLiteral("mnuTray")));
        tray_->SetTrayTip(ctx_.ProductName);
    };
    toolsHooks.removeTrayIcon = [this] {
        if (tray_)
            tray_->RemoveTrayIcon();
    };
    toolsHooks.showFilter = [library] { library->ui().showFilters(); };
    toolsHooks.showChmSet = [this] {
        ebooks::frmChmSet dialog(ctx_, this);
        dialog.exec();
    };
    auto* toolsJoin = new tools::ToolsJoin(ctx_, book_, this, std::move(toolsHooks), set);
    chrome_->launchers().showDBMaintain = [toolsJoin] { return toolsJoin->showDBMaintain(); };
    set.add(QStringLiteral("mnuBackUp"), QStringLiteral("备份/还原"), [this] { chrome_->launchers().mnuBackUp_Click(); })
        .in(QStringLiteral("mnuNovel"));

    // The site rules and the novel search: their commands and the add-novel dialog's search tool.
    set.setOwner(QStringLiteral("sites"));
    new sites::SitesJoin(ctx_, *library, this, set);

    // The bookcase and the e-books (compiled, collection, text), the volume pages and the contents page.
    set.setOwner(QStringLiteral("ebooks"));
    new ebooks::EbooksJoin(ctx_, book_, this, set);

    // What is not built yet: shown, greyed.
    set.setOwner(QStringLiteral("not built"));
    declareNotBuiltCommands(set);
}

} // namespace mainwindow
