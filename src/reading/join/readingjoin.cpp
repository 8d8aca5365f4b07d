/*
 * Declares the reading commands in a command set and carries them out on the novel and chapter
 * selected in the main window. The constructor ties menu entries, toolbar buttons and keys to
 * handlers; a handler checks the selection where it needs one, leaves the work to a service or
 * dialog, and then loads or reloads the pane if something is to be shown. The full-screen command
 * chooses between the window's own layout, reached through the hooks, and a separate reader
 * window. Rows are numbered from 1, and a selected index of 0 means no row.
 */
#include "reading/join/readingjoin.h"

#include "core/commands/commandset.h"
#include "core/commands/editornames.h"
#include "core/commands/librarynames.h"
#include "core/commands/readingnames.h"
#include "core/commands/toolbarnames.h"
#include "core/commands/windownames.h"
#include "core/library/novelqueries.h"
#include "core/programcontext.h"
#include "mainwindow/bookwindow.h"
#include "reading/bookmarkservice.h"
#include "reading/chapterconverter.h"
#include "reading/fulltextpage.h"
#include "reading/panecommands.h"
#include "reading/readingstyle.h"
#include "reading/ui/frmbookmark.h"
#include "reading/ui/frmcontentset.h"
#include "reading/ui/frmmodel.h"
#include "reading/ui/frmvbwebview.h"
#include "reading/ui/panebookmark.h"
#include "reading/ui/panezoom.h"

#include <QAction>
#include <QTimer>
#include <QWebEngineView>

