#include "mainwindow/ui/frmbook.h"

#include "mainwindow/bosskey.h"

#include "core/fileroutines.h"
#include "core/platform/registry.h"
#include "core/programcontext.h"
#include "core/widgets/splitdrag.h"
#include "core/widgets/trayicon.h"
#include "mainwindow/chrome/browsertoolbar.h"
#include "mainwindow/startup.h"
#include "mainwindow/ui/bookchrome.h"
#include "mainwindow/ui/panepage.h"
#include "mainwindow/ui/picturedelegate.h"
#include "mainwindow/ui/pictures.h"
#include "mainwindow/ui/runjoin.h"
#ifdef PELVORA_HAVE_CHAPTERS_JOIN
#include "chapters/ui/chapterjoin.h"
#ifdef PELVORA_HAVE_LIBRARY_JOIN
#include "library/ui/frmneeddelurl.h"
#endif
#endif
#if defined(PELVORA_HAVE_LIBRARY_JOIN) && defined(PELVORA_HAVE_SITES_JOIN)
#include "sites/join/sitesjoin.h"
#endif
#ifdef PELVORA_HAVE_EBOOKS_JOIN
#include "ebooks/join/ebooksjoin.h"
#include "ebooks/ui/frmchmset.h"
#endif
#include "reading/chapterpaging.h"
#include "reading/chapterview.h"
#ifdef PELVORA_HAVE_LIBRARY_JOIN
#include "library/join/bookwindowview.h"
#include "library/join/libraryjoin.h"
#endif
#ifdef PELVORA_HAVE_READING_JOIN
#include "reading/ui/readingjoin.h"
#endif
#include "update/updaterunner.h"
#ifdef PELVORA_HAVE_WRITER_JOIN
#include "writer/ui/frmwriter.h"
#endif
#ifdef PELVORA_HAVE_EDITOR_JOIN
#include "editor/ui/editorjoin.h"
#endif
#ifdef PELVORA_HAVE_TOOLS_JOIN
#include "tools/join/toolsjoin.h"
#ifdef PELVORA_HAVE_LIBRARY_JOIN
#include "library/ui/libraryui.h"
#endif
#endif

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QWebEngineHistory>
#include <QWebEngineView>

