/*
 * Connects the reading commands to the main window's menus and web toolbar. The constructor
 * creates the menu entries through the hooks, then joins command names to handlers, with several
 * names often sharing one. The handlers pass the work to services or dialogs and show the result
 * by loading or reloading the pane. Bookmarking is asynchronous and guarded by a flag; the
 * bookmark and reading-settings dialogs report a change through ctx_.bIsCancel.
 */
#include "reading/ui/readingjoin.h"

#include "core/novelqueries.h"
#include "core/programcontext.h"
#include "mainwindow/bookwindow.h"
#include "reading/bookmarkservice.h"
#include "reading/chapterconverter.h"
#include "reading/fulltextpage.h"
#include "reading/panecommands.h"
#include "reading/ui/frmbookmark.h"
#include "reading/ui/frmcontentset.h"
#include "reading/ui/frmmodel.h"
#include "reading/ui/frmvbwebview.h"
#include "reading/ui/panebookmark.h"

#include <QAction>
#include <QTimer>
#include <QWebEngineView>

namespace reading {

ReadingJoin::ReadingJoin(core::ProgramContext& ctx, mainwindow::BookWindow& window, QWebEngineView* pane,
                         QWidget* parent, Hooks hooks)
    : QObject(parent), ctx_(ctx), window_(window), pane_(pane), parent_(parent), hooks_(std::move(hooks))
{
    // The parameter was moved from in the initialiser list, so the body must use hooks_.
    const auto& addMenu = hooks_.addMenu;
    const auto& addCommand = hooks_.addCommand;
    // A toolbar button's command runs with the toolbar off, so a second click cannot start one inside it; the
    // drop-down items leave it as it is.
    auto join = [this](const QString& name, std::function<void()> handler) {
        // "tbrWeb.Bookmark" gets the wrapper below, while "tbrWeb.menu.BookmarkAdd" and
        // "mnuBookmark" are joined as they are. The toolbar is tested once, here: if there is none
        // yet, the handler stays unwrapped.
        if (!name.startsWith(QLatin1String("tbrWeb.")) || name.startsWith(QLatin1String("tbrWeb.menu.")) ||
            !hooks_.webToolbar) {
            hooks_.join(name, std::move(handler));
            return;
        }
        hooks_.join(name, [this, handler = std::move(handler)] {
            // A handler may run a dialog with its own event loop, during which the toolbar can be
            // destroyed; the guarded pointer shows that before it is enabled again.
            QPointer<QWidget> bar(hooks_.webToolbar);
            bar->setEnabled(false);
            // The toolbar stays off only until the handler returns. Work that continues after
            // that, such as waiting for a page to answer, needs its own guard.
            handler();
            if (bar)
                bar->setEnabled(true);
        });
    };
    addCommand(QStringLiteral("mnuView"), QStringLiteral("mnuBookmarkList"), QStringLiteral("书签列表"));
    addCommand(QStringLiteral("mnuView"), QStringLiteral("mnuBookmarkManage"), QStringLiteral("书签整理"));
    addCommand(QStringLiteral("extmnuTitle"), QStringLiteral("mnuBookmark"), QStringLiteral("添加书签"));
    addCommand(QStringLiteral("extmnuTitle"), QStringLiteral("mnuBookmarkEnter"), QStringLiteral("跳至本书书签"));
    addCommand(QStringLiteral("extmnuTitle"), QStringLiteral("mnuAllText"), QStringLiteral("全文阅读"));
    addCommand(QStringLiteral("extmnuTitle"), QStringLiteral("mnuSetGood"), QStringLiteral("按当前设置样式转换"));
    // The submenu has to exist before the four commands below name it as their parent.
    addMenu(QStringLiteral("extmnuTitle"), QStringLiteral("mnuTranContent"), QStringLiteral("简繁体转换"));
    addCommand(QStringLiteral("mnuTranContent"), QStringLiteral("mnubig5"), QStringLiteral("转换为繁体"));
    addCommand(QStringLiteral("mnuTranContent"), QStringLiteral("mnuGB2312"), QStringLiteral("转换为简体"));
    addCommand(QStringLiteral("mnuTranContent"), QStringLiteral("mnubig5charset"),
               QStringLiteral("转换为繁体中文(Big5)码"));
    addCommand(QStringLiteral("mnuTranContent"), QStringLiteral("mnugb2312charset"),
               QStringLiteral("转换为简体中文(GB2312)码"));
    addCommand(QStringLiteral("extmnuTitle"), QStringLiteral("mnuAutoTypeset"), QStringLiteral("自动排版"));
    addCommand(QStringLiteral("extmnuTitle"), QStringLiteral("mnuAllSetGood"), QStringLiteral("所有章节内容优化"));
    // The command is only hidden: it exists and gets its handler below like the others.
    if (QAction* hidden = hooks_.command(QStringLiteral("mnuAllSetGood")))
        hidden->setVisible(false);
    addCommand(QStringLiteral("extBookBatch"), QStringLiteral("extContentSetGood"),
               QStringLiteral("各章节按当前设置样式转换"));

    for (const char* name : {"mnuBookmark", "tbrWeb.Bookmark", "tbrWeb.menu.BookmarkAdd"})
        join(QString::fromLatin1(name), [this] { AddBookmark(); });
    for (const char* name : {"mnuBookmarkEnter", "tbrWeb.BookmarkEnter", "tbrWeb.menu.BookmarkEnter"})
        join(QString::fromLatin1(name), [this] { mnuBookmarkEnter_Click(); });
    for (const char* name : {"mnuBookmarkList", "tbrWeb.Bookmarks"})
        join(QString::fromLatin1(name), [this] { mnuBookmarkList_Click(); });
    join(QStringLiteral("mnuBookmarkManage"), [this] { mnuBookmarkManage_Click(); });
    for (const char* name : {"mnuAllText", "tbrWeb.AllText", "tbrWeb.menu.AllText"})
        join(QString::fromLatin1(name), [this] { ShowFullText(); });
    const std::pair<const char*, int> modes[] = {
        {"mnuSetGood", ChapterConverter::Restyle},     {"mnubig5", ChapterConverter::ToTraditional},
        {"mnuGB2312", ChapterConverter::ToSimplified}, {"mnuAutoTypeset", ChapterConverter::Typeset},
        {"mnubig5charset", ChapterConverter::ToBig5},  {"mnugb2312charset", ChapterConverter::ToGb2312}};
    // The mode is copied into each handler, since the handlers outlive both the loop and the local
    // table.
    for (const auto& [name, mode] : modes)
        join(QString::fromLatin1(name), [this, mode = mode] { ConvertChapters(mode); });
    join(QStringLiteral("mnuAllSetGood"), [this] { ChapterConverter::mnuAllSetGood_Click(window_); });
    join(QStringLiteral("extContentSetGood"), [this] { ChapterConverter::extContentSetGood_Click(window_); });
    for (const char* name : {"mnuContentSet", "tbrWeb.ContentSet"})
        join(QString::fromLatin1(name), [this] { mnuContentSet_Click(); });
    for (const char* name : {"mnuAllScreen", "tbrWeb.AllScreen"})
        join(QString::fromLatin1(name), [this] { mnuAllScreen_Click(); });
    join(QStringLiteral("tbrWeb.IEOpen"), [this] { PaneCommands::extIEOpen_Click(window_); });
    join(QStringLiteral("tbrWeb.Edit"), [this] { EditChapter(); });
    addCommand(QStringLiteral("mnuInfo"), QStringLiteral("mnuModel"), QStringLiteral("自定义显示样式模板"));
    join(QStringLiteral("mnuModel"), [this] { mnuModel_Click(); });
    addCommand(QStringLiteral("mnuInfo"), QStringLiteral("mnuNovelArray"), QStringLiteral("小说排行榜"));
    join(QStringLiteral("mnuNovelArray"), [this] { mnuNovelArray_Click(); });
    // The lookup works only after the command has been added above; if none is found, no shortcut
    // is set.
    if (QAction* add = hooks_.command(QStringLiteral("mnuBookmark")))
        add->setShortcut(QKeySequence(QStringLiteral("Ctrl+K")));
    // Reached from a link of the list page: the dialog opens once the pane's navigation event has returned.
    window_.bookmarkManage = [this] { QTimer::singleShot(0, this, [this] { mnuBookmarkManage_Click(); }); };
}

void ReadingJoin::AddBookmark()
{
    // adding_ turns away a second bookmark while the page has not yet answered for the first.
    if (adding_ || !window_.novelSelected() || window_.list().count() == 0)
        return;
    const int position = window_.FirstSelectedIndex();
    // Position 0 means that no row is selected, so there is no chapter to attach the bookmark to.
    if (position == 0)
        return;
    BookmarkService::ShownPage shown;
    shown.novelId = window_.selectedNovelId();
    shown.novelName = core::GetNovelName(ctx_, shown.novelId);
    // Here the chapter is the one selected in the list, whereas the full-screen reader takes the
    // last-read chapter from the settings.
    shown.chapterId = window_.chapterIdAt(position);
    shown.chapterTitle = window_.list().row(position).cells[0];
    shown.url = pane_->url();
    // Set before the call and cleared only in the callback, so a path that never called back would
    // block all further bookmarks.
    adding_ = true;
    PaneBookmark::add(ctx_, pane_->page(), shown, [this](bool reload) {
        adding_ = false;
        if (reload)
            pane_->reload();
    });
}

void ReadingJoin::mnuBookmarkEnter_Click()
{
    if (!window_.novelSelected() || window_.list().count() == 0)
        return;
    // An empty address means there is nowhere to jump, and the pane keeps its page.
    const QUrl url = BookmarkService(ctx_).jumpTarget(window_.selectedNovelId());
    if (!url.isEmpty())
        pane_->load(url);
}

void ReadingJoin::mnuBookmarkList_Click()
{
    const QUrl url = BookmarkService(ctx_).writeListPage();
    if (!url.isEmpty())
        pane_->load(url);
}

void ReadingJoin::mnuBookmarkManage_Click()
{
    // Set to true before the dialog opens, so a dialog that leaves it untouched counts as
    // cancelled and the pane is not reloaded.
    ctx_.bIsCancel = true;
    frmBookmark dialog(ctx_, parent_);
    dialog.exec();
    if (ctx_.bIsCancel)
        return;
    // The list page is recognised by its title and written anew, because a plain reload would show
    // the list as it was before the changes. The title compared here must match the one the list
    // page is given.
    if (pane_->title() == QStringLiteral("书签列表"))
        mnuBookmarkList_Click();
    else
        pane_->reload();
}

void ReadingJoin::mnuContentSet_Click()
{
    ctx_.bIsCancel = true;
    frmContentSet dialog(ctx_, parent_);
    dialog.exec();
    // The shown page was loaded under the old settings, so an accepted change needs a reload to
    // appear.
    if (!ctx_.bIsCancel)
        pane_->reload();
}

void ReadingJoin::mnuAllScreen_Click()
{
    // Clicking a checkable action flips its mark by itself. The paths that leave the layout alone
    // use this to set both entries back to the real state.
    auto raise = [this] {
        for (const char* name : {"mnuAllScreen", "tbrWeb.AllScreen"}) {
            if (QAction* a = hooks_.command(QString::fromLatin1(name)))
                a->setChecked(hooks_.isFullScreenLayout());
        }
    };
    if (!window_.novelSelected() || window_.list().count() == 0) {
        raise();
        return;
    }
    // With "1" reading takes place in a separate reader window; with another value the main window
    // switches its own layout instead.
    if (ctx_.settings.bIsEntireScreen == QLatin1String("1")) {
        raise();
        if (!hooks_.makePage)
            return;
        // The reader deletes itself on closing, so this test relies on reader_ turning null along
        // with the window.
        if (reader_) {
            // Already open: bring it forward rather than doing nothing.
            reader_->showFullScreen();
            reader_->raise();
            reader_->activateWindow();
            return;
        }
        window_.CurNodeIndex = -1;
        reader_ = new frmView(ctx_, window_, hooks_.makePage, parent_);
        reader_->showFullScreenWhenLoaded();
        return;
    }
    // Each call reverses the current layout. The focus then goes to the pane, so that keys reach
    // the page and not the control used last.
    hooks_.setFullScreenLayout(!hooks_.isFullScreenLayout());
    pane_->setFocus();
}

void ReadingJoin::mnuModel_Click()
{
    frmModel dialog(ctx_, parent_);
    dialog.exec();
    // Whatever the dialog did, the active style's template is read again.
    TemplateStore::ReloadArticleTemplate(ctx_);
}

void ReadingJoin::mnuNovelArray_Click()
{
    frmVBWebView view(
        ctx_,
        [this] {
            // The add-novel dialog opens in add mode and takes the clipboard's address and name.
            if (QAction* add = hooks_.command(QStringLiteral("mnuNew")); add && add->isEnabled())
                add->trigger();
            window_.CurNodeIndex = -1;
        },
        parent_);
    // exec() returns only when the window closes, which keeps the view on the stack and its
    // callback alive while links are followed.
    view.exec();
}

void ReadingJoin::EditChapter()
{
    // The built-in HTML editor is not part of the program yet: without an outside editor, say so instead of
    // doing nothing.
    if (PaneCommands::editInOtherEditor(window_))
        return;
    // The message appears only if the setup is incomplete: "1" with a blank editor path brings it
    // up, while "1" with a path filled in ends silently here.
    if (ctx_.settings.bIsOtherEditor != QLatin1String("1") || ctx_.settings.OtherEditor.trimmed().isEmpty())
        ctx_.message(QStringLiteral("请先在“参数设置”中指定外部编辑器，再编辑章节内容。"), core::MessageIcon::Information);
}

void ReadingJoin::ShowFullText()
{
    FullTextPage::ShowFullText(window_);
}

void ReadingJoin::ConvertChapters(int mode)
{
    // The mode is one of the ChapterConverter values from the constructor's table. The pane is
    // reloaded only if the converter returns true; otherwise the shown page and its scroll
    // position stay.
    if (ChapterConverter::ConvertChapters(window_, mode))
        pane_->reload();
}

} // namespace reading
