#include "mainwindow/ui/bookchrome.h"

#include "core/programcontext.h"
#include "download/downloadservice.h"
#include "ebooks/ui/frmhelp.h"
#include "mainwindow/chrome/browsertoolbar.h"
#include "mainwindow/chrome/frmabout.h"
#include "mainwindow/chrome/frmdaytip.h"
#include "mainwindow/chrome/frmmessage.h"
#include "mainwindow/chrome/frmtoolbar.h"
#include "mainwindow/chrome/x11keystate.h"
#include "mainwindow/commandset.h"
#include "mainwindow/instanceguard.h"
#include "mainwindow/ui/frmbook.h"
#include "mainwindow/ui/runjoin.h"

#include "library/join/libraryjoin.h"
#include "library/librarycommands.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QToolBar>
#include <QTreeView>

namespace mainwindow {

BookChrome::BookChrome(frmBook& window, BrowserToolbar& browserToolbar, CommandSet& set)
    : QObject(&window), window_(window), browserToolbar_(browserToolbar),
      bossKey_([&window] { return window.ctx_.settings.BossKey; }, window.bIsBossHiding),
      mainToolbar_(window.book().toolbarEnabled), launchers_(window.ctx_)
{
    core::ProgramContext& ctx = window.ctx_;
    BookWindow& book = window.book();

    // ---- Main toolbar and launchers ----
    mainToolbar_.run = [this](const QString& name) { runCommand(name); };
    connect(&mainToolbar_, &MainToolbar::enabledChanged, window.Toolbar1, &QWidget::setEnabled);
    launchers_.openMail = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    const QString help = QStringLiteral("mnuH");
    // Help opens the help file in the program's own window, or with the desktop's viewer when the user prefers it.
    set.add(QStringLiteral("mnuHelp"), QStringLiteral("帮助"), [&window] { ebooks::frmHelp::ShowHelp(window.ctx_, &window); })
        .in(help)
        .key(QStringLiteral("F1"));
    set.add(QStringLiteral("mnuDayTip"), QStringLiteral("每日一贴(&D)"), [this] { mnuDayTip_Click(); }).in(help);
    set.add(QStringLiteral("mnuNews"), QStringLiteral("最新版本情况"), [this] { launchers_.mnuNews_Click(); }).in(help);
    set.add(QStringLiteral("mnuMail"), QStringLiteral("意见建议(&M)"), [this] { launchers_.mnuIdea_Click(); }).in(help);
    set.add(QStringLiteral("mnuAbout"), QStringLiteral("关于(&A)"), [this] { mnuAbout_Click(); }).in(help);
    set.add(QStringLiteral("mnuToolbarDefine"), QStringLiteral("自定义工具栏"), [this] { mnuToolbarDefine_Click(); })
        .in(QStringLiteral("mnuView"));
    launchers_.fillNavTree = [&book] { book.FillNavTree(); };
    launchers_.closeProgram = [&window] {
        window.close();
        QCoreApplication::exit(0);
    };

    // ---- Hand-off ----
    handOff_.novelDialogOpen = [this] { return novelDialogOpen ? novelDialogOpen() : addNovelShowing(); };
    handOff_.dropping = [&book] { return book.bIsLoading || book.bIsMakeBook; };
    handOff_.mnuViewTray = [this] { mnuViewTray_Click(); };
    // 打开 of the tray menu: only a minimised window comes back (not one the boss key hides).
    set.add(QStringLiteral("mnuViewTray"), QStringLiteral("打开(&O)"), [this] { mnuViewTray_Click(); })
        .in(QStringLiteral("mnuTray"));
    handOff_.setClipboard = [](const QString& text) {
        if (QClipboard* clipboard = QApplication::clipboard())
            clipboard->setText(text);
    };
    // The library's New takes the address itself as well, so a clipboard that cannot be written loses nothing.
    handOff_.mnuNew = [this](const QString& address) {
        if (!handToLibrary(address))
            runCommand(QStringLiteral("mnuNew"));
    };

    // ---- Boss key: the list and the page through the window's state, the tree here ----
    book.checkBossKey = [this](int key, int shift) { bossKey_.CheckBossKey(key, shift); };
    bossKey_.hideWindow = [&window] { window.hide(); };
    bossKey_.showWindow = [&window] {
        window.show();
        window.raise();
        window.activateWindow();
    };
    bossKey_.windowHidden = [&window] { return window.isHidden(); };
    bossKey_.keyDown = [](int key) { return X11KeyState::isDown(key); };
    tree_ = window.tvwBar;
    window.tvwBar->installEventFilter(this);

    // ---- New-chapter popup ----
    if (RunJoin* runs = window.runs()) {
        // Both download paths store chapters: one by one, and the parallel queue.
        runs->service().contentStore().showNewChapterMessage = [this] { showNewChapterMessage(); };
        runs->service().queue().showNewChapterMessage = [this] { showNewChapterMessage(); };
    }
    connect(&book, &BookWindow::unloading, this, &BookChrome::closePopup);
    Q_UNUSED(ctx);
}

BookChrome::~BookChrome()
{
    // Gone with the window, not at a later turn of the event loop: the popup writes to the program context as it
    // goes, and at exit that context ends before the application deletes the windows left over.
    closePopup();
    delete popup_.data();
}

void BookChrome::listen(InstanceGuard& guard)
{
    connect(&guard, &InstanceGuard::handedOff, &handOff_, &HandOff::setText);
    // A later start on the same data folder brings this window to the front, so the user sees it already runs.
    connect(&guard, &InstanceGuard::anotherStarted, this, [this] { mnuViewTray_Click(); });
}

bool BookChrome::handToLibrary(const QString& address)
{
    if (auto* join = qobject_cast<library::LibraryJoin*>(window_.library_)) {
        join->commands().handOff(address);
        return true;
    }
    return false;
}

bool BookChrome::addNovelShowing() const
{
    if (auto* join = qobject_cast<library::LibraryJoin*>(window_.library_))
        return join->commands().novelDialogOpen();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && qstrcmp(w->metaObject()->className(), "library::frmAddNovel") == 0)
            return true;
    }
    return false;
}