namespace mainwindow {

namespace {
constexpr int kTwipsPerPixel = 15;
constexpr int kSplitterWidth = 4;
constexpr int kDesignTreeWidth = 230;
constexpr int kDesignListHeight = 220;

} // namespace

frmBook::frmBook(core::ProgramContext& ctx, core::Registry& registry, QWidget* parent)
    : QMainWindow(parent), ctx_(ctx), registry_(registry), book_(ctx)
{
    setWindowTitle(book_.productCaption());
    resize(1200, 800);
    reading::ChapterView::attach(book_);
    book_.fullScreenLayout = [this] { return isFullScreenLayout(); };
    book_.splitterTwips = [this] {
        return std::pair<int, int>(picSplitter->x() * kTwipsPerPixel, picVSplit->y() * kTwipsPerPixel);
    };

    buildPanes();
    buildMenus();
    buildToolbars();
    buildStatusBar();

    connect(&book_.commands(), &CommandTable::changed, this, &frmBook::syncCommand);
    connect(&book_, &BookWindow::captionChanged, this, &QWidget::setWindowTitle);
    connect(&book_, &BookWindow::statusTextChanged, this, [this](int panel, const QString&) {
        pacer_.post(PacedStatus + panel, [this, panel] { panels[panel - 1]->setText(book_.statusText(panel)); });
    });
    connect(&book_.list(), &BookListModel::changesPending, this,
            [this] { pacer_.post(PacedList, [this] { book_.list().flushChanges(); }); });
    // The pane is navigated after the handler that asked for it has returned (it may run inside a navigation).
    connect(
        &book_, &BookWindow::navigate, this, [this](const QUrl& url) { Web1->load(url); }, Qt::QueuedConnection);
    connect(&book_, &BookWindow::scrollToRow, this,
            [this](int position) { ListView1->scrollTo(book_.list().index(position - 1, 0)); });
    connect(&book_, &BookWindow::closeRequested, this, &QWidget::close);
    connect(&book_, &BookWindow::unloading, this, [this] {
        if (ctx_.settings.bIsNotify == QLatin1String("1") && tray_)
            tray_->RemoveTrayIcon();
    });
    connect(&book_.list(), &BookListModel::columnsReset, this, &frmBook::applyListColumns);
    runs_ = new RunJoin(*this);
#ifdef PELVORA_HAVE_LIBRARY_JOIN
    // The library's commands over the tree and the list: novels, categories, moves, the library search.
    library_ = new library::LibraryJoin(
        ctx_, book_, this, tvwBar, ListView1,
        [this](const QString& name, std::function<void()> handler) { joinCommand(name, std::move(handler)); },
        [this](const QString& name) {
            if (QAction* a = command(name); a && a->isEnabled())
                a->trigger();
        });
    {
        auto* join = static_cast<library::LibraryJoin*>(library_);
        join->view().downloadingNovel = [this] { return runs_->downloadingNovelId(); };
        join->view().updateList = [this](const QStringList& ids) { runs_->runner().UpdateNovelList(ids, 0); };
    }
#endif
#ifdef PELVORA_HAVE_READING_JOIN
    // The reading commands: bookmarks, full text, conversions, reading style, full screen and the pane's commands.
    reading::ReadingJoin::Hooks hooks;
    hooks.addMenu = [this](const QString& parent, const QString& name, const QString& caption) {
        addMenu(menus_.value(parent), name, caption);
    };
    hooks.addCommand = [this](const QString& menu, const QString& name, const QString& caption) {
        addCommand(menus_.value(menu), name, caption);
    };
    hooks.join = [this](const QString& name, std::function<void()> handler) { joinCommand(name, std::move(handler)); };
    hooks.command = [this](const QString& name) { return command(name); };
    hooks.setFullScreenLayout = [this](bool full) { SetFullScreenLayout(full); };
    hooks.isFullScreenLayout = [this] { return isFullScreenLayout(); };
    hooks.webToolbar = tbrWeb;
    hooks.makePage = [](QObject* parent, std::function<bool(const QUrl&)> navigate,
                        std::function<void(int, int, bool)> keys) -> QWebEnginePage* {
        auto* page = new PanePage(parent);
        page->beforeNavigate = std::move(navigate);
        connect(page->keys(), &PaneKeys::pressed, page, std::move(keys));
        return page;
    };
    new reading::ReadingJoin(ctx_, book_, Web1, this, std::move(hooks));
#endif
#ifdef PELVORA_HAVE_CHAPTERS_JOIN
    // The chapter list's editing commands and their dialogs; the chapter choice before a download.
    {
        chapters::ChapterJoin::Window side;
        side.addMenu = [this](const QString& parent, const QString& name, const QString& caption) {
            addMenu(menus_.value(parent), name, caption);
        };
        side.addCommand = [this](const QString& menu, const QString& name, const QString& caption) {
            addCommand(menus_.value(menu), name, caption);
        };
        side.join = [this](const QString& name, std::function<void()> handler) {
            joinCommand(name, std::move(handler));
        };
        side.action = [this](const QString& name) { return command(name); };
        auto* chapterJoin = new chapters::ChapterJoin(ctx_, book_, this, side);
        chapterJoin->refreshPane = [this] { Web1->reload(); };
        chapterJoin->takeColumnWidths = [this] {
            for (int i = 1; i < int(book_.list().columns().size()); ++i)
                book_.list().setColumnWidth(i, ListView1->columnWidth(i) * kTwipsPerPixel);
        };
#ifdef PELVORA_HAVE_LIBRARY_JOIN
        chapterJoin->editSkipList = [this] {
            QList<std::pair<QString, QString>> restored;
            library::frmNeedDelUrl dialog(ctx_, static_cast<library::LibraryJoin*>(library_)->commands(), this);
            if (dialog.exec() == QDialog::Accepted)
                for (const library::SkipEntry& entry : dialog.uncheckedEntries())
                    restored.append({entry.title, entry.address});
            return restored;
        };
#endif
        runs_->setChapterChoice([chapterJoin](QVector<update::ContentSelRecord>& sels, const QString& novelId) {
            return chapterJoin->ChooseChapters(sels, novelId);
        });
    }
#endif
#ifdef PELVORA_HAVE_EDITOR_JOIN
    // The chapter find-and-replace tool.
    {
        editor::EditorJoin::Window side;
        side.addMenu = [this](const QString& parent, const QString& name, const QString& caption) {
            addMenu(menus_.value(parent), name, caption);
        };
        side.addCommand = [this](const QString& menu, const QString& name, const QString& caption) {
            addCommand(menus_.value(menu), name, caption);
        };
        side.join = [this](const QString& name, std::function<void()> handler) {
            joinCommand(name, std::move(handler));
        };
        side.openPage = [this](const QString& path) { emit book_.navigate(QUrl::fromLocalFile(path)); };
        side.showCurrentChapter = [this] { reading::ChapterView::ViewNovelContent(book_, 0, QString()); };
        side.reloadPane = [this] { Web1->reload(); };
        new editor::EditorJoin(ctx_, book_, this, side);
    }
#endif
#ifdef PELVORA_HAVE_WRITER_JOIN
    // The writing workspace, modal over the window, for the selected novel; the novel's view is shown anew after it.
    if (!command(QStringLiteral("mnuWriter")))
        addCommand(menus_.value(QStringLiteral("mnuNovel")), QStringLiteral("mnuWriter"),
                   QStringLiteral("小说写作助手"));
    joinCommand(QStringLiteral("mnuWriter"), [this] {
        book_.commands().setEnabled(QStringLiteral("mnuWriter"), false);
        if (writer::frmWriter::openFor(ctx_, book_.tree().selectedKey(), this)) {
            book_.CurNodeIndex = -1;
            book_.tvwBar_NodeClick(book_.tree().selected());
        }
        book_.commands().setEnabled(QStringLiteral("mnuWriter"), true);
    });
#endif
    chrome_ = new BookChrome(*this, *webToolbar_);
#ifdef PELVORA_HAVE_TOOLS_JOIN
    // Options, database maintenance, the environment check and the music player.
    tools::WindowHooks toolsHooks;
    toolsHooks.joinCommand = [this](const QString& name, std::function<void()> handler) {
        joinCommand(name, std::move(handler));
    };
    toolsHooks.command = [this](const QString& name) { return command(name); };
    toolsHooks.menu = [this](const QString& name) { return menu(name); };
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
#ifdef PELVORA_HAVE_LIBRARY_JOIN
    toolsHooks.showFilter = [this] { static_cast<library::LibraryJoin*>(library_)->ui().showFilters(); };
#endif
#ifdef PELVORA_HAVE_EBOOKS_JOIN
    toolsHooks.showChmSet = [this] {
        ebooks::frmChmSet dialog(ctx_, this);
        dialog.exec();
    };
#endif
    auto* toolsJoin = new tools::ToolsJoin(ctx_, book_, this, std::move(toolsHooks));
    chrome_->launchers().showDBMaintain = [toolsJoin] { toolsJoin->showDBMaintain(); };
    joinCommand(QStringLiteral("mnuBackUp"), [this] { chrome_->launchers().mnuBackUp_Click(); });
#endif
#if defined(PELVORA_HAVE_LIBRARY_JOIN) && defined(PELVORA_HAVE_SITES_JOIN)
    // The site rules and the novel search: their commands and the add-novel dialog's search tool.
    new sites::SitesJoin(
        ctx_, *static_cast<library::LibraryJoin*>(library_), this,
        [this](const QString& name, std::function<void()> handler) { joinCommand(name, std::move(handler)); });
#endif
#ifdef PELVORA_HAVE_EBOOKS_JOIN
    // The bookcase and the e-books (compiled, collection, text), the volume pages and the contents page.
    new ebooks::EbooksJoin(
        ctx_, book_, this,
        [this](const QString& name, std::function<void()> handler) { joinCommand(name, std::move(handler)); },
        [this](const QString& menu, const QString& name, const QString& caption) {
            addCommand(menus_.value(menu), name, caption);
        });
    // The "更多制作" submenu opens once the exports in it exist.
    book_.commands().setBuilt(QStringLiteral("mnuBookMore"), true);
#endif
    for (const QString& name : actions_.keys())
        syncCommand(name);
}

frmBook::~frmBook() = default;

// ---------------------------------------------------------------------------------------------------------------
// Building the window

QMenu* frmBook::addMenu(QMenu* parent, const QString& name, const QString& caption)
{
    QMenu* m = parent ? parent->addMenu(caption) : menuBar()->addMenu(caption);
    m->setObjectName(name);
    menus_.insert(name, m);
    return m;
}

QAction* frmBook::addCommand(QMenu* menu, const QString& name, const QString& caption, std::function<void()> handler,
                             bool checkable)
{
    QAction* a = menu ? menu->addAction(caption) : new QAction(caption, this);
    a->setObjectName(name);
    a->setCheckable(checkable);
    actions_.insert(name, a);
    if (handler)
        joinCommand(name, std::move(handler));
    return a;
}

void frmBook::joinCommand(const QString& name, std::function<void()> handler)
{
    QAction* a = actions_.value(name);
    if (!a)
        return;
    // One handler per command: a later join takes the command over.
    disconnect(joined_.take(name));
    joined_.insert(name, connect(a, &QAction::triggered, this, [handler] { handler(); }));
    book_.commands().setBuilt(name, true);
    syncCommand(name);
}

void frmBook::syncCommand(const QString& name)
{
    const CommandTable& table = book_.commands();
    if (QAction* a = actions_.value(name))
        a->setEnabled(table.isEnabled(name));
    if (name == QLatin1String("extmnuTitle")) {
        if (QMenu* m = menus_.value(name))
            m->menuAction()->setVisible(table.isVisible(name));
    }
}

void frmBook::buildMenus()
{
    auto none = std::function<void()>();
    QMenu* novel = addMenu(nullptr, QStringLiteral("mnuNovel"), QStringLiteral("小说(&N)"));
    addCommand(novel, QStringLiteral("mnuNew"), QStringLiteral("新增小说"));
    addCommand(novel, QStringLiteral("mnuEdit"), QStringLiteral("小说属性(&E)"));
    addCommand(novel, QStringLiteral("mnuDelete"), QStringLiteral("删除(&D)"));
    novel->addSeparator();
    addCommand(novel, QStringLiteral("mnuReNew"), QStringLiteral("更新小说"));
    addCommand(novel, QStringLiteral("mnuAllReNew"), QStringLiteral("更新所有小说"));
    addCommand(novel, QStringLiteral("mnuStop"), QStringLiteral("停止所有更新"));
    novel->addSeparator();
    addCommand(novel, QStringLiteral("mnuBook"), QStringLiteral("制作成电子书(chm格式)"));
    addCommand(novel, QStringLiteral("mnuBookTxt"), QStringLiteral("制作成电子书(txt格式)"));
    QMenu* more = addMenu(novel, QStringLiteral("mnuBookMore"), QStringLiteral("更多制作"));
    actions_.insert(QStringLiteral("mnuBookMore"), more->menuAction());
    addCommand(more, QStringLiteral("mnuVolumeText"), QStringLiteral("生成分卷阅读页"));
    addCommand(more, QStringLiteral("mnuBookDoc"), QStringLiteral("制作成Word文档(doc格式)"));
    addCommand(more, QStringLiteral("mnuBookText2"), QStringLiteral("转换各章节为单独的txt文件"));
    addCommand(more, QStringLiteral("mnuVolText2"), QStringLiteral("转换各分卷为单独的txt文件"));
    novel->addSeparator();
    addCommand(novel, QStringLiteral("mnuBookFind"), QStringLiteral("查找小说"));
    addCommand(novel, QStringLiteral("mnuTotalView"), QStringLiteral("小说总览"));
    QMenu* bookOrder = addMenu(novel, QStringLiteral("mnuBookOrder"), QStringLiteral("小说排序"));
    addCommand(bookOrder, QStringLiteral("mnuBookOrderByTitle"), QStringLiteral("按小说名称"));
    addCommand(bookOrder, QStringLiteral("mnuBookOrderByDate"), QStringLiteral("按加入时间"));
    addCommand(novel, QStringLiteral("mnuNovelFolder"), QStringLiteral("打开小说存放文件夹"));
    QMenu* lb = addMenu(novel, QStringLiteral("mnuLB"), QStringLiteral("分类"));
    addCommand(lb, QStringLiteral("mnuLBAdd"), QStringLiteral("新增分类"));
    addCommand(lb, QStringLiteral("mnuLBEdit"), QStringLiteral("编辑分类"));
    QMenu* lbMove = addMenu(lb, QStringLiteral("mnuLBMove"), QStringLiteral("分类移动"));
    addCommand(lbMove, QStringLiteral("mnuLBUp"), QStringLiteral("分类向上移动"));
    addCommand(lbMove, QStringLiteral("mnuLBDown"), QStringLiteral("分类向下移动"));
    addCommand(lbMove, QStringLiteral("mnuLBMoveTo"), QStringLiteral("分类移至"));
    addCommand(novel, QStringLiteral("mnuImportList"), QStringLiteral("导入小说列表(&G)"));
    addCommand(novel, QStringLiteral("mnuExportList"), QStringLiteral("导出小说列表(&O)"));
    QMenu* inOut = addMenu(novel, QStringLiteral("mnuInOut"), QStringLiteral("导入/导出"));
    addCommand(inOut, QStringLiteral("mnuGetchm"), QStringLiteral("导入chm文件"));
    addCommand(inOut, QStringLiteral("mnuGetFolder"), QStringLiteral("导入本地文件夹"));
    addCommand(inOut, QStringLiteral("mnuGetDownNovel"), QStringLiteral("导入以前下载的小说"));
    inOut->addSeparator();
    addCommand(inOut, QStringLiteral("mnuChm2Htm"), QStringLiteral("反编译chm文件"));
    addCommand(novel, QStringLiteral("mnuBackUp"), QStringLiteral("备份/还原"));
    actions_.insert(QStringLiteral("N19"), novel->addSeparator());
    addCommand(novel, QStringLiteral("mnuExit"), QStringLiteral("退出(&X)"), [this] { book_.mnuExit_Click(); });

    QMenu* title = addMenu(nullptr, QStringLiteral("extmnuTitle"), QStringLiteral("章节(&T)"));
    addCommand(title, QStringLiteral("extContentReNew"), QStringLiteral("章节内容"));
    addCommand(title, QStringLiteral("extNewContent"), QStringLiteral("新增章节"));
    addCommand(title, QStringLiteral("extInsertContent"), QStringLiteral("插入章节"));
    addCommand(title, QStringLiteral("mnuGetLocalFile"), QStringLiteral("导入本地文件"));
    addCommand(title, QStringLiteral("extContentProp"), QStringLiteral("编辑章节属性"));
    addCommand(title, QStringLiteral("extContentEdit"), QStringLiteral("编辑章节内容"));
    addCommand(title, QStringLiteral("extTitleDel"), QStringLiteral("删除(&D)"));
    title->addSeparator();
    QMenu* log = addMenu(title, QStringLiteral("extLog"), QStringLiteral("标记更改"));
    addCommand(log, QStringLiteral("extLogRead"), QStringLiteral("标记为已读(&R)"),
               [this] { book_.extLogRead_Click(); });
    addCommand(log, QStringLiteral("extLogNotRead"), QStringLiteral("标记为未读(&U)"),
               [this] { book_.extLogNotRead_Click(); });
    addCommand(log, QStringLiteral("extLogAllRead"), QStringLiteral("全部标记为已读(&T)"),
               [this] { book_.extLogAllRead_Click(); });
    addCommand(log, QStringLiteral("extLogAllNotRead"), QStringLiteral("全部标记为未读(&F)"),
               [this] { book_.extLogAllNotRead_Click(); });
    QMenu* order = addMenu(title, QStringLiteral("mnuContentOrder"), QStringLiteral("章节排序"));
    addCommand(order, QStringLiteral("mnuOrderByTitle"), QStringLiteral("按章节标题"));
    addCommand(order, QStringLiteral("mnuOrderByTime"), QStringLiteral("按下载时间"));
    addCommand(order, QStringLiteral("mnuOrderByUrl"), QStringLiteral("按下载地址"));
    addCommand(title, QStringLiteral("mnuTitleWidth"), QStringLiteral("保存标题栏宽度设置"));

    QMenu* view = addMenu(nullptr, QStringLiteral("mnuView"), QStringLiteral("查看(&V)"));
    addCommand(
        view, QStringLiteral("mnuToolbar"), QStringLiteral("工具条(&T)"),
        [this] { toggleBar(QStringLiteral("mnuToolbar"), QStringLiteral("bIsVisibleToolBar")); }, true);
    addCommand(
        view, QStringLiteral("mnuStatusBar"), QStringLiteral("状态栏(&S)"),
        [this] { toggleBar(QStringLiteral("mnuStatusBar"), QStringLiteral("bIsVisibleStatusBar")); }, true);
    addCommand(
        view, QStringLiteral("mnuNav"), QStringLiteral("导航栏(&N)"),
        [this] { toggleBar(QStringLiteral("mnuNav"), QStringLiteral("bIsVisibleNav")); }, true);
    addCommand(
        view, QStringLiteral("mnuCellLine"), QStringLiteral("网格线(&C)"),
        [this] { toggleBar(QStringLiteral("mnuCellLine"), QStringLiteral("bIsVisibleCellLine")); }, true);
    view->addSeparator();
    QMenu* skin = addMenu(view, QStringLiteral("mnuSkin"), QStringLiteral("皮肤"));
    addCommand(
        skin, QStringLiteral("mnuSkin1"), QStringLiteral("现代风格"), [this] { applySkin(1); }, true);
    addCommand(
        skin, QStringLiteral("mnuSkin2"), QStringLiteral("简约风格"), [this] { applySkin(2); }, true);
    view->addSeparator();
    addCommand(
        view, QStringLiteral("mnuAllScreen"), QStringLiteral("全屏/还原"),
        [this] { SetFullScreenLayout(!isFullScreenLayout()); }, true);
    addCommand(view, QStringLiteral("mnuDownList"), QStringLiteral("当前下载列表"));
    addCommand(view, QStringLiteral("mnuToolbarDefine"), QStringLiteral("自定义工具栏"));

    QMenu* info = addMenu(nullptr, QStringLiteral("mnuInfo"), QStringLiteral("辅助(&I)"));
    addCommand(info, QStringLiteral("mnuMyBooks"), QStringLiteral("我的书柜(&C)"));
    info->addSeparator();
    addCommand(info, QStringLiteral("mnuProp"), QStringLiteral("参数设置(&P)"));
    addCommand(info, QStringLiteral("mnuContentSet"), QStringLiteral("阅读设置(&R)"));
    addCommand(info, QStringLiteral("mnuSite"), QStringLiteral("更多小说网站设置"));
    addCommand(info, QStringLiteral("mnuSiteSignSet"), QStringLiteral("小说正文标志设置"));
    info->addSeparator();
    addCommand(info, QStringLiteral("mnuCheck"), QStringLiteral("环境检测"));

    QMenu* music = addMenu(nullptr, QStringLiteral("mnuMusic"), QStringLiteral("音乐(&M)"));
    addCommand(music, QStringLiteral("mnuMusicPlay"), QStringLiteral("播放(&P)"));
    addCommand(music, QStringLiteral("mnuMusicPause"), QStringLiteral("暂停"));
    addCommand(music, QStringLiteral("mnuMusicStop"), QStringLiteral("停止"));
    addCommand(music, QStringLiteral("mnuMusicPrev"), QStringLiteral("上一首"));
    addCommand(music, QStringLiteral("mnuMusicNext"), QStringLiteral("下一首"));
    addCommand(music, QStringLiteral("mnuMusicVolume"), QStringLiteral("音量"));
    music->addSeparator();
    addCommand(music, QStringLiteral("mnuMusicList"), QStringLiteral("播放列表(&O)"));

    QMenu* help = addMenu(nullptr, QStringLiteral("mnuH"), QStringLiteral("帮助(&H)"));
    addCommand(help, QStringLiteral("mnuHelp"), QStringLiteral("帮助"));
    addCommand(help, QStringLiteral("mnuDayTip"), QStringLiteral("每日一贴(&D)"));
    addCommand(help, QStringLiteral("mnuNews"), QStringLiteral("最新版本情况"));
    addCommand(help, QStringLiteral("mnuMail"), QStringLiteral("意见建议(&M)"));
    help->addSeparator();
    addCommand(help, QStringLiteral("mnuAbout"), QStringLiteral("关于"));

    // Popups only: the batch commands of the novel list and the tray menu.
    QMenu* batch = new QMenu(QStringLiteral("批量(B)"), this);
    batch->setObjectName(QStringLiteral("extBookBatch"));
    menus_.insert(batch->objectName(), batch);
    addCommand(batch, QStringLiteral("mnuBookUp"), QStringLiteral("小说向上移动"));
    addCommand(batch, QStringLiteral("mnuBookDown"), QStringLiteral("小说向下移动"));
    addCommand(batch, QStringLiteral("mnuMoveToType"), QStringLiteral("小说移至"));
    addCommand(batch, QStringLiteral("mnuChangeListUrl"), QStringLiteral("批量更改目录页网址"));
    batch->addSeparator();
    addCommand(batch, QStringLiteral("mnuBatchNotReNew"), QStringLiteral("设为不再更新"));
    addCommand(batch, QStringLiteral("mnuBatchReNew"), QStringLiteral("设为继续更新"));
    addCommand(batch, QStringLiteral("mnuBatchSiteSign"), QStringLiteral("各正文标志按设定标志替换"));
    addCommand(batch, QStringLiteral("mnuBatchBookReNew"), QStringLiteral("批量更新"));
    addCommand(batch, QStringLiteral("mnuBatchDelete"), QStringLiteral("批量删除"));
    QMenu* trayMenu = new QMenu(this);
    trayMenu->setObjectName(QStringLiteral("mnuTray"));
    menus_.insert(trayMenu->objectName(), trayMenu);
    addCommand(trayMenu, QStringLiteral("mnuViewTray"), QStringLiteral("打开(&O)"), [this] {
        if (!bIsBossHiding && tray_)
            tray_->leftClick();
    });
    addCommand(trayMenu, QStringLiteral("mnuExitTray"), QStringLiteral("退出(&X)"), [this] { book_.mnuExit_Click(); });
    Q_UNUSED(none);
}

void frmBook::buildToolbars()
{
    Toolbar1 = addToolBar(QStringLiteral("Toolbar1"));
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setMovable(false);
    struct MainButton
    {
        const char* key;
        const char* caption;
        const char* tip;
        const char* menu;
    };
    const MainButton buttons[] = {
        {"New", "新增小说", "添加小说", ""},
        {"Edit", "小说属性", "小说属性", ""},
        {"Delete", "删除", "删除", ""},
        {"Book", "制电子书", "制作成电子书", "ChmStyle|chm格式;TxtStyle|txt格式"},
        {"", "", "", ""},
        {"AllReNew", "全部更新", "自动查找最新章节并下载", ""},
        {"Stop", "停止更新", "", ""},
        {"", "", "", ""},
        {"BookCase", "我的书柜", "", ""},
        {"", "", "", ""},
        {"Prop", "设置", "参数设置",
         "Prop|参数设置;ContentSet|阅读设置;Site|更多小说网站设置;SiteSignSet|小说正文标志设置"},
        {"", "", "", ""},
        {"Exit", "退出", "退出", ""},
    };
    for (const MainButton& b : buttons) {
        const QString key = QString::fromUtf8(b.key);
        if (key.isEmpty()) {
            Toolbar1->addSeparator();
            continue;
        }
        const QString name = QStringLiteral("Toolbar1.") + key;
        QAction* a = addCommand(nullptr, name, QString::fromUtf8(b.caption));
        a->setToolTip(QString::fromUtf8(b.tip));
        a->setData(key);
        const QString items = QString::fromUtf8(b.menu);
        if (!items.isEmpty()) {
            auto* m = new QMenu(this);
            for (const QString& item : items.split(QLatin1Char(';')))
                addCommand(m, QStringLiteral("Toolbar1.menu.") + item.section(QLatin1Char('|'), 0, 0),
                           item.section(QLatin1Char('|'), 1));
            a->setMenu(m);
        }
        Toolbar1->addAction(a);
        if (auto* button = qobject_cast<QToolButton*>(Toolbar1->widgetForAction(a)); button && a->menu())
            button->setPopupMode(QToolButton::MenuButtonPopup);
        if (key == QLatin1String("Stop"))
            a->setVisible(false);
    }
    joinCommand(QStringLiteral("Toolbar1.Exit"), [this] { book_.mnuExit_Click(); });

    // The browser toolbar: every catalogue button once, laid out as the saved list says.
    webToolbar_ = new BrowserToolbar(
        tbrWeb,
        [this](QMenu* menu, const QString& name, const QString& caption, bool checkable) {
            return addCommand(menu, name, caption, nullptr, checkable);
        },
        [](const QString& key) { return Pictures::toolIcon(key); });
    webToolbar_->SettbrWeb(ctx_.settings.tbrWebKey);
    joinCommand(QStringLiteral("tbrWeb.Back"), [this] { Web1->back(); });
    joinCommand(QStringLiteral("tbrWeb.Forward"), [this] { Web1->forward(); });
    joinCommand(QStringLiteral("tbrWeb.Stop"), [this] { Web1->stop(); });
    joinCommand(QStringLiteral("tbrWeb.Refresh"), [this] { Web1->reload(); });
    joinCommand(QStringLiteral("tbrWeb.Up"), [this] {
        if (book_.novelSelected())
            reading::ChapterPaging::GoPreviousChapter(book_);
    });
    joinCommand(QStringLiteral("tbrWeb.Down"), [this] {
        if (book_.novelSelected())
            reading::ChapterPaging::GoNextChapter(book_);
    });
    joinCommand(QStringLiteral("tbrWeb.AllScreen"), [this] { SetFullScreenLayout(!isFullScreenLayout()); });
}

void frmBook::buildPanes()
{
    auto* area = new QWidget(this);
    setCentralWidget(area);
    area->installEventFilter(this); // bars shown or hidden resize the area without resizing the window

    picSearchBar = new QWidget(area);
    tvwBar = new QTreeView(picSearchBar);
    tvwBar->setObjectName(QStringLiteral("tvwBar"));
    tvwBar->setHeaderHidden(true);
    tvwBar->setModel(&book_.tree());
    tvwBar->setItemDelegate(new PictureDelegate(NavTreeModel::PictureRole, NavTreeModel::BoldRole, tvwBar));
    tvwBar->setContextMenuPolicy(Qt::CustomContextMenu);
    picSplitter = new QWidget(picSearchBar);
    picSplitter->setGeometry(kDesignTreeWidth, 0, kSplitterWidth, 100);

    ListView1 = new QTreeView(area);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setModel(&book_.list());
    ListView1->setSelectionModel(&book_.listSelection());
    ListView1->setItemDelegate(new PictureDelegate(BookListModel::PictureRole, BookListModel::BoldRole, ListView1));
    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    ListView1->header()->setSectionsClickable(true);
    ListView1->header()->setStretchLastSection(false);
    ListView1->installEventFilter(this);
    // The chosen chapter stays readable while the pane has the focus.
    QPalette listColours = ListView1->palette();
    listColours.setColor(QPalette::Inactive, QPalette::Highlight, QColor(0xcc, 0xe4, 0xf7));
    listColours.setColor(QPalette::Inactive, QPalette::HighlightedText, QColor(Qt::black));
    ListView1->setPalette(listColours);
    tvwBar->setPalette(listColours);

    picVSplit = new QWidget(area);
    picVSplit->setGeometry(0, kDesignListHeight, 100, kSplitterWidth);

    fraWeb = new QWidget(area);
    tbrWeb = new QToolBar(fraWeb);
    tbrWeb->setObjectName(QStringLiteral("tbrWeb"));
    tbrWeb->setIconSize(QSize(16, 16));
    fraWeb->resize(100, tbrWeb->sizeHint().height() + 2);

    picWeb = new QWidget(area);
    Web1 = new QWebEngineView(picWeb);
    Web1->setObjectName(QStringLiteral("Web1"));
    page_ = new PanePage(Web1);
    Web1->setPage(page_);
    page_->beforeNavigate = [this](const QUrl& url) { return book_.Web1_BeforeNavigate2(url); };
    connect(page_->keys(), &PaneKeys::pressed, this, &frmBook::onPaneKey);

    for (QWidget* bar : {picSplitter, picVSplit}) {
        bar->setAutoFillBackground(true);
        bar->setBackgroundRole(QPalette::Mid);
        bar->installEventFilter(this);
    }
    m_cSplit = new core::widgets::SplitDrag(this);
    m_cSplit->setSplitObject(picSplitter);
    m_cSplit->setOrientation(core::widgets::SplitDrag::Vertical);
    m_cSplit->setBorder(1, 32);
    m_cSplit->setBorder(3, 32);
    m_cSplit->setBorder(4, 0);
    m_cVSplit = new core::widgets::SplitDrag(this);
    m_cVSplit->setSplitObject(picVSplit);
    m_cVSplit->setOrientation(core::widgets::SplitDrag::Horizontal);
    m_cVSplit->setBorder(4, 32);
    m_cVSplit->setBorder(2, 64);
    m_cVSplit->setBorder(1, 2);
    m_cVSplit->setBorder(3, 2);

    connect(tvwBar->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { onTreeCurrentChanged(current); });
    connect(&book_.tree(), &NavTreeModel::selectionChanged, this, [this](int index) {
        syncingTree_ = true;
        tvwBar->setCurrentIndex(book_.tree().indexOf(index));
        syncingTree_ = false;
    });
    connect(&book_.tree(), &NavTreeModel::expandedChanged, this,
            [this](int index, bool expanded) { tvwBar->setExpanded(book_.tree().indexOf(index), expanded); });
    connect(&book_.tree(), &QAbstractItemModel::modelReset, this, [this] {
        for (int i = 1; i <= book_.tree().count(); ++i) {
            if (book_.tree().node(i).expanded)
                tvwBar->setExpanded(book_.tree().indexOf(i), true);
        }
    });
    connect(ListView1, &QAbstractItemView::clicked, this, [this] { book_.ListView1_ItemClick(); });
    connect(ListView1, &QAbstractItemView::doubleClicked, this, [this] { book_.ListView1_DblClick(); });
    connect(ListView1->header(), &QHeaderView::sectionClicked, this,
            [this](int section) { book_.ListView1_ColumnClick(section + 1); });
    connect(ListView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QMenu* m = menus_.value(book_.novelSelected() ? QStringLiteral("extmnuTitle") : QStringLiteral("extBookBatch"));
        if (m)
            m->popup(ListView1->viewport()->mapToGlobal(pos));
    });
    connect(tvwBar, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QMenu* m = menus_.value(QStringLiteral("mnuNovel"));
        QAction* exit = actions_.value(QStringLiteral("mnuExit"));
        QAction* sep = actions_.value(QStringLiteral("N19"));
        exit->setVisible(false);
        sep->setVisible(false);
        m->exec(tvwBar->viewport()->mapToGlobal(pos));
        exit->setVisible(true);
        sep->setVisible(true);
    });
    connect(Web1, &QWebEngineView::loadProgress, this, [this](int progress) {
        if (statusBar()->isHidden())
            return;
        ProgressBar1->setVisible(progress < 100);
        ProgressBar1->setValue(progress);
    });
    connect(Web1, &QWebEngineView::loadFinished, this, [this] {
        book_.Web1_DocumentComplete();
        ProgressBar1->setValue(0);
        ProgressBar1->hide();
    });
}

