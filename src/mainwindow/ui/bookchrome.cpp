#include "mainwindow/ui/bookchrome.h"

#include "core/commands/chromenames.h"
#include "core/commands/commandset.h"
#include "core/commands/windownames.h"
#include "core/programcontext.h"
#include "ebooks/ui/frmhelp.h"
#include "mainwindow/chrome/browsertoolbar.h"
#include "mainwindow/chrome/frmabout.h"
#include "mainwindow/chrome/frmdaytip.h"
#include "mainwindow/chrome/frmmessage.h"
#include "mainwindow/chrome/frmtoolbar.h"
#include "mainwindow/chrome/x11keystate.h"
#include "mainwindow/chapternotice.h"
#include "mainwindow/ui/frmbook.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QToolBar>
#include <QTreeView>

namespace mainwindow {

namespace cmd = core::cmd;

BookChrome::BookChrome(frmBook& window, BrowserToolbar& browserToolbar, core::CommandSet& set)
    : QObject(&window), window_(window), browserToolbar_(browserToolbar),
      bossKey_([&window] { return window.ctx_.settings.BossKey; }, window.bIsBossHiding),
      mainToolbar_(window.book().toolbarEnabled), launchers_(window.ctx_)
{
    core::ProgramContext& ctx = window.ctx_;
    BookWindow& book = window.book();

    // ---- Main toolbar and launchers ----
    mainToolbar_.run = [this](core::CommandName name) { runCommand(name); };
    connect(&mainToolbar_, &MainToolbar::enabledChanged, window.Toolbar1, &QWidget::setEnabled);
    const core::CommandName help = cmd::mnuH;
    // Help opens the help file in the program's own window, or with the desktop's viewer when the user prefers it.
    set.add(cmd::mnuHelp, QStringLiteral("帮助"), [&window] { ebooks::frmHelp::ShowHelp(window.ctx_, &window); })
        .in(help)
        .key(QStringLiteral("F1"));
    set.add(cmd::mnuDayTip, QStringLiteral("每日一贴(&D)"), [this] { mnuDayTip_Click(); }).in(help);
    set.add(cmd::mnuNews, QStringLiteral("最新版本情况"), [this] { launchers_.mnuNews_Click(); }).in(help);
    set.add(cmd::mnuMail, QStringLiteral("意见建议(&M)"), [this] { launchers_.mnuIdea_Click(); }).in(help);
    set.add(cmd::mnuAbout, QStringLiteral("关于(&A)"), [this] { mnuAbout_Click(); }).in(help);
    set.add(cmd::mnuToolbarDefine, QStringLiteral("自定义工具栏"), [this] { mnuToolbarDefine_Click(); })
        .in(cmd::mnuView);
    launchers_.fillNavTree = [&book] { book.FillNavTree(); };
    // Installed by the application: the maintenance window of the tools, the download log of the runs.
    set.hook(QStringLiteral("Launchers.showDBMaintain"), launchers_.showDBMaintain);
    set.hook(QStringLiteral("BookChrome.viewRecentDown"), viewRecentDown);
    launchers_.closeProgram = [&window] {
        window.close();
        QCoreApplication::exit(0);
    };

    // A notice whose chapter has just left the library goes at once, with its texts.
    ctx.chaptersGone = [this, &ctx] {
        if (ChapterNotice::withdrawIfGone(ctx))
            closePopup();
    };

    // 打开 of the tray menu: only a minimised window comes back (not one the boss key hides).
    set.add(cmd::mnuViewTray, QStringLiteral("打开(&O)"), [this] { mnuViewTray_Click(); }).in(cmd::mnuTray);

    // ---- Boss key: the list and the page through the window's state, the tree here ----
    book.checkBossKey = [this](int key, int shift) { bossKey_.CheckBossKey(key, shift); };
    // The popup announcing new chapters goes with the window: nothing of the program stays on screen.
    bossKey_.hideWindow = [this, &window] {
        closePopup();
        window.hide();
    };
    bossKey_.showWindow = [&window] {
        window.show();
        window.raise();
        window.activateWindow();
    };
    bossKey_.windowHidden = [&window] { return window.isHidden(); };
    bossKey_.keyDown = [](int key) { return X11KeyState::isDown(key); };
    tree_ = window.tvwBar;
    window.tvwBar->installEventFilter(this);

    connect(&book, &BookWindow::unloading, this, &BookChrome::closePopup);
    Q_UNUSED(ctx);
}

BookChrome::~BookChrome()
{
    // Gone with the window, not at a later turn of the event loop: the popup writes to the program context as it
    // goes, and at exit that context ends before the application deletes the windows left over.
    window_.ctx_.chaptersGone = nullptr;
    closePopup();
    delete popup_.data();
}

void BookChrome::runCommand(core::CommandName name)
{
    QAction* a = window_.command(name);
    if (a && window_.book().commands().isBuilt(name) && a->isEnabled())
        a->trigger();
}

void BookChrome::joinToolbar()
{
    const core::CommandSet& set = window_.commandSet();
    auto built = [&set](std::optional<core::CommandName> name) {
        const core::CommandDecl* d = name ? set.find(*name) : nullptr;
        return d && d->run && !d->notBuilt;
    };
    // The buttons were made from the toolbar's table, under "Toolbar1." and "Toolbar1.menu." + key.
    for (const MainToolbarButton& b : MainToolbar::buttons()) {
        if (b.key.isEmpty())
            continue;
        const QString key = b.key;
        if (built(MainToolbar::commandForButton(key)))
            window_.joinCommand(QStringLiteral("Toolbar1.") + key,
                                [this, key] { mainToolbar_.Toolbar1_ButtonClick(key); });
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
    // While the boss key hides the window nothing of the program shows; the chapters stay in 查看最新下载.
    if ((popup_ && popup_->isVisible()) || bossKey_.hiding())
        return;
    // A closed popup may still wait for its deferred delete; untracked, it would outlive the window and write to a
    // program context that is gone.
    delete popup_.data();
    popup_ = new frmMessage(ctx);
    popup_->setAttribute(Qt::WA_DeleteOnClose);
    // The notice opens its chapter as a click on the chapter's row does.
    popup_->openPage = [this](const QString& page) { window_.book().openChapterPage(page); };
    popup_->noticeGone = [&ctx] { return ChapterNotice::withdrawIfGone(ctx); };
    popup_->viewRecentDown = viewRecentDown;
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