void BookChrome::runCommand(const QString& name)
{
    QAction* a = window_.command(name);
    if (a && window_.book().commands().isBuilt(name) && a->isEnabled())
        a->trigger();
}

void BookChrome::joinToolbar()
{
    const CommandSet& set = window_.commandSet();
    auto built = [&set](const QString& name) {
        const CommandDecl* d = set.find(name);
        return d && d->run && !d->notBuilt;
    };
    for (const MainToolbarButton& b : MainToolbar::buttons()) {
        if (b.key.isEmpty())
            continue;
        const QString key = b.key;
        if (built(MainToolbar::commandForButton(key)))
            window_.joinCommand(QStringLiteral("Toolbar1.") + key, [this, key] { mainToolbar_.Toolbar1_ButtonClick(key); });
        for (const auto& item : b.menu) {
            const QString itemKey = item.first;
            if (built(MainToolbar::commandForMenuItem(itemKey)))
                window_.joinCommand(QStringLiteral("Toolbar1.menu.") + itemKey,
                                    [this, itemKey] { mainToolbar_.Toolbar1_ButtonMenuClick(itemKey); });
        }
    }
}

void BookChrome::mnuViewTray_Click()
{
    if (!window_.isMinimized())
        return;
    window_.showMaximized();
    window_.raise();
    window_.activateWindow();
}

void BookChrome::showNewChapterMessage()
{
    core::ProgramContext& ctx = window_.ctx_;
    if (popup_ && popup_->isVisible())
        return;
    popup_ = new frmMessage(ctx);
    popup_->setAttribute(Qt::WA_DeleteOnClose);
    popup_->openPage = [this](const QString& page) { window_.book().navigate(QUrl::fromLocalFile(page)); };
    popup_->viewRecentDown = [this] {
        if (RunJoin* runs = window_.runs())
            runs->service().logPages().mnuDownLatest(100);
    };
    popup_->bringMainWindowForward = [this] {
        if (window_.isMinimized())
            window_.showNormal();
        window_.show();
        window_.raise();
        window_.activateWindow();
    };
    popup_->Form_Load();
}

void BookChrome::closePopup()
{
    if (popup_)
        popup_->close();
}

void BookChrome::mnuAbout_Click()
{
    frmAbout box(window_.ctx_, &window_);
    box.exec();
}

void BookChrome::mnuDayTip_Click()
{
    frmDayTip tip(&window_);
    tip.exec();
}

void BookChrome::mnuToolbarDefine_Click()
{
    frmToolBar dialog(window_.ctx_, browserToolbar_, &window_);
    dialog.exec();
}

bool BookChrome::eventFilter(QObject* watched, QEvent* event)
{
    // The tree is compared as it was when the filter went in: its events also arrive while the window is being
    // destroyed, when the window's members may no longer be read.
    if (watched == tree_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        bossKey_.CheckBossKey(key->key(), BossKey::shiftState(key->modifiers()), key->isAutoRepeat());
    }
    return QObject::eventFilter(watched, event);
}

} // namespace mainwindow