void frmBook::buildStatusBar()
{
    const int minimum[4] = {200, 180, 110, 160};
    for (int i = 0; i < 4; ++i) {
        panels[i] = new QLabel(this);
        panels[i]->setMinimumWidth(minimum[i]);
        panels[i]->setFrameShape(QFrame::StyledPanel);
        statusBar()->addWidget(panels[i], i == 0 ? 1 : 0);
    }
    panels[0]->installEventFilter(this);
    ProgressBar1 = new QProgressBar(panels[1]);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->hide();
}

void frmBook::applyListColumns()
{
    const auto& columns = book_.list().columns();
    for (int i = 0; i < int(columns.size()); ++i)
        ListView1->setColumnWidth(i, qMax(16, columns[i].width / kTwipsPerPixel));
}

// ---------------------------------------------------------------------------------------------------------------
// Load, activation, close

void frmBook::Form_Load()
{
    book_.bIsLoading = true;
    book_.RenewMinutes = 0;
    setWindowTitle(book_.productCaption());
    book_.bIsStop = false;
    applySkin(ctx_.settings.Skin == QLatin1String("2") ? 2 : 1);

    bool leftOk = false, topOk = false;
    const double left = ctx_.settings.Left1.toDouble(&leftOk);
    const double top = ctx_.settings.Right1.toDouble(&topOk);
    if (leftOk && topOk && left != 0 && top != 0) {
        picSplitter->move(int(left) / kTwipsPerPixel, 0);
        picVSplit->move(picVSplit->x(), int(top) / kTwipsPerPixel);
    }
    applyBars();
    Web1->load(QUrl(QStringLiteral("about:blank")));
    Startup::loadLibrary(ctx_, book_);
    if (ctx_.settings.bIsNotify == QLatin1String("1")) {
        tray_ = new core::widgets::TrayIcon(this);
        tray_->AddTrayIcon(this, menus_.value(QStringLiteral("mnuTray")));
        tray_->SetTrayTip(ctx_.ProductName);
    }
    auto* renew = new QTimer(this);
    renew->setInterval(60 * 1000);
    connect(renew, &QTimer::timeout, this, &frmBook::tmrAutoRenew_Timer);
    renew->start();
    Form_Resize();
}

