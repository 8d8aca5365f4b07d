#include "mainwindow/ui/frmbook.h"

#include "core/commands/chromenames.h"
#include "core/commands/librarynames.h"
#include "core/commands/readingnames.h"
#include "core/commands/runnames.h"
#include "core/commands/toolbarnames.h"
#include "core/commands/windownames.h"
#include "core/storage/fileroutines.h"
#include "core/system/registry.h"
#include "core/programcontext.h"
#include "core/webscript/pageloads.h"
#include "core/webscript/pagescript.h"
#include "core/library/contentsbehind.h"
#include "core/widgets/splitdrag.h"
#include "core/widgets/trayicon.h"
#include "core/widgets/whileopen.h"
#include "mainwindow/bosskey.h"
#include "mainwindow/chrome/browsertoolbar.h"
#include "mainwindow/commandenabling.h"
#include "mainwindow/maintoolbar.h"
#include "mainwindow/menulayout.h"
#include "mainwindow/ui/bookchrome.h"
#include "mainwindow/ui/panefocus.h"
#include "mainwindow/ui/panepage.h"
#include "mainwindow/ui/picturedelegate.h"
#include "mainwindow/ui/pictures.h"
#include "reading/chapterpaging.h"
#include "reading/chapterview.h"
#include "update/progresspage.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeySequence>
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
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