namespace reading {

namespace cmd = core::cmd;

// The handlers capture this, so the object has to live as long as the set can still trigger a
// command.
ReadingJoin::ReadingJoin(core::ProgramContext& ctx, mainwindow::BookWindow& window, QWebEngineView* pane,
                         QWidget* parent, Hooks hooks, core::CommandSet& set)
    : QObject(parent), ctx_(ctx), window_(window), pane_(pane), parent_(parent), hooks_(std::move(hooks)), set_(set)
{
    // Taken from hooks_, since the parameter was already moved from in the initializer list.
    set.hook(QStringLiteral("ReadingJoin.setFullScreenLayout"), hooks_.setFullScreenLayout);
    set.hook(QStringLiteral("ReadingJoin.isFullScreenLayout"), hooks_.isFullScreenLayout);
    set.hook(QStringLiteral("ReadingJoin.makePage"), hooks_.makePage);
    if (pane_)
        PaneZoom::install(pane_->page());
    const core::CommandName view = cmd::mnuView;
    const core::CommandName title = cmd::extmnuTitle;
    const core::CommandName info = cmd::mnuInfo;
    set.add(cmd::mnuBookmarkList, QStringLiteral("书签列表"), [this] { mnuBookmarkList_Click(); })
        .in(view)
        .on(cmd::tbrWeb::Bookmarks);
    set.add(cmd::mnuBookmarkManage, QStringLiteral("书签整理"), [this] { mnuBookmarkManage_Click(); }).in(view);
    set.add(cmd::mnuBookmark, QStringLiteral("添加书签"), [this] { AddBookmark(); })
        .in(title)
        .on(cmd::tbrWeb::Bookmark)
        .on(cmd::tbrWebMenu::BookmarkAdd)
        .key(QStringLiteral("Ctrl+K"));
    set.add(cmd::mnuBookmarkEnter, QStringLiteral("跳至本书书签"), [this] { mnuBookmarkEnter_Click(); })
        .in(title)
        .on(cmd::tbrWeb::BookmarkEnter)
        .on(cmd::tbrWebMenu::BookmarkEnter);
    set.add(cmd::mnuAllText, QStringLiteral("全文阅读"), [this] { ShowFullText(); })
        .in(title)
        .on(cmd::tbrWeb::AllText)
        .on(cmd::tbrWebMenu::AllText);

    // Conversions of the selected chapters' pages.
    const core::CommandName tran = cmd::mnuTranContent;
    // One row of the table below; caption is a UTF-8 literal, and mode is handed on to
    // ConvertChapters().
    struct Conversion
    {
        core::CommandName name;
        const char* caption;
        int mode;
        core::CommandName menu;
    };
    const Conversion conversions[] = {
        {cmd::mnuSetGood, "按当前设置样式转换", ChapterConverter::Restyle, cmd::extmnuTitle},
        {cmd::mnubig5, "转换为繁体", ChapterConverter::ToTraditional, tran},
        {cmd::mnuGB2312, "转换为简体", ChapterConverter::ToSimplified, tran},
        {cmd::mnubig5charset, "转换为繁体中文(Big5)码", ChapterConverter::ToBig5, tran},
        {cmd::mnugb2312charset, "转换为简体中文(GB2312)码", ChapterConverter::ToGb2312, tran},
        {cmd::mnuAutoTypeset, "自动排版", ChapterConverter::Typeset, cmd::extmnuTitle},
    };
    set.menu(tran, QStringLiteral("简繁体转换")).in(title);
    // mode is copied into the lambda because the table is local and gone by the time a command
    // fires; capturing c by reference would dangle.
    for (const Conversion& c : conversions)
        set.add(c.name, QString::fromUtf8(c.caption), [this, mode = c.mode] { ConvertChapters(mode); }).in(c.menu);
    set.add(cmd::mnuAllSetGood, QStringLiteral("所有章节内容优化"),
            [this] { ChapterConverter::mnuAllSetGood_Click(window_); })
        .in(title)
        .hidden();
    set.add(cmd::extContentSetGood, QStringLiteral("各章节按当前设置样式转换"),
            [this] { ChapterConverter::extContentSetGood_Click(window_); })
        .in(cmd::extBookBatch);

    set.add(cmd::mnuContentSet, QStringLiteral("阅读设置(&R)"), [this] { mnuContentSet_Click(); })
        .in(info)
        .on(cmd::tbrWeb::ContentSet);
    set.add(cmd::mnuAllScreen, QStringLiteral("全屏/还原"), [this] { mnuAllScreen_Click(); })
        .in(view)
        .on(cmd::tbrWeb::AllScreen)
        .key(QStringLiteral("F11"))
        .checkable();
    set.add(cmd::extIEOpen, QStringLiteral("在外部浏览器中打开(&O)"),
            [this] { PaneCommands::extIEOpen_Click(window_); })
        .in(title)
        .on(cmd::tbrWeb::IEOpen);
    // 编辑章节内容 of the chapter menu's 编辑 and the toolbar's Edit.
    set.add(cmd::extContentEdit, QStringLiteral("编辑章节内容"), [this] { EditChapter(); })
        .in(cmd::extEdit)
        .on(cmd::tbrWeb::Edit);
    set.add(cmd::mnuModel, QStringLiteral("自定义显示样式模板"), [this] { mnuModel_Click(); }).in(info);
    set.add(cmd::mnuNovelArray, QStringLiteral("小说排行榜"), [this] { mnuNovelArray_Click(); }).in(info);
    // Reached from a link of the list page: the dialog opens once the pane's navigation event has returned.
    window_.bookmarkManage = [this] { QTimer::singleShot(0, this, [this] { mnuBookmarkManage_Click(); }); };
}

// Gives null when the set has no lookup function, so callers test the result before use.
QAction* ReadingJoin::action(core::CommandName name) const
{
    return set_.action ? set_.action(name) : nullptr;
}

// Bookmarks the first selected chapter at the pane's current address. PaneBookmark::add answers
// through a callback, and adding_ turns away a second request until that callback has run.
void ReadingJoin::AddBookmark()
{
    if (adding_ || !window_.novelSelected() || window_.list().count() == 0)
        return;
    const int position = window_.FirstSelectedIndex();
    if (position == 0)
        return;
    BookmarkService::ShownPage shown;
    shown.novelId = window_.selectedNovelId();
    shown.novelName = core::GetNovelName(ctx_, shown.novelId);
    shown.chapterId = window_.chapterIdAt(position);
    shown.chapterTitle = window_.list().row(position).cells[0];
    shown.url = pane_->url();
    // Set before the call, so that a callback run at once still leaves the flag cleared.
    adding_ = true;
    PaneBookmark::add(ctx_, pane_->page(), shown, this, [this](bool reload) {
        adding_ = false;
        if (reload)
            pane_->reload();
    });
}

void ReadingJoin::mnuBookmarkEnter_Click()
{
    if (!window_.novelSelected() || window_.list().count() == 0)
        return;
    // An empty address means there is nothing to jump to, and the pane keeps its page.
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
    if (!frmBookmark::ask(ctx_, parent_))
        return;
    // The list page is known by its title and is written anew, because a reload would only show
    // the file as it was last written.
    if (pane_->title() == QStringLiteral("书签列表"))
        mnuBookmarkList_Click();
    else
        pane_->reload();
}

void ReadingJoin::mnuContentSet_Click()
{
    if (frmContentSet::ask(ctx_, parent_, pane_->url()))
        pane_->reload();
}

// Leaving is tested before entering. With neither mode on, bIsEntireScreen "1" opens the reader
// and any other value switches the window's layout.
void ReadingJoin::mnuAllScreen_Click()
{
    // A checkable action flips its own tick when triggered, even if the layout then stays as it
    // was. This sets both actions back to the layout's real state: opening the reader, for
    // example, ticks the command while isFullScreenLayout() is still false, so the tick is
    // removed.
    auto raise = [this] {
        for (const core::CommandName name : {cmd::mnuAllScreen, cmd::tbrWeb::AllScreen}) {
            if (QAction* a = action(name))
                a->setChecked(hooks_.isFullScreenLayout());
        }
    };
    // The key always leaves the mode the window is in: the reader, which covers the screen while it is shown,
    // closes, and the layout is restored whatever the option or the novel says now (the option may have been
    // ticked, or the list emptied, since the layout was entered).
    if (reader_ && reader_->isVisible()) {
        raise();
        reader_->reader().close();
        return;
    }
    if (hooks_.isFullScreenLayout()) {
        hooks_.setFullScreenLayout(false);
        pane_->setFocus();
        return;
    }
    // There is nothing to read, so only the tick is undone.
    if (!window_.novelSelected() || window_.list().count() == 0) {
        raise();
        return;
    }
    if (ctx_.settings.bIsEntireScreen == QLatin1String("1")) {
        raise();
        if (!hooks_.makePage)
            return;
        if (reader_) {
            // Already open: bring it forward rather than doing nothing.
            reader_->showOverScreen();
            return;
        }
        window_.CurNodeIndex = -1;
        // reader_ is a QPointer and turns null by itself when the window is deleted, so a later
        // press builds a new reader instead of using a dead pointer.
        reader_ = new frmView(ctx_, window_, hooks_.makePage, parent_);
        reader_->showFullScreenNow();
        return;
    }
    hooks_.setFullScreenLayout(true);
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
    // The callback opens the add-novel dialog only if its command exists and is enabled and the
    // window has addNovelAt set; otherwise the handed-over address is dropped. CurNodeIndex is
    // reset in either case.
    frmVBWebView view(
        ctx_,
        [this](const QString& handOff) {
            // The add-novel dialog opens in add mode with the page's contents address and name.
            if (QAction* add = action(cmd::mnuNew); add && add->isEnabled() && window_.addNovelAt)
                window_.addNovelAt(handOff);
            window_.CurNodeIndex = -1;
        },
        parent_);
    view.exec();
}

// PaneCommands::EditChapter also returns true when no chapter is selected or its file is missing,
// so the message appears only for a page that no editor can open.
void ReadingJoin::EditChapter()
{
    // Without the HTML editor in the program only an outside editor can edit: say so instead of doing nothing.
    if (!PaneCommands::EditChapter(window_))
        ctx_.message(QStringLiteral("请先在“参数设置”中指定外部编辑器，再编辑章节内容。"),
                     core::MessageIcon::Information);
}

void ReadingJoin::ShowFullText()
{
    FullTextPage::ShowFullText(window_);
}

// mode is one of the ChapterConverter values from the constructor's table; the pane is reloaded
// only when the converter returns true.
void ReadingJoin::ConvertChapters(int mode)
{
    if (ChapterConverter::ConvertChapters(window_, mode))
        pane_->reload();
}

} // namespace reading