void frmBook::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!activated_) {
        activated_ = true;
        QTimer::singleShot(0, this, &frmBook::Form_Activate);
    }
}

void frmBook::Form_Activate()
{
    registry_.SaveSetting(QStringLiteral("ombrelprg"), ctx_.RegSection, QStringLiteral("Hwnd"),
                          QString::number(qulonglong(winId())));
    Web1->setFocus();
    book_.bIsLoading = false;
    const QString address = Startup::addNewAddress(arguments_);
    if (!address.isNull()) {
        QApplication::clipboard()->setText(address);
        if (QAction* a = command(QStringLiteral("mnuNew")); a && a->isEnabled())
            a->trigger();
        return;
    }
    if (ctx_.settings.bIsAutoMin == QLatin1String("1"))
        showMinimized();
    if (ctx_.settings.bIsAutoAllReNew == QLatin1String("1"))
        afterFirstPaint([this] {
            if (QAction* a = command(QStringLiteral("mnuAllReNew")); a && a->isEnabled())
                a->trigger();
        });
}

void frmBook::afterFirstPaint(std::function<void()> step)
{
    // A window that never paints (minimised at once) still gets its step, a moment later.
    constexpr int kUnpaintedMs = 1000;
    if (painted_) {
        QTimer::singleShot(0, this, std::move(step));
        return;
    }
    afterPaint_.push_back(std::move(step));
    QTimer::singleShot(kUnpaintedMs, this, [this] { runAfterPaint(); });
}

