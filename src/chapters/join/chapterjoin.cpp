/*
 * Connects the chapter list's commands with the dialogs and the code that carry them out. The
 * constructor declares each command in the command set; the simple ones go straight to
 * ChapterCommands, the others to the handlers here. A handler checks that there is a novel and,
 * where needed, a current chapter, asks through a dialog, and then updates the list or its page.
 * Downloads and moves between novels go on in a task after the handler has returned, so what they
 * need is copied into it first. ChooseChapters runs the other way: the update calls it and waits
 * for the answer.
 */
#include "chapters/join/chapterjoin.h"

#include "chapters/chaptercommands.h"
#include "chapters/chapterdeleter.h"
#include "chapters/chaptermover.h"
#include "chapters/chapterpages.h"
#include "chapters/chapterseries.h"
#include "chapters/ui/frmaddbatchcontent.h"
#include "chapters/ui/frmaddcontent.h"
#include "chapters/ui/frmcontentapart.h"
#include "chapters/ui/frmcontentsel.h"
#include "chapters/ui/frmmovecontent.h"
#include "chapters/ui/frmvolumeset.h"
#include "core/commands/chapternames.h"
#include "core/commands/commandset.h"
#include "core/commands/editornames.h"
#include "core/commands/toolbarnames.h"
#include "core/commands/windownames.h"
#include "core/programcontext.h"
#include "core/tasks/task.h"
#include "core/widgets/windowhelpers.h"
#include "mainwindow/bookwindow.h"

#include <QNetworkAccessManager>

#include <optional>