namespace mainwindow {

namespace cmd = core::cmd;

namespace {
constexpr int kTwipsPerPixel = 15;
constexpr int kSplitterWidth = 4;
constexpr int kDesignTreeWidth = 230;
constexpr int kDesignListHeight = 220;
// The bars of the view menu and the settings that keep them.
constexpr std::pair<core::CommandName, const char*> kBars[] = {{cmd::mnuToolbar, "bIsVisibleToolBar"},
                                                               {cmd::mnuStatusBar, "bIsVisibleStatusBar"},
                                                               {cmd::mnuNav, "bIsVisibleNav"},
                                                               {cmd::mnuCellLine, "bIsVisibleCellLine"}};

} // namespace

frmBook::frmBook(core::ProgramContext& ctx, core::Registry& registry, const Assembler& assemble, QWidget* parent,
                 CommandRunner runner)
    : QMainWindow(parent), ctx_(ctx), registry_(registry), book_(ctx), runner_(std::move(runner))
{
    setWindowTitle(book_.productCaption());
    resize(1200, 800);
    reading::ChapterView::attach(book_);
    book_.fullScreenLayout = [this] { return isFullScreenLayout(); };
    book_.splitterTwips = [this] {
        return std::pair<int, int>(picSplitter->x() * kTwipsPerPixel, picVSplit->y() * kTwipsPerPixel);
    };

    buildPanes();
    new PaneFocus(this, {tvwBar, ListView1, Web1}); // F6 between the panes, Ctrl+Tab out of the reading pane
    buildToolbars();
    buildStatusBar();

    connect(&book_.commands(), &CommandTable::changed, this, &frmBook::syncCommand);
    connect(&book_, &BookWindow::captionChanged, this, &QWidget::setWindowTitle);
    connect(&book_, &BookWindow::statusTextChanged, this, [this](int panel, const QString&) {
        pacer_.post(PacedStatus + panel, [this, panel] { setPanelText(panel - 1, book_.statusText(panel)); });
    });
    connect(&book_.list(), &BookListModel::changesPending, this,
            [this] { pacer_.post(PacedList, [this] { book_.list().flushChanges(); }); });
    // The pane's load is asked at once, before the rest of what the click does (its list, caption and marks), so
    // the engine's navigation and the window's own work go on side by side; asked while the engine checks a
    // navigation of the pane (a link the window takes over), it waits until that check has returned.
    // A page written for the pane and not yet in (a run's progress page) is replaced by the one asked for now: the
    // pane no longer waits for it, so what the run marks afterwards never takes the place of the page being read.
    navigationsTaken_ = navigationsSuperseded_ = book_.navigations();
    connect(&book_, &BookWindow::navigate, this, [this](const QUrl& url) {
        if (!page_)
            return; // the window is going
        if (!page_->checkingNavigation()) {
            takeNavigation(url);
            return;
        }
        QMetaObject::invokeMethod(this, [this, url] { takeNavigation(url); }, Qt::QueuedConnection);
    });
    connect(&book_, &BookWindow::scrollToRow, this,
            [this](int position) { ListView1->scrollTo(book_.list().index(position - 1, 0)); });
    connect(&book_, &BookWindow::closeRequested, this, &QWidget::close);
    connect(&book_.list(), &BookListModel::columnsReset, this, &frmBook::applyListColumns);
    // Every subsystem declares its commands; the menus, popups and toolbar joins are built from the declarations.
    declareCommands(commands_);
    assemble(*this, commands_);
    buildMenus();
    chrome_->joinToolbar();
    for (const QString& name : actions_.keys())
        syncCommand(name);
#ifndef NDEBUG
    // A command that cannot be reached, or an entry that nothing runs, stops a debug build at once.
    if (const QStringList problems = commandProblems(); !problems.isEmpty())
        qFatal("Command declarations: %s", qPrintable(problems.join(QStringLiteral("; "))));
#endif
}

frmBook::~frmBook()
{
    // The child widgets are destroyed after this body, and a focused one hands the focus on as it goes: the watch
    // would run on a window that is no longer a frmBook.
    QObject::disconnect(focusWatch_);
    // The pane's page answers the scripts still pending as it goes (with nothing), and those answers read this
    // window's state: it goes first, while that state is whole.
    delete std::exchange(page_, nullptr);
}

// ---------------------------------------------------------------------------------------------------------------
// Commands

void frmBook::declareCommands(core::CommandSet& set)
{
    set.setOwner(QStringLiteral("mainwindow"));
    // The menu bar, then the popups that only open on a click.
    set.menu(cmd::mnuNovel, QStringLiteral("小说(&N)"));
    set.menu(cmd::extmnuTitle, QStringLiteral("章节(&T)"));
    set.menu(cmd::mnuView, QStringLiteral("查看(&V)"));
    set.menu(cmd::mnuInfo, QStringLiteral("辅助(&I)"));
    set.menu(cmd::mnuMusic, QStringLiteral("音乐(&M)"));
    set.menu(cmd::mnuH, QStringLiteral("帮助(&H)"));
    set.menu(cmd::extBookBatch, QStringLiteral("批量(B)")).hidden();
    set.menu(cmd::mnuTray, QString()).hidden();
    set.menu(cmd::mnuBookMore, QStringLiteral("更多制作")).in(cmd::mnuNovel);

    set.separator(cmd::mnuNovel, cmd::N19);
    set.add(cmd::mnuExit, QStringLiteral("退出(&X)"), [this] { book_.mnuExit_Click(); }).in(cmd::mnuNovel);

    set.menu(cmd::extLog, QStringLiteral("标记更改")).in(cmd::extmnuTitle);
    set.add(cmd::extLogRead, QStringLiteral("标记为已读(&R)"), [this] { book_.extLogRead_Click(); }).in(cmd::extLog);
    set.add(cmd::extLogNotRead, QStringLiteral("标记为未读(&U)"), [this] { book_.extLogNotRead_Click(); })
        .in(cmd::extLog);
    set.add(cmd::extLogAllRead, QStringLiteral("全部标记为已读(&T)"), [this] { book_.extLogAllRead_Click(); })
        .in(cmd::extLog);
    set.add(cmd::extLogAllNotRead, QStringLiteral("全部标记为未读(&F)"), [this] { book_.extLogAllNotRead_Click(); })
        .in(cmd::extLog);

    const core::CommandName view = cmd::mnuView;
    const char* barCaptions[] = {"工具条(&T)", "状态栏(&S)", "导航栏(&N)", "网格线(&C)"};
    for (int i = 0; i < 4; ++i) {
        const core::CommandName name = kBars[i].first;
        const QString setting = QString::fromLatin1(kBars[i].second);
        set.add(name, QString::fromUtf8(barCaptions[i]), [this, name, setting] { toggleBar(name, setting); })
            .in(view)
            .checkable();
    }
    set.menu(cmd::mnuSkin, QStringLiteral("皮肤")).in(view);
    set.add(cmd::mnuSkin1, QStringLiteral("现代风格"), [this] { applySkin(1); }).in(cmd::mnuSkin).checkable();
    set.add(cmd::mnuSkin2, QStringLiteral("简约风格"), [this] { applySkin(2); }).in(cmd::mnuSkin).checkable();
    // The separator lines of the menu layout.
    for (const core::CommandName menu : MenuLayout::menus()) {
        for (const QString& entry : MenuLayout::order(menu)) {
            if (entry.startsWith(QLatin1Char('-')))
                set.separator(menu, entry);
        }
    }

    set.add(cmd::mnuExitTray, QStringLiteral("退出(&X)"), [this] { book_.mnuExit_Click(); }).in(cmd::mnuTray);

    // The browser keys of the reading toolbar. What the reader does with them takes the place of a page the window
    // asked and the engine has not yet checked: it is not asked for again.
    const auto byReader = [this](void (QWebEngineView::*act)()) -> std::function<void()> {
        return [this, act] {
            page_->loads()->forget();
            (Web1->*act)();
        };
    };
    const std::pair<core::CommandName, std::function<void()>> browser[] = {
        {cmd::tbrWeb::Back, byReader(&QWebEngineView::back)},
        {cmd::tbrWeb::Forward, byReader(&QWebEngineView::forward)},
        {cmd::tbrWeb::Stop, byReader(&QWebEngineView::stop)},
        {cmd::tbrWeb::Refresh, byReader(&QWebEngineView::reload)},
        {cmd::tbrWeb::Up,
         [this] {
             if (book_.novelSelected())
                 reading::ChapterPaging::GoPreviousChapter(book_);
         }},
        {cmd::tbrWeb::Down,
         [this] {
             if (book_.novelSelected())
                 reading::ChapterPaging::GoNextChapter(book_);
         }},
    };
    for (const auto& [button, run] : browser)
        set.add(button, QString(), run).on(button);

    // What the subsystems above install in the window's state, and what the application installs in the window.
    const std::pair<const char*, const std::function<void()>*> plain[] = {
        {"BookWindow.showPrevChapter", &book_.showPrevChapter},
        {"BookWindow.showNextChapter", &book_.showNextChapter},
        {"BookWindow.bookmarkManage", &book_.bookmarkManage},
        {"BookWindow.volumeText", &book_.volumeText},
        {"BookWindow.reDownloadChapters", &book_.reDownloadChapters},
        {"frmBook.loadLibrary", &loadLibrary},
        {"frmBook.autoRenewTick", &autoRenewTick},
    };
    for (const auto& [name, member] : plain)
        set.hook(QString::fromLatin1(name), *member);
    set.hook(QStringLiteral("BookWindow.viewNovelContent"), book_.viewNovelContent);
    set.hook(QStringLiteral("BookWindow.checkBossKey"), book_.checkBossKey);
    set.hook(QStringLiteral("BookWindow.orderChapters"), book_.orderChapters);
    set.hook(QStringLiteral("BookWindow.htmlEditor"), book_.htmlEditor);
    set.hook(QStringLiteral("BookWindow.fullScreenLayout"), book_.fullScreenLayout);
    set.hook(QStringLiteral("BookWindow.splitterTwips"), book_.splitterTwips);
    set.hook(QStringLiteral("frmBook.showDownList"), showDownList);
}

QStringList frmBook::commandProblems() const
{
    QStringList buttons;
    for (auto it = actions_.cbegin(); it != actions_.cend(); ++it) {
        if (it.key().startsWith(QLatin1String("tbrWeb.")))
            buttons << it.key();
    }
    QStringList others;
    for (const QString& row : CommandEnabling::rowNames()) {
        if (!row.startsWith(QLatin1String("Toolbar1.")))
            others << row;
    }
    for (const MainToolbarButton& b : MainToolbar::buttons()) {
        if (const auto command = MainToolbar::commandForButton(b.key))
            others << command->toString();
        for (const auto& item : b.menu) {
            if (const auto command = MainToolbar::commandForMenuItem(item.first))
                others << command->toString();
        }
    }
    return commands_.check(buttons, others);
}

QAction* frmBook::makeAction(QMenu* menu, const QString& name, const QString& caption, bool checkable)
{
    QAction* a = menu ? menu->addAction(caption) : new QAction(caption, this);
    a->setObjectName(name);
    a->setCheckable(checkable);
    actions_.insert(name, a);
    return a;
}

void frmBook::buildMenus()
{
    using Kind = core::CommandDecl::Kind;
    const auto& decls = commands_.declarations();
    // Menus first, each under its parent (or on the menu bar, or as a popup of its own).
    for (const core::CommandDecl& d : decls) {
        if (d.kind != Kind::Menu)
            continue;
        auto* m = new QMenu(d.caption, this);
        m->setObjectName(d.name);
        m->menuAction()->setObjectName(d.name);
        menus_.insert(d.name, m);
        actions_.insert(d.name, m->menuAction());
        // A submenu opens as long as the enabling does not close it.
        book_.commands().setBuilt(d.name, !d.notBuilt);
    }
    for (const core::CommandDecl& d : decls) {
        if (d.kind == Kind::Menu && d.menus.isEmpty() && !d.isHidden)
            menuBar()->addMenu(menus_.value(d.name));
    }
    // Each menu's entries in the order the layout gives, then the others in declaration order.
    QHash<QString, QStringList> layout;
    for (const core::CommandName menu : MenuLayout::menus())
        layout.insert(menu.toString(), MenuLayout::order(menu));
    QHash<QString, QList<const core::CommandDecl*>> entries;
    for (const core::CommandDecl& d : decls) {
        for (const QString& m : d.menus)
            entries[m].append(&d);
    }
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        QMenu* menu = menus_.value(it.key());
        if (!menu)
            continue;
        const QStringList order = layout.value(it.key());
        QList<const core::CommandDecl*> items = it.value();
        std::stable_sort(items.begin(), items.end(), [&order](const core::CommandDecl* a, const core::CommandDecl* b) {
            const auto rank = [&order](const core::CommandDecl* d) {
                const int i = order.indexOf(d->name);
                return i < 0 ? int(order.size()) : i;
            };
            return rank(a) < rank(b);
        });
        for (const core::CommandDecl* d : items) {
            switch (d->kind) {
            case Kind::Menu:
                menu->addMenu(menus_.value(d->name));
                break;
            case Kind::Separator:
                actions_.insert(d->name, menu->addSeparator());
                break;
            case Kind::Command: {
                QAction* a = actions_.value(d->name);
                if (!a) {
                    a = makeAction(nullptr, d->name, d->caption, d->isCheckable);
                    if (!d->shortcut.isEmpty()) {
                        a->setShortcut(QKeySequence(d->shortcut));
                        addAction(a); // the key works whatever menu holds the entry
                    }
                    a->setVisible(!d->isHidden);
                    if (!d->toolTip.isEmpty())
                        a->setToolTip(d->toolTip);
                }
                menu->addAction(a);
                break;
            }
            }
        }
    }
    // Handlers: the entry and every toolbar button or drop-down item that runs the command.
    for (const core::CommandDecl& d : decls) {
        if (d.kind != Kind::Command || d.notBuilt || !d.run)
            continue;
        std::function<void()> run = d.run;
        if (runner_)
            run = [this, name = d.name, run] { runner_(name, run); };
        if (!d.menus.isEmpty())
            joinCommand(d.name, run);
        for (const QString& button : d.buttons)
            joinCommand(button, webToolbar_->wrap(button, run));
    }
    commands_.action = [this](core::CommandName name) { return command(name); };
}