void frmBook::runAfterPaint()
{
    auto steps = std::move(afterPaint_);
    afterPaint_.clear();
    for (auto& step : steps)
        step();
}

void frmBook::paintEvent(QPaintEvent* event)
{
    QMainWindow::paintEvent(event);
    if (painted_)
        return;
    painted_ = true;
    // The first frame goes to the screen when this paint returns; the steps waiting for it run after that.
    QTimer::singleShot(0, this, [this] { runAfterPaint(); });
}

void frmBook::closeEvent(QCloseEvent* event)
{
    if (book_.Form_Unload())
        event->accept();
    else
        event->ignore();
}

void frmBook::tmrAutoRenew_Timer()
{
    if (runs_) {
        runs_->runner().tmrAutoRenew_Timer();
        return;
    }
    bool ok = false;
    const int interval = ctx_.settings.IntervalTime.toInt(&ok);
    if (!ok || interval == 0)
        return;
    if (++book_.RenewMinutes < interval)
        return;
    book_.RenewMinutes = 0;
    QAction* all = command(QStringLiteral("mnuAllReNew"));
    if (all && all->isEnabled() && !book_.bIsDownloading && !book_.bIsMakeBook)
        all->trigger();
}

// ---------------------------------------------------------------------------------------------------------------
// Layout, bars, skins