namespace chapters {

namespace cmd = core::cmd;

ChapterJoin::ChapterJoin(core::ProgramContext& ctx, mainwindow::BookWindow& book, QWidget* parent,
                         core::CommandSet& set)
    : QObject(parent), ctx_(ctx), book_(book), window_(parent), commands_(std::make_unique<ChapterCommands>(ctx, book)),
      nam_(std::make_unique<QNetworkAccessManager>())
{
    // Installed by the application: the pane, the list's column widths and the library's skip list.
    set.hook(QStringLiteral("ChapterJoin.refreshPane"), refreshPane);
    set.hook(QStringLiteral("ChapterJoin.takeColumnWidths"), takeColumnWidths);
    set.hook(QStringLiteral("ChapterJoin.editSkipList"), editSkipList);
    set.hook(QStringLiteral("ChapterJoin.showRunning"), showRunning);
    // Tested when it is called, not here, because the window may set the function after
    // construction.
    commands_->refreshPane = [this] {
        if (refreshPane)
            refreshPane();
    };
    // The command handlers below capture this reference. It names the object commands_ owns, so
    // they may run only while this ChapterJoin lives.
    ChapterCommands& c = *commands_;
    const core::CommandName title = cmd::extmnuTitle;

    // 添加章节 and 编辑, with the reading toolbar's buttons and drop-down items of the same commands.
    const core::CommandName add = cmd::mnuAddContent;
    set.menu(add, QStringLiteral("添加章节")).in(title);
    set.add(cmd::extNewContent, QStringLiteral("新增章节"), [this] { extNewContent_Click(); })
        .in(add)
        .on(cmd::tbrWeb::AddContent)
        .on(cmd::tbrWebMenu::NewContent);
    set.add(cmd::extInsertContent, QStringLiteral("插入章节"), [this] { extInsertContent_Click(); })
        .in(add)
        .on(cmd::tbrWeb::InsertContent)
        .on(cmd::tbrWebMenu::InsertContent);
    set.add(cmd::mnuBatchContent, QStringLiteral("添加成批章节"), [this] { mnuBatchContent_Click(); })
        .in(add)
        .on(cmd::tbrWeb::BatchContent)
        .on(cmd::tbrWebMenu::BatchContent);
    // The menus extEdit, extBookBatch and mnuView, like extmnuTitle, are used as parents here but
    // not declared here.
    set.add(cmd::extContentProp, QStringLiteral("编辑章节属性"), [this] { extContentProp_Click(); })
        .in(cmd::extEdit)
        .on(cmd::tbrWeb::ContentProp);
    set.add(cmd::mnuBatchAddBook, QStringLiteral("批量新增"), [this] { mnuBatchAddBook_Click(); })
        .in(cmd::extBookBatch);

    const core::CommandName apart = cmd::mnuApartTogether;
    set.menu(apart, QStringLiteral("拆分/合并")).in(title);
    set.add(cmd::mnuContentApart, QStringLiteral("拆分章节"), [this] { mnuContentApart_Click(); }).in(apart);
    set.add(cmd::mnuContentTogether, QStringLiteral("合并章节"), [&c] { c.mnuContentTogether_Click(); }).in(apart);

    const core::CommandName order = cmd::mnuContentOrder;
    set.menu(order, QStringLiteral("章节排序")).in(title);
    set.add(cmd::mnuOrderByTitle, QStringLiteral("按章节标题"), [&c] { c.mnuOrderByTitle_Click(); }).in(order);
    set.add(cmd::mnuOrderByTime, QStringLiteral("按下载时间"), [&c] { c.mnuOrderByTime_Click(); }).in(order);
    set.add(cmd::mnuOrderByUrl, QStringLiteral("按下载地址"), [&c] { c.mnuOrderByUrl_Click(); }).in(order);

    const core::CommandName go = cmd::mnuContentGo;
    set.menu(go, QStringLiteral("章节移动")).in(title);
    set.add(cmd::mnuUp, QStringLiteral("章节向上移动"), [&c] { c.mnuUp_Click(); }).in(go).key(QStringLiteral("Ctrl+U"));
    set.add(cmd::mnuDown, QStringLiteral("章节向下移动"), [&c] { c.mnuDown_Click(); })
        .in(go)
        .key(QStringLiteral("Ctrl+D"));
    set.add(cmd::mnuContentMove, QStringLiteral("章节移至"), [this] { mnuContentMove_Click(); })
        .in(go)
        .key(QStringLiteral("Ctrl+M"));
    set.add(cmd::mnuVolumeSet, QStringLiteral("设定分卷名"), [this] { mnuVolumeSet_Click(); })
        .in(title)
        .on(cmd::tbrWeb::VolumeSet)
        .on(cmd::tbrWebMenu::VolumeSet);

    // Selecting and jumping; their keys also work while the list shows novels (the menu is hidden then).
    const core::CommandName select = cmd::mnuSelect;
    set.menu(select, QStringLiteral("选择")).in(title);
    set.add(cmd::mnuSelectAll, QStringLiteral("选择全部"), [&c] { c.mnuSelectAll_Click(); })
        .in(select)
        .key(QStringLiteral("Ctrl+A"));
    set.add(cmd::mnuSelectNotReaded, QStringLiteral("选择所有未读章节"), [&c] { c.mnuSelectNotReaded_Click(); })
        .in(select);
    set.add(cmd::mnuSelectReaded, QStringLiteral("选择所有已读章节"), [&c] { c.mnuSelectReaded_Click(); }).in(select);
    set.separator(select);
    set.add(cmd::mnuSelectOther, QStringLiteral("反选"), [&c] { c.mnuSelectOther_Click(); }).in(select);
    set.add(cmd::mnuSelSingleLine, QStringLiteral("隔行选择"), [&c] { c.mnuSelSingleLine_Click(); }).in(select);
    const core::CommandName jump = cmd::mnuJump;
    set.menu(jump, QStringLiteral("跳至章节")).in(title);
    set.add(cmd::mnuSelectNotRead, QStringLiteral("跳至未读章节"), [&c] { c.mnuSelectNotRead_Click(); })
        .in(jump)
        .on(cmd::tbrWeb::Goto)
        .key(QStringLiteral("Ctrl+J"));
    set.add(cmd::mnuSelectFirst, QStringLiteral("跳至第一章"), [&c] { c.mnuSelectFirst_Click(); })
        .in(jump)
        .key(QStringLiteral("Ctrl+F"));
    set.add(cmd::mnuSelectLast, QStringLiteral("跳至最后一章"), [&c] { c.mnuSelectLast_Click(); })
        .in(jump)
        .key(QStringLiteral("Ctrl+L"));

    // The column widths are the list's in both modes: the view menu.
    set.add(cmd::mnuTitleWidth, QStringLiteral("保存标题栏宽度设置"),
            [this, &c] {
                if (takeColumnWidths)
                    takeColumnWidths();
                c.mnuTitleWidth_Click();
            })
        .in(cmd::mnuView);

    // Gives the book window its way to order the chapters by column, through the same
    // ChapterCommands object as the menu's orderings.
    book_.orderChapters = [&c](int column) { c.orderBy(column); };
}

// Defined here because the header only forward-declares ChapterCommands and QNetworkAccessManager,
// and unique_ptr needs the complete types to delete them.
ChapterJoin::~ChapterJoin() = default;

void ChapterJoin::addOrInsert(bool insert)
{
    // Positions count from 1 and 0 means no current chapter. Adding passes 0 and needs no chapter;
    // inserting needs one to refer to and does nothing without it.
    if (commands_->novelId().isEmpty())
        return;
    const int position = insert ? commands_->chapterPosition() : 0;
    if (insert && position == 0)
        return;
    const std::optional<core::ChapterRecord> added = frmAddContent::ask(
        ctx_, *commands_, *nam_, insert ? frmAddContent::Mode::Insert : frmAddContent::Mode::Add, position, window_);
    if (!added)
        return;
    // Taken before the task starts, so that the list page is written for the novel that got the
    // chapter even if another one is opened during the fetch.
    const QString novel = commands_->novelId();
    // The chapter's text is fetched in a task; the list page is written once it is in.
    core::startTask([this, novel, fetch = !added->ComeFrom.isEmpty()] {
        // Nothing is fetched for a chapter without a source address, but its list page is written
        // all the same.
        if (fetch && book_.reDownloadChapters)
            book_.reDownloadChapters();
        commands_->writeListPage(novel);
    });
}

void ChapterJoin::extNewContent_Click()
{
    addOrInsert(false);
}

void ChapterJoin::extInsertContent_Click()
{
    addOrInsert(true);
}

void ChapterJoin::extContentProp_Click()
{
    if (commands_->novelId().isEmpty())
        return;
    const int position = commands_->chapterPosition();
    if (position == 0)
        return;
    // Read before the dialog opens, since the edit may change the row. propertiesChanged later
    // gets the old title and address, and the id finds the row again.
    const qint64 id = book_.chapterIdAt(position);
    const QString oldTitle = book_.list().row(position).cells[0];
    const QString oldUrl = book_.list().row(position).cells[2];
    // Held from the dialog's read of the row to the page's new title, as the HTML editor holds its page: a run that
    // passes the chapter meanwhile leaves it and names it, so neither writes over the other's title.
    std::optional<core::EditedPages::Hold> held;
    held.emplace(ctx_.editedPages, ChapterPages::pagePath(ctx_, commands_->novelId(), id));
    // A cancelled dialog leaves through this return, and the optional's destructor gives the hold
    // back.
    if (!frmAddContent::ask(ctx_, *commands_, *nam_, frmAddContent::Mode::Edit, position, window_))
        return;
    // A new address fetches the page again, which writes it: that write is not to be refused.
    if (commands_->rowFor(id).cells[2] != oldUrl)
        held.reset();
    // With an unchanged address the hold is still in place during this call and ends when the
    // handler returns.
    commands_->propertiesChanged(position, id, oldTitle, oldUrl);
}

void ChapterJoin::mnuVolumeSet_Click()
{
    const QString novel = commands_->novelId();
    if (novel.isEmpty() || book_.list().count() == 0)
        return;
    const int current = commands_->chapterPosition();
    // Without a current chapter the dialog starts with an empty volume name. Otherwise it is
    // offered that chapter's own, from the fourth cell of its row.
    if (frmVolumeSet::ask(ctx_, *commands_, novel, current ? book_.list().row(current).cells[3] : QString(), window_))
        commands_->writeListPage(novel);
}

void ChapterJoin::mnuContentMove_Click()
{
    if (book_.list().count() == 0 || commands_->novelId().isEmpty())
        return;
    if (book_.FirstSelectedIndex() == 0) {
        ctx_.message(ChapterMover::nothingSelectedText(), core::MessageIcon::Exclamation);
        return;
    }
    const QString novel = commands_->novelId();
    // The selection is read before the dialog, so the run moves the chapters that were selected
    // when the command was given.
    const QList<qint64> ids = commands_->selectedIds();
    const std::optional<frmMoveContent::Moved> moved = frmMoveContent::ask(ctx_, *commands_, window_);
    if (!moved)
        return;
    // Only a move to another novel needs the run. With an empty target or a copy, the dialog's
    // answer goes straight to chaptersMoved.
    if (moved->target.isEmpty() || moved->copied)
        commands_->chaptersMoved(moved->target, moved->copied);
    else
        moveToNovel(novel, moved->target, ids);
}

void ChapterJoin::moveToNovel(const QString& novel, const QString& target, const QList<qint64>& ids)
{
    // A run like an update: its files move beside the window, Stop ends it between batches, and it holds the busy
    // flag, so no other run starts meanwhile and a close waits for its end.
    core::startTask([this, novel, target, ids] {
        // Tested inside the task and not by the caller, because another run may have begun before
        // this one gets its turn. Neither flag has been touched yet, so leaving here disturbs
        // nothing of that run.
        update::UpdateState& state = book_.state;
        if (state.bIsDownloading || state.bIsMakeBook) {
            ctx_.message(ChapterDeleter::busyText(), core::MessageIcon::Exclamation);
            return;
        }
        // The flags are set before the buttons are refreshed and the move begins. A stop flag left
        // set by an earlier run would otherwise end this one at once.
        state.bIsDownloading = true;
        state.bIsStop = false;
        state.MoveNovels = {novel, target};
        if (showRunning)
            showRunning(true);
        book_.EnableButton();
        const int total = int(ids.size());
        book_.setStatusText(1, ChapterMover::progressText(0, total));
        ChapterMover::RunHooks hooks;
        hooks.progress = [this](int moved, int all) { book_.setStatusText(1, ChapterMover::progressText(moved, all)); };
        // Asked again during the move, so a stop requested meanwhile is noticed. The yield hook
        // lets the window handle events in between, without which a click on Stop could not
        // arrive.
        hooks.stopRequested = [this] { return book_.bIsStop; };
        hooks.yield = [this] { ctx_.yieldEvents(); };
        const ChapterMover::MoveResult result = ChapterMover(ctx_).moveToNovel(novel, target, ids, hooks);
        // The run's state is taken back before the list is updated and the buttons are refreshed,
        // so both see an idle program. The old novel is passed along because another may be open
        // by now.
        state.MoveNovels.clear();
        state.bIsDownloading = false;
        state.bIsStop = true;
        if (showRunning)
            showRunning(false);
        commands_->chaptersMoved(target, false, novel);
        book_.EnableButton();
        // Written last, so that the outcome stays in the status bar. Success is tested first, then
        // a stop: 40 of 100 chapters moved before a stop shows "章节移动已停止：40/100". Anything else
        // counts as not completed.
        book_.setStatusText(1, result.ok        ? QStringLiteral("章节移动完成")
                               : result.stopped ? QStringLiteral("章节移动已停止：%1/%2").arg(result.moved).arg(total)
                                                : QStringLiteral("章节移动未完成"));
    });
}

void ChapterJoin::mnuBatchContent_Click()
{
    if (commands_->novelId().isEmpty())
        return;
    // Refused before the dialog opens, so the user does not fill in a series that could not be
    // fetched during a download.
    if (book_.bIsDownloading) {
        ctx_.message(ChapterSeries::busyText(), core::MessageIcon::Exclamation);
        return;
    }
    if (!frmAddBatchContent::ask(ctx_, *commands_, false, window_))
        return;
    // The chapters' texts are fetched in a task; the list page is written once they are in.
    core::startTask([this] {
        if (book_.reDownloadChapters)
            book_.reDownloadChapters();
        commands_->writeListPage(commands_->novelId());
    });
}

void ChapterJoin::mnuBatchAddBook_Click()
{
    // Set before the dialog is constructed, so that it is in place for the constructor too, and
    // cleared afterwards so that no later dialog finds it. No novel has to be open for this
    // command.
    ctx_.DialogParam = QStringLiteral("BatchAddBook");
    frmAddBatchContent dialog(ctx_, *commands_, true, window_);
    dialog.exec();
    ctx_.DialogParam.clear();
}

void ChapterJoin::mnuContentApart_Click()
{
    if (commands_->novelId().isEmpty() || book_.list().count() == 0 || commands_->chapterPosition() == 0)
        return;
    // Nothing is left to do after the dialog closes; it gets ChapterCommands and does the
    // splitting through its own code.
    frmContentApart dialog(ctx_, *commands_, window_);
    dialog.exec();
}

bool ChapterJoin::ChooseChapters(QVector<update::ContentSelRecord>& sels, const QString& novelId)
{
    frmContentSel dialog(ctx_, *commands_, sels, novelId, window_);
    // Both functions are handed over before the dialog runs. If the window has set none for
    // opening an address, the context's shellOpen takes its place.
    dialog.editSkipList = editSkipList;
    dialog.openAddress = openAddress ? openAddress : [this](const QString& address) { ctx_.shellOpen(address); };
    core::widgets::ExecModal(dialog); // an update asks from its task
    if (!dialog.accepted())
        return false;
    // The caller's records are replaced only on acceptance; a cancel returns before this.
    sels = dialog.result();
    return true;
}

} // namespace chapters