void frmBook::joinCommand(const QString& name, std::function<void()> handler)
{
    QAction* a = actions_.value(name);
    if (!a)
        return;
    // One handler per command: a later join takes the command over.
    disconnect(joined_.take(name));
    joined_.insert(name, connect(a, &QAction::triggered, this, [this, handler] {
                       QPointer<frmBook> alive(this);
                       handler();
                       if (alive)
                           returnFocus();
                   }));
    book_.commands().setBuilt(name, true);
    syncCommand(name);
}

void frmBook::returnFocus()
{
    // The keys go back to the list or the tree the user worked in (Ctrl+U, Ctrl+D and Del act there), unless the
    // command gave them to a window of its own or hid that pane.
    QWidget* pane = lastPane_;
    if (!pane || !pane->isVisible() || !pane->isEnabled())
        return;
    QWidget* focus = focusWidget();
    if (focus && focus != this && focus != Web1 && !Web1->isAncestorOf(focus))
        return;
    pane->setFocus(Qt::OtherFocusReason);
}

void frmBook::syncCommand(const QString& name)
{
    const CommandTable& table = book_.commands();
    if (QAction* a = actions_.value(name))
        a->setEnabled(table.isEnabled(name));
    if (name == cmd::extmnuTitle.toString()) {
        if (QMenu* m = menus_.value(name))
            m->menuAction()->setVisible(table.isVisible(name));
    }
}