void frmBook::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    Form_Resize();
}

void frmBook::Form_Resize()
{
    if (bIsBossHiding || !form())
        return;
    const int width = form()->width();
    const int height = form()->height();
    picSplitter->setGeometry(picSplitter->x(), 0, kSplitterWidth, height);
    picSearchBar->setGeometry(0, 0, picSplitter->x() + picSplitter->width(), height);
    const int nav = picSearchBar->isHidden() ? 0 : picSearchBar->width();
    tvwBar->setGeometry(0, 0, picSplitter->x(), height);

    const bool listHidden = ListView1->isHidden();
    int top = picVSplit->y();
    if (listHidden)
        top = 0;
    else if (listWasHidden_)
        top = listHeight_;
    picVSplit->setGeometry(nav, top, width - nav, listHidden ? 0 : kSplitterWidth);
    listWasHidden_ = listHidden;
    if (!listHidden)
        listHeight_ = picVSplit->y();
    ListView1->setGeometry(nav, 0, width - nav, picVSplit->y());
    fraWeb->setGeometry(nav, picVSplit->y() + picVSplit->height(), width - nav, fraWeb->height());
    tbrWeb->setGeometry(0, 0, width - nav, fraWeb->height());
    const int webTop = fraWeb->y() + fraWeb->height();
    picWeb->setGeometry(nav, webTop, width - nav, qMax(0, height - webTop));
    Web1->setGeometry(0, 0, picWeb->width(), picWeb->height());
    ProgressBar1->setGeometry(2, 2, qMax(0, panels[1]->width() - 4), qMax(0, panels[1]->height() - 4));
}

