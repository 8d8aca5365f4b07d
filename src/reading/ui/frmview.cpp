/*
 * Runs the reader as a frameless tool window around one browser view, with a ReaderController
 * making the decisions. Navigations and key presses from the page go into the controller, and its
 * signals come back as loads, reloads, bookmarks and the window's close. The context menu turns a
 * choice into an id and passes it to the same controller while the paging timer stands still. The
 * window deletes itself once closed, so work that finishes later checks that the reader is still
 * open.
 */
#include "reading/ui/frmview.h"

#include "core/library/novelqueries.h"
#include "core/programcontext.h"
#include "core/webscript/pageloads.h"
#include "core/widgets/whileopen.h"
#include "mainwindow/bookwindow.h"
#include "reading/ui/frmcontentset.h"
#include "reading/ui/panebookmark.h"
#include "reading/ui/panezoom.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>

namespace reading {

frmView::frmView(core::ProgramContext& ctx, mainwindow::BookWindow& main, const PageFactory& makePage, QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint | Qt::Tool), ctx_(ctx), main_(main), reader_(main)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // Its close writes the read marks: the program's end closes it also while it is not on screen.
    core::widgets::ClosesAtTheEnd(this);
    Web1 = new QWebEngineView(this);
    // The browser's own menu never shows: right clicks open the reader's menu.
    Web1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Web1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { ShowContextMenuPaused(Web1->mapToGlobal(at)); });
    // Esc closes the reader also while the page has no focus. F11 is the main window's 全屏/还原, whose key a tool
    // window shares: a second F11 here would make the key ambiguous, and it would do nothing.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            [this] { reader_.close(); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Web1);
    // The page must be in the view before the zoom script is installed and before open() at the
    // end, so that the first chapter already loads with both callbacks and the script in place.
    QWebEnginePage* page = makePage(
        Web1, [this](const QUrl& url) { return reader_.Web1_BeforeNavigate2(url); },
        [this](int key, int shift, bool own) { reader_.M_Dom_onkeydown(key, shift, own); });
    Web1->setPage(page);
    PaneZoom::install(page);
    // A dismissed menu gives 0, so an item whose id was 0 could not be told from no choice.
    execMenu = [](QMenu* menu, const QPoint& at) {
        QAction* chosen = menu->exec(at);
        return chosen ? chosen->data().toInt() : 0;
    };
    // Queued, so a navigate emitted inside the page's own navigation callback starts its load only
    // after that callback has returned.
    connect(
        &reader_, &ReaderController::navigate, this,
        [this](const QUrl& url) { core::PageLoads::load(Web1->page(), url); }, Qt::QueuedConnection);
    connect(&reader_, &ReaderController::reloadRequested, Web1, &QWebEngineView::reload);
    connect(&reader_, &ReaderController::closeRequested, this, &QWidget::close);
    connect(&reader_, &ReaderController::bookmarkRequested, this, &frmView::addBookmark);
    connect(&reader_, &ReaderController::contentSetRequested, this, [this] {
        if (frmContentSet::ask(ctx_, this, Web1->url()))
            Web1->reload();
    });
    // Comes last because open() may emit signals at once, and they would be lost before the
    // connections above exist.
    reader_.open();
}

frmView::~frmView() = default;

void frmView::showOverScreen()
{
    // Without a window manager the full-screen flag alone leaves the window at its initial size: cover the
    // screen the main window is on ourselves.
    QScreen* on = parentWidget() ? parentWidget()->screen() : screen();
    if (on)
        setGeometry(on->geometry());
    showFullScreen();
    raise();
    activateWindow();
}

void frmView::showFullScreenNow()
{
    showOverScreen();
    // Single shot: only the first finished load, successful or not, can bring the reader forward;
    // later chapters leave the windows as they are.
    connect(
        Web1, &QWebEngineView::loadFinished, this,
        [this] {
            // A window that is visible and exposed is left alone; one that is visible but not
            // exposed, or has no handle, is put over the screen again.
            if (!reader_.isClosed() && !(isVisible() && windowHandle() && windowHandle()->isExposed()))
                showOverScreen();
        },
        Qt::SingleShotConnection);
}

QMenu* frmView::buildMenu()
{
    auto* menu = new QMenu(this);
    auto item = [](QMenu* m, int id, const QString& text) { m->addAction(text)->setData(id); };
    item(menu, ReaderController::Prev, QStringLiteral("上一章"));
    item(menu, ReaderController::Next, QStringLiteral("下一章"));
    item(menu, ReaderController::Contents, QStringLiteral("回目录"));
    menu->addSeparator();
    item(menu, ReaderController::Typeset, QStringLiteral("自动排版"));
    QMenu* paging = menu->addMenu(QStringLiteral("自动翻页"));
    item(paging, ReaderController::AutoPageOff, QStringLiteral("无"));
    // The label is the id's distance from AutoPage: AutoPage + 2 reads "2秒". The ids must stay
    // consecutive and keep the seconds as their offset.
    for (int id = ReaderController::AutoPage2s; id <= ReaderController::AutoPage8s; ++id)
        item(paging, id, QString::number(id - ReaderController::AutoPage) + QStringLiteral("秒"));
    menu->addSeparator();
    item(menu, ReaderController::ContentSet, QStringLiteral("阅读设置"));
    menu->addSeparator();
    item(menu, ReaderController::Bookmark, QStringLiteral("添加书签"));
    menu->addSeparator();
    item(menu, ReaderController::Exit, QStringLiteral("退出全屏"));
    return menu;
}

void frmView::ShowContextMenuPaused(const QPoint& at)
{
    // Remembers whether paging was running. The flag is read again after the choice, so a command
    // that changes it decides whether paging resumes.
    reader_.bIsAutoPage = reader_.Timer1.isActive();
    reader_.Timer1.stop();
    QMenu* menu = buildMenu();
    const int id = execMenu(menu, at);
    delete menu;
    // Typesetting needs the page's title, which only the view has. Every other id goes to
    // menuChosen, including the 0 of a dismissed menu.
    if (id == ReaderController::Typeset)
        reader_.AutoTypesetChapter(Web1->title());
    else
        reader_.menuChosen(id);
    // The choice may have closed the reader, and a closed one must not go on paging.
    if (!reader_.isClosed() && reader_.bIsAutoPage)
        reader_.Timer1.start();
}

void frmView::addBookmark()
{
    // Novel and chapter come from the last-read ids in the settings, not from the list's
    // selection; the list only supplies the title.
    BookmarkService::ShownPage shown;
    shown.novelId = ctx_.settings.LastNovelID;
    shown.novelName = core::GetNovelName(ctx_, shown.novelId);
    shown.chapterId = ctx_.settings.LastArticleID.toLongLong();
    const int row = main_.FirstSelectedIndex();
    // Without a selected chapter row the title stays as ShownPage starts it.
    if (row > 0 && main_.list().keyAt(row).startsWith(QStringLiteral("章节")))
        shown.chapterTitle = main_.list().row(row).cells[0];
    shown.url = Web1->url();
    // The answer comes after this method has returned, when the reader may already be closed.
    PaneBookmark::add(ctx_, Web1->page(), shown, this, [this](bool reload) {
        if (reload && !reader_.isClosed())
            Web1->reload();
    });
}

void frmView::closeEvent(QCloseEvent* event)
{
    // A close that starts at the window rather than in the controller is reported to it here.
    reader_.close();
    event->accept();
}

} // namespace reading