void frmBook::buildToolbars()
{
    Toolbar1 = addToolBar(QStringLiteral("Toolbar1"));
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setMovable(false);
    for (const MainToolbarButton& b : MainToolbar::buttons()) {
        if (b.key.isEmpty()) {
            Toolbar1->addSeparator();
            continue;
        }
        QAction* a = makeAction(nullptr, QStringLiteral("Toolbar1.") + b.key, b.caption, false);
        a->setToolTip(b.toolTip);
        a->setData(b.key);
        if (!b.menu.isEmpty()) {
            auto* m = new QMenu(this);
            for (const auto& item : b.menu)
                makeAction(m, QStringLiteral("Toolbar1.menu.") + item.first, item.second, false);
            a->setMenu(m);
        }
        Toolbar1->addAction(a);
        if (auto* button = qobject_cast<QToolButton*>(Toolbar1->widgetForAction(a)); button && a->menu())
            button->setPopupMode(QToolButton::MenuButtonPopup);
        a->setVisible(b.visible);
    }

    // The browser toolbar: every catalogue button once, laid out as the saved list says.
    webToolbar_ = new BrowserToolbar(
        tbrWeb,
        [this](QMenu* menu, const QString& name, const QString& caption, bool checkable) {
            return makeAction(menu, name, caption, checkable);
        },
        [](const QString& key) { return Pictures::webToolIcon(key); });
    webToolbar_->SettbrWeb(ctx_.settings.tbrWebKey);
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
    tvwBar->setAccessibleName(QStringLiteral("导航栏"));
    picSplitter = new QWidget(picSearchBar);
    picSplitter->setGeometry(kDesignTreeWidth, 0, kSplitterWidth, 100);

    ListView1 = new ListView(area);
    ListView1->setObjectName(QStringLiteral("ListView1"));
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
    Web1->setAccessibleName(QStringLiteral("阅读窗口"));
    page_ = new PanePage(Web1);
    page_->setDataFolder(ctx_.ProgramFolder);
    Web1->setPage(page_);
    page_->beforeNavigate = [this](const QUrl& url, QWebEnginePage::NavigationType type) {
        return PanePage::pageAsked(type) && book_.Web1_BeforeNavigate2(url);
    };
    page_->noteFor = [this](const QUrl& url) { return book_.paneNote(url); };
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

    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now == tvwBar || now == ListView1)
            lastPane_ = now;
    });
    connect(tvwBar->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { onTreeCurrentChanged(current); });
    // A click on the highlighted node shows it when the list shows something else; on the node already shown it
    // does nothing.
    connect(tvwBar, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        const int node = book_.tree().nodeIndexOf(index);
        if (node && node == book_.tree().selected())
            book_.tvwBar_NodeClick(node);
    });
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
        QMenu* m = menu(book_.novelSelected() ? cmd::extmnuTitle : cmd::extBookBatch);
        if (m)
            m->popup(ListView1->viewport()->mapToGlobal(pos));
    });
    connect(tvwBar, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QMenu* m = menu(cmd::mnuNovel);
        QAction* exit = command(cmd::mnuExit);
        QAction* sep = command(cmd::N19);
        exit->setVisible(false);
        sep->setVisible(false);
        m->exec(tvwBar->viewport()->mapToGlobal(pos));
        exit->setVisible(true);
        sep->setVisible(true);
    });
    // The bar shows progress once there is some: a load's start (0) leaves it as it is, so a local page, in at once,
    // never has the window repainted around it while the engine brings it in.
    connect(Web1, &QWebEngineView::loadProgress, this, [this](int progress) {
        if (statusBar()->isHidden() || progress < 1)
            return;
        ProgressBar1->setVisible(progress < 100);
        ProgressBar1->setValue(progress);
    });
    connect(page_, &QWebEnginePage::loadingChanged, this, &frmBook::onPaneLoadingChanged);
    // A renderer that ended as a crash ends it leaves the pane blank: the page shown comes back, once per page (a
    // page that ends its renderer again stays blank), unless a page asked for is on its way and brings a new one.
    connect(page_, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status) {
                const QUrl shown = Web1->url();
                if (status == QWebEnginePage::NormalTerminationStatus || shown.isEmpty() || shown == revivedUrl_ ||
                    paneLoading_ || isNavigationPending() || !navigationTarget_.isEmpty())
                    return;
                revivedUrl_ = shown;
                // Not from inside the engine's report of the ending.
                QTimer::singleShot(0, this, [this, shown] {
                    if (Web1->url() != shown || paneLoading_ || isNavigationPending())
                        return;
                    page_->loads()->forget();
                    Web1->reload();
                });
            });
    connect(Web1, &QWebEngineView::loadStarted, this, [this] {
        paneText_ = PaneText::Unknown;
        ++paneTextAsks_;
    });
    connect(Web1, &QWebEngineView::loadFinished, this, [this] {
        paneFirstLoaded_ = true;
        askPaneText(1);
        collectAfterLongPage();
        book_.Web1_DocumentComplete();
        ProgressBar1->setValue(0);
        ProgressBar1->hide();
    });
}