void frmBook::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || bIsBossHiding)
        return;
    // Hidden to the tray only where a tray shows the icon, so the window can always be reached.
    if (isMinimized() && ctx_.settings.bIsNotify == QLatin1String("1") && tray_ && core::widgets::TrayIcon::available())
        QTimer::singleShot(0, this, &QWidget::hide);
}

void frmBook::applyBars()
{
    const core::Settings& s = ctx_.settings;
    auto set = [this](const QString& menuName, const QString& value) {
        const bool on = value == QLatin1String("1");
        actions_.value(menuName)->setChecked(on);
        return on;
    };
    Toolbar1->setVisible(set(QStringLiteral("mnuToolbar"), s.bIsVisibleToolBar));
    statusBar()->setVisible(set(QStringLiteral("mnuStatusBar"), s.bIsVisibleStatusBar));
    picSearchBar->setVisible(set(QStringLiteral("mnuNav"), s.bIsVisibleNav));
    const bool grid = set(QStringLiteral("mnuCellLine"), s.bIsVisibleCellLine);
    // Styling the items takes their selection colours with it: they are named again.
    ListView1->setStyleSheet(grid ? QStringLiteral("QTreeView::item { border-right: 1px solid palette(midlight); "
                                                   "border-bottom: 1px solid palette(midlight); }"
                                                   "QTreeView::item:selected { background: palette(highlight); "
                                                   "color: palette(highlighted-text); }")
                                  : QString());
}

