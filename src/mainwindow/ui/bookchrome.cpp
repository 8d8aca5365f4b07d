#include "mainwindow/ui/bookchrome.h"

#include "core/programcontext.h"
#include "download/downloadservice.h"
#include "mainwindow/chrome/browsertoolbar.h"
#include "mainwindow/chrome/frmabout.h"
#include "mainwindow/chrome/frmdaytip.h"
#include "mainwindow/chrome/frmmessage.h"
#include "mainwindow/chrome/frmtoolbar.h"
#include "mainwindow/chrome/x11keystate.h"
#include "mainwindow/instanceguard.h"
#include "mainwindow/ui/frmbook.h"
#include "mainwindow/ui/runjoin.h"

#ifdef PELVORA_HAVE_LIBRARY_JOIN
#include "library/join/libraryjoin.h"
#include "library/librarycommands.h"
#endif

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QToolBar>
#include <QTreeView>

namespace mainwindow {

BookChrome::BookChrome(frmBook& window, BrowserToolbar& browserToolbar)
    : QObject(&window), window_(window), browserToolbar_(browserToolbar),
      bossKey_([&window] { return window.ctx_.settings.BossKey; }, window.bIsBossHiding),
      mainToolbar_(window.book().toolbarEnabled), launchers_(window.ctx_)
{
    core::ProgramContext& ctx = window.ctx_;
    BookWindow& book = window.book();

    // ---- Main toolbar and launchers ----
    mainToolbar_.run = [this](const QString& name) { runCommand(name); };
    connect(&mainToolbar_, &MainToolbar::enabledChanged, window.Toolbar1, &QWidget::setEnabled);
    connect(&book.commands(), &CommandTable::changed, this, &BookChrome::joinToolbar);
    joinToolbar(QString());
    launchers_.openMail = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    window.joinCommand(QStringLiteral("mnuAbout"), [this] { mnuAbout_Click(); });
    window.joinCommand(QStringLiteral("mnuDayTip"), [this] { mnuDayTip_Click(); });
    window.joinCommand(QStringLiteral("mnuToolbarDefine"), [this] { mnuToolbarDefine_Click(); });
    window.joinCommand(QStringLiteral("mnuHelp"), [this] { launchers_.mnuHelp_Click(); });
    window.joinCommand(QStringLiteral("mnuNews"), [this] { launchers_.mnuNews_Click(); });
    for (const QString& name : {QStringLiteral("mnuIdea"), QStringLiteral("mnuMail")}) {
        if (window.command(name))
            window.joinCommand(name, [this] { launchers_.mnuIdea_Click(); });
    }
    // mnuBackUp waits for the maintenance wizard; until then it stays disabled.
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
    window.joinCommand(QStringLiteral("mnuViewTray"), [this] { mnuViewTray_Click(); });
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
    closePopup();
}

void BookChrome::listen(InstanceGuard& guard)
{
    connect(&guard, &InstanceGuard::handedOff, &handOff_, &HandOff::setText);
}

bool BookChrome::handToLibrary(const QString& address)
{
#ifdef PELVORA_HAVE_LIBRARY_JOIN
    if (auto* join = qobject_cast<library::LibraryJoin*>(window_.library_)) {
        join->commands().handOff(address);
        return true;
    }
#else
    Q_UNUSED(address);
#endif
    return false;
}

bool BookChrome::addNovelShowing() const
{
#ifdef PELVORA_HAVE_LIBRARY_JOIN
    if (auto* join = qobject_cast<library::LibraryJoin*>(window_.library_))
        return join->commands().novelDialogOpen();
#endif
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

void BookChrome::joinToolbar(const QString& changed)
{
    const CommandTable& table = window_.book().commands();
    for (const MainToolbarButton& b : MainToolbar::buttons()) {
        if (b.key.isEmpty())
            continue;
        const QString buttonName = QStringLiteral("Toolbar1.") + b.key;
        const QString target = MainToolbar::commandForButton(b.key);
        if ((changed.isEmpty() || changed == target) && !joined_.contains(buttonName) && !table.isBuilt(buttonName) &&
            table.isBuilt(target)) {
            joined_.insert(buttonName);
            const QString key = b.key;
            window_.joinCommand(buttonName, [this, key] { mainToolbar_.Toolbar1_ButtonClick(key); });
        }
        for (const auto& item : b.menu) {
            const QString itemName = QStringLiteral("Toolbar1.menu.") + item.first;
            const QString itemTarget = MainToolbar::commandForMenuItem(item.first);
            if ((changed.isEmpty() || changed == itemTarget) && !joined_.contains(itemName) &&
                !table.isBuilt(itemName) && table.isBuilt(itemTarget)) {
                joined_.insert(itemName);
                const QString key = item.first;
                window_.joinCommand(itemName, [this, key] { mainToolbar_.Toolbar1_ButtonMenuClick(key); });
            }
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
    if (watched == window_.tvwBar && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        bossKey_.CheckBossKey(key->key(), BossKey::shiftState(key->modifiers()));
    }
    return QObject::eventFilter(watched, event);
}

} // namespace mainwindow