// Whether the page shows any text: the download list takes an empty pane (a new novel's empty contents page) as a
// free one. An answer lost while the pane navigates again is asked for again at the end of that load; a page that
// is in is asked again a few times, and after that counts as showing something, so nothing waits on it for good.
void frmBook::askPaneText(int attempt)
{
    const quint64 asked = ++paneTextAsks_;
    // The first text node that holds more than blanks answers it: the shown text as a whole would have the engine
    // lay out every row of a long contents page, which it otherwise lays out only as they come into sight.
    core::PageScript::ask(
        page_,
        QStringLiteral("(function(){var b=document.body;if(!b)return true;"
                       "var w=document.createTreeWalker(b,NodeFilter.SHOW_TEXT);"
                       "for(var n=w.nextNode();n;n=w.nextNode()){var p=n.parentNode.nodeName;"
                       "if(p==='SCRIPT'||p==='STYLE'||p==='NOSCRIPT'||p==='TEMPLATE')continue;"
                       "if(/\\S/.test(n.data))return false;}return true;})()"),
        this, [this, asked, attempt](const std::optional<QVariant>& empty) {
            if (asked != paneTextAsks_)
                return; // a later load began: its end asks
            if (!empty && (page_->isLoading() || attempt < kPaneTextAttempts)) {
                if (!page_->isLoading())
                    askPaneText(attempt + 1);
                return;
            }
            paneText_ = empty && empty->toBool() ? PaneText::Empty : PaneText::NotEmpty;
            emit paneTextKnown();
        });
}