void frmBook::toggleBar(const QString& menuName, const QString& settingKey)
{
    QAction* a = actions_.value(menuName);
    const core::Settings::Key* key = core::Settings::findKey(settingKey);
    if (!a || !key)
        return;
    ctx_.settings.value(*key) = a->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    book_.saveSettings({settingKey});
    applyBars();
    if (menuName != QLatin1String("mnuCellLine"))
        Form_Resize();
}

void frmBook::applySkin(int skin)
{
    actions_.value(QStringLiteral("mnuSkin1"))->setChecked(skin != 2);
    actions_.value(QStringLiteral("mnuSkin2"))->setChecked(skin == 2);
    const QString value = skin == 2 ? QStringLiteral("2") : QStringLiteral("1");
    if (ctx_.settings.Skin != value && activated_) {
        ctx_.settings.Skin = value;
        book_.saveSettings({QStringLiteral("Skin")});
    }
    Toolbar1->setToolButtonStyle(skin == 2 ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonTextUnderIcon);
    Toolbar1->setIconSize(skin == 2 ? QSize(16, 16) : QSize(24, 24));
    for (QAction* a : Toolbar1->actions()) {
        if (!a->data().toString().isEmpty())
            a->setIcon(Pictures::toolIcon(a->data().toString(), skin));
    }
}

bool frmBook::isFullScreenLayout() const
{
    return fullScreen_;
}

void frmBook::SetFullScreenLayout(bool full)
{
    fullScreen_ = full;
    const bool show = !full;
    Toolbar1->setVisible(show && ctx_.settings.bIsVisibleToolBar == QLatin1String("1"));
    statusBar()->setVisible(show && ctx_.settings.bIsVisibleStatusBar == QLatin1String("1"));
    picSearchBar->setVisible(show && ctx_.settings.bIsVisibleNav == QLatin1String("1"));
    ListView1->setVisible(show);
    for (const char* name : {"mnuToolbar", "mnuStatusBar", "mnuNav", "mnuCellLine"})
        actions_.value(QString::fromLatin1(name))->setVisible(show);
    actions_.value(QStringLiteral("mnuAllScreen"))->setChecked(full);
    if (QAction* b = actions_.value(QStringLiteral("tbrWeb.AllScreen")))
        b->setChecked(full);
    Form_Resize();
}

void frmBook::ShowHtml(const QString& html)
{
    const QString path = ctx_.ProgramFolder + QStringLiteral("/temp/pane.htm");
    QString error;
    QEventLoop wait;
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &wait, &QEventLoop::quit);
    connect(Web1, &QWebEngineView::loadFinished, &wait, &QEventLoop::quit);
    // The pages name their charset (the templates say gb2312), and the pane reads the file by it.
    if (core::WriteHtmlPage(html, path, &error))
        Web1->load(QUrl::fromLocalFile(path));
    else
        Web1->setHtml(html.left(1024 * 1024));
    // As the page is complete before its cells are updated, the caller goes on once the pane has loaded it.
    limit.start(5000);
    wait.exec();
}

void frmBook::setRunDisplay(bool running)
{
    book_.list().setDeferChanges(running);
    pacer_.setActive(running);
}

// ---------------------------------------------------------------------------------------------------------------
// Events

void frmBook::onTreeCurrentChanged(const QModelIndex& current)
{
    if (syncingTree_)
        return;
    const int index = book_.tree().nodeIndexOf(current);
    if (!index || index == book_.tree().selected())
        return;
    book_.tree().select(index);
    book_.tvwBar_NodeClick(index);
}

void frmBook::onPaneKey(int key, int shift, bool pageHandlesKeys)
{
    reading::ChapterPaging::M_Dom_onkeydown(book_, key, shift, pageHandlesKeys);
}

void frmBook::StatusBar1_PanelDblClick(int panel)
{
    if (panel != 1)
        return;
    if (book_.statusText(1).contains(QStringLiteral("双击此处进入下载地址"))) {
        if (QAction* a = command(QStringLiteral("mnuNews")); a && a->isEnabled())
            a->trigger();
    } else if (!book_.DownListHtml.isEmpty()) {
        ShowHtml(book_.DownListHtml);
    }
}

bool frmBook::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ListView1 && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (book_.novelSelected()) {
            const int k = key->key();
            book_.ListView1_KeyDown(k, BossKey::shiftState(key->modifiers()));
            if (k == Qt::Key_Left || k == Qt::Key_Right || k == Qt::Key_Return || k == Qt::Key_Enter)
                return true;
        }
        return false;
    }
    if (watched == centralWidget() && event->type() == QEvent::Resize) {
        Form_Resize();
        return false;
    }
    if (watched == panels[0] && event->type() == QEvent::MouseButtonDblClick) {
        StatusBar1_PanelDblClick(1);
        return true;
    }
    if (watched == picSplitter || watched == picVSplit) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            (watched == picSplitter ? m_cSplit : m_cVSplit)->SplitterMouseDown(form());
            return true;
        case QEvent::MouseMove: {
            const QPoint pos = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            m_cSplit->SplitterFormMouseMove(pos);
            m_cVSplit->SplitterFormMouseMove(pos);
            return true;
        }
        case QEvent::MouseButtonRelease: {
            const QPoint pos = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            if (m_cSplit->SplitterFormMouseUp(pos) || m_cVSplit->SplitterFormMouseUp(pos))
                Form_Resize();
            return true;
        }
        default:
            break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace mainwindow