void frmBook::collectAfterLongPage()
{
    const QUrl url = Web1->url();
    const qint64 bytes = url.isLocalFile() ? QFileInfo(url.toLocalFile()).size() : 0;
    if (shownPageBytes_ >= kLongPageBytes)
        core::PageScript::collectGarbage(page_);
    shownPageBytes_ = bytes;
}

namespace {

// Where a status panel's label stands in the status bar. A label tells its parent's layout of every text it is given,
// and from the status bar that reached the main window's own layout, which placed its toolbars and pane again (each
// with an animation of its geometry) at every turn of a run; the frame holds no layout, so the label's texts stop
// here, and it asks the status bar for another width only when a text needs one (the first panel takes the room that
// is left, whatever its text).
class StatusFrame : public QWidget
{
public:
    StatusFrame(QWidget* parent, int minimumWidth, bool stretches)
        : QWidget(parent), label(new QLabel(this)), stretches_(stretches)
    {
        setMinimumWidth(minimumWidth);
        label->setFrameShape(QFrame::StyledPanel);
        label->setTextFormat(Qt::PlainText); // novel and chapter titles, addresses
        width_ = wanted();
    }
    QSize sizeHint() const override { return {width_, label->sizeHint().height()}; }
    QSize minimumSizeHint() const override { return {minimumWidth(), label->minimumSizeHint().height()}; }
    // After the label's text changed: a new width only where the text needs it.
    void textChanged()
    {
        if (const int w = wanted(); w != width_) {
            width_ = w;
            updateGeometry();
        }
    }

    QLabel* label;

protected:
    void resizeEvent(QResizeEvent*) override { label->setGeometry(rect()); }

private:
    int wanted() const { return stretches_ ? minimumWidth() : qMax(minimumWidth(), label->sizeHint().width()); }

    bool stretches_;
    int width_ = 0;
};

} // namespace

void frmBook::setPanelText(int index, const QString& text)
{
    panels[index]->setText(text);
    static_cast<StatusFrame*>(panels[index]->parentWidget())->textChanged();
}

void frmBook::buildStatusBar()
{
    const int minimum[4] = {200, 180, 110, 160};
    for (int i = 0; i < 4; ++i) {
        auto* frame = new StatusFrame(this, minimum[i], i == 0);
        panels[i] = frame->label;
        statusBar()->addWidget(frame, i == 0 ? 1 : 0);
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
    // A screen reader names the list by what it holds now.
    if (columns.size() > 1)
        ListView1->setAccessibleName(columns[1].caption == QStringLiteral("标题") ? QStringLiteral("章节列表")
                                                                                  : QStringLiteral("小说列表"));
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
    page_->loads()->ask(QUrl(QStringLiteral("about:blank")));
    // The contents pages an earlier run left behind their chapters, as the window opens: the pane tells them from
    // those this run has still to write.
    core::ContentsBehind::takeStartMarks(ctx_.DBConnection, ctx_.contentsBehindNotes);
    loadLibrary();
    if (ctx_.settings.bIsNotify == QLatin1String("1")) {
        tray_ = new core::widgets::TrayIcon(this);
        tray_->AddTrayIcon(this, menu(cmd::mnuTray));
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
    const QString address = handedAddress_;
    if (!address.isNull()) {
        // Straight to the add-novel dialog: the user's clipboard stays theirs.
        if (QAction* a = command(cmd::mnuNew); a && a->isEnabled() && book_.addNovelAt)
            book_.addNovelAt(address);
        return;
    }
    if (ctx_.settings.bIsAutoMin == QLatin1String("1"))
        showMinimized();
    // The update at start-up begins once the pane's first page is in: until then the web engine's own start keeps
    // this thread busy (its frames and its browser side run here), and a run begun beside it waits for the window
    // thread at every turn while it slows that start.
    if (ctx_.settings.bIsAutoAllReNew == QLatin1String("1"))
        afterFirstPaint([this] {
            afterPaneStarted([this] {
                if (QAction* a = command(cmd::mnuAllReNew); a && a->isEnabled())
                    a->trigger();
            });
        });
}

void frmBook::afterPaneStarted(std::function<void()> step)
{
    if (paneFirstLoaded_) {
        QTimer::singleShot(0, this, std::move(step));
        return;
    }
    // Whichever comes first runs the step; the other finds it gone.
    auto once = std::make_shared<std::function<void()>>(std::move(step));
    const auto run = [once] {
        if (auto s = std::exchange(*once, nullptr))
            s();
    };
    connect(Web1, &QWebEngineView::loadFinished, this, [this, run] { QTimer::singleShot(0, this, run); },
            Qt::SingleShotConnection);
    QTimer::singleShot(kPaneStartMs, this, run);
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
    if (!book_.Form_Unload()) {
        // A refused close (a run or a build goes on) keeps the tray icon: the window stays reachable from it.
        event->ignore();
        return;
    }
    if (ctx_.settings.bIsNotify == QLatin1String("1") && tray_)
        tray_->RemoveTrayIcon();
    // The program ends: each window still open closes as its close box closes it, so it gives back what it took
    // (the full-screen reader writes its read marks) while this window is still there.
    core::widgets::CloseOtherWindows(this);
    event->accept();
}

void frmBook::tmrAutoRenew_Timer()
{
    autoRenewTick();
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
    auto set = [this](core::CommandName menuName, const QString& value) {
        const bool on = value == QLatin1String("1");
        command(menuName)->setChecked(on);
        return on;
    };
    Toolbar1->setVisible(set(cmd::mnuToolbar, s.bIsVisibleToolBar));
    statusBar()->setVisible(set(cmd::mnuStatusBar, s.bIsVisibleStatusBar));
    picSearchBar->setVisible(set(cmd::mnuNav, s.bIsVisibleNav));
    const bool grid = set(cmd::mnuCellLine, s.bIsVisibleCellLine);
    ListView1->setCellLines(grid);
}

void frmBook::toggleBar(core::CommandName menuName, const QString& settingKey)
{
    QAction* a = command(menuName);
    const core::Settings::Key* key = core::Settings::findKey(settingKey);
    if (!a || !key)
        return;
    ctx_.settings.value(*key) = a->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    book_.saveSettings({settingKey});
    applyBars();
    if (menuName != cmd::mnuCellLine)
        Form_Resize();
}

void frmBook::applySkin(int skin)
{
    command(cmd::mnuSkin1)->setChecked(skin != 2);
    command(cmd::mnuSkin2)->setChecked(skin == 2);
    const QString value = skin == 2 ? QStringLiteral("2") : QStringLiteral("1");
    if (ctx_.settings.Skin != value && activated_) {
        ctx_.settings.Skin = value;
        book_.saveSettings({QStringLiteral("Skin")});
    }
    Toolbar1->setToolButtonStyle(skin == 2 ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonTextUnderIcon);
    Toolbar1->setIconSize(skin == 2 ? QSize(16, 16) : QSize(24, 24));
    for (QAction* a : Toolbar1->actions()) {
        if (!a->data().toString().isEmpty())
            a->setIcon(Pictures::mainToolIcon(a->data().toString()));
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
    // The entries keep their place in the menu: in the full-screen layout the bars are off, their entries say so
    // and wait for the layout to be restored.
    for (const auto& [name, setting] : kBars) {
        book_.commands().setEnabled(name, show);
        const QString& value = ctx_.settings.value(*core::Settings::findKey(QString::fromLatin1(setting)));
        if (name != cmd::mnuCellLine)
            command(name)->setChecked(show && value == QLatin1String("1"));
    }
    command(cmd::mnuAllScreen)->setChecked(full);
    if (QAction* b = command(cmd::tbrWeb::AllScreen))
        b->setChecked(full);
    Form_Resize();
}

void frmBook::takeNavigation(const QUrl& url)
{
    if (!page_ || ++navigationsTaken_ <= navigationsSuperseded_)
        return;
    paneLoading_ = false;
    paneStarted_ = false;
    navigationTarget_ = url;
    page_->loads()->ask(url);
}

bool frmBook::isNavigationPending() const
{
    return navigationsTaken_ < book_.navigations() && navigationsSuperseded_ < book_.navigations();
}

QUrl frmBook::paneUrl() const
{
    if (isNavigationPending())
        return book_.lastNavigation();
    if (paneLoading_ && !paneTarget_.isEmpty())
        return paneTarget_;
    return navigationTarget_.isEmpty() ? Web1->url() : navigationTarget_;
}

void frmBook::ShowHtml(const QString& html)
{
    // What was asked of the pane before this page is no longer what it shows.
    navigationsSuperseded_ = book_.navigations();
    navigationTarget_ = QUrl();
    paneReloads_ = 0;
    const QString path = ctx_.ProgramFolder + QStringLiteral("/temp/pane.htm");
    QString error;
    paneLoading_ = true;
    paneStarted_ = false;
    // The pages name their charset (the templates say gb2312), and the pane reads the file by it.
    if (core::WriteHtmlPage(html, path, &error)) {
        // Each load its own address, so the end of an earlier load of the same file is not taken for this one's.
        paneTarget_ = QUrl::fromLocalFile(path);
        paneTarget_.setQuery(QStringLiteral("load=") + QString::number(++paneLoads_));
        page_->loads()->ask(paneTarget_);
    } else {
        paneTarget_ = QUrl();
        page_->loads()->forget();
        Web1->setHtml(html.left(1024 * 1024));
    }
}

void frmBook::onPaneLoadingChanged(const QWebEngineLoadingInfo& info)
{
    // The page a navigation sent the pane to is in (or failed), or another page began after it and took its place;
    // the end of the page it replaces says nothing of it.
    if (!navigationTarget_.isEmpty()) {
        const bool target = core::PageLoads::samePage(info.url(), navigationTarget_);
        const bool started = info.status() == QWebEngineLoadingInfo::LoadStartedStatus;
        if ((target && !started) || (!target && started))
            navigationTarget_ = QUrl();
    }
    if (!paneLoading_) {
        // The page came in afresh (the reader's 刷新, a renderer started again): from its file, without what scripts
        // had put into it since.
        if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus && !paneTarget_.isEmpty() &&
            core::PageLoads::samePage(info.url(), paneTarget_))
            emit paneLoaded();
        return;
    }
    // Only the end of this load counts: the end of the page it replaces (the start page, a list) may come first.
    // The pane may report the file with another spelling of its path, so the files are compared.
    const QUrl url = info.url();
    const bool ours = paneTarget_.isEmpty() ? !url.isLocalFile() : core::PageLoads::samePage(url, paneTarget_);
    // Nothing the window asked for since this page: what else takes the pane is not what it is to show.
    const bool stillOurs = !paneTarget_.isEmpty() && !isNavigationPending() &&
                           navigationsSuperseded_ == book_.navigations() && paneReloads_ < kMostPaneReloads;
    const auto askAgain = [this] {
        ++paneReloads_;
        paneStarted_ = false;
        page_->loads()->ask(paneTarget_);
    };
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
        // An earlier page of ours coming back (the engine going back to the page it had in) gives way to ours
        // again, a few times at most.
        const bool earlierOfOurs = !ours && !paneTarget_.isEmpty() && url.isLocalFile() &&
                                   QFileInfo(url.toLocalFile()) == QFileInfo(paneTarget_.toLocalFile());
        if (earlierOfOurs && stillOurs) {
            askAgain();
            return;
        }
        // Another page asked for after ours had started replaces it: ours will never be in.
        if (ours)
            paneStarted_ = true;
        else if (paneStarted_)
            endPaneLoad();
        return;
    }
    // Ours broken off by the engine, not by a page asked for since: asked for again.
    if (ours && info.status() != QWebEngineLoadingInfo::LoadSucceededStatus && stillOurs) {
        askAgain();
        return;
    }
    if (ours)
        endPaneLoad();
}

void frmBook::endPaneLoad()
{
    paneLoading_ = false;
    paneStarted_ = false;
    emit paneLoaded();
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
        if (QAction* a = command(cmd::mnuNews); a && a->isEnabled())
            a->trigger();
    } else if (!book_.DownListHtml.isEmpty()) {
        showDownList(update::ProgressPage::textToShow(book_.state));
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
