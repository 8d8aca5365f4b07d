/*
 * Connects the chapter commands to a window that is described by a set of callbacks. The
 * constructor first adds the menu entries the window lacks, then joins a handler to each command
 * name, toolbar buttons included. Handlers open a modal dialog and go on only if it was not
 * cancelled, which most of them learn from the shared flag ctx_.bIsCancel. Downloads are called
 * directly, and the list page is written after that call returns. ChooseChapters serves the update
 * in the same modal way.
 */
#include "chapters/ui/chapterjoin.h"

#include "chapters/chaptercommands.h"
#include "chapters/chaptermover.h"
#include "chapters/chapterseries.h"
#include "chapters/ui/frmaddbatchcontent.h"
#include "chapters/ui/frmaddcontent.h"
#include "chapters/ui/frmcontentapart.h"
#include "chapters/ui/frmcontentsel.h"
#include "chapters/ui/frmmovecontent.h"
#include "chapters/ui/frmvolumeset.h"
#include "core/programcontext.h"
#include "mainwindow/bookwindow.h"

#include <QAction>
#include <QKeySequence>
#include <QNetworkAccessManager>

namespace chapters {

ChapterJoin::ChapterJoin(core::ProgramContext& ctx, mainwindow::BookWindow& book, QWidget* parent, const Window& window)
    : QObject(parent), ctx_(ctx), book_(book), window_(parent), commands_(std::make_unique<ChapterCommands>(ctx, book)),
      nam_(std::make_unique<QNetworkAccessManager>())
{
    // One row of the menu table. Rows are worked through in order, so a submenu has to stand
    // before the entries that name it as their menu.
    struct Entry
    {
        const char* menu;
        const char* name; // "+" in front: a submenu
        const char* caption;
        const char* key;
    };
    const Entry entries[] = {
        {"extmnuTitle", "mnuBatchContent", "添加成批章节", nullptr},
        {"extmnuTitle", "+mnuApartTogether", "拆分/合并", nullptr},
        {"mnuApartTogether", "mnuContentApart", "拆分章节", nullptr},
        {"mnuApartTogether", "mnuContentTogether", "合并章节", nullptr},
        {"extmnuTitle", "+mnuContentGo", "章节移动", nullptr},
        {"mnuContentGo", "mnuUp", "章节向上移动", "Ctrl+U"},
        {"mnuContentGo", "mnuDown", "章节向下移动", "Ctrl+D"},
        {"mnuContentGo", "mnuContentMove", "章节移至", "Ctrl+M"},
        {"extmnuTitle", "mnuVolumeSet", "设定分卷名", nullptr},
        {"extmnuTitle", "+mnuSelect", "选择", nullptr},
        {"mnuSelect", "mnuSelectAll", "选择全部", "Ctrl+A"},
        {"mnuSelect", "mnuSelectNotReaded", "选择所有未读章节", nullptr},
        {"mnuSelect", "mnuSelectReaded", "选择所有已读章节", nullptr},
        {"mnuSelect", "mnuSelectOther", "反选", nullptr},
        {"mnuSelect", "mnuSelSingleLine", "隔行选择", nullptr},
        {"extmnuTitle", "+mnuJump", "跳至章节", nullptr},
        {"mnuJump", "mnuSelectNotRead", "跳至未读章节", "Ctrl+J"},
        {"mnuJump", "mnuSelectFirst", "跳至第一章", "Ctrl+F"},
        {"mnuJump", "mnuSelectLast", "跳至最后一章", "Ctrl+L"},
        {"extBookBatch", "mnuBatchAddBook", "批量新增", nullptr},
    };
    for (const Entry& e : entries) {
        const QString name = QString::fromLatin1(e.name);
        if (name.startsWith(QLatin1Char('+'))) {
            // A submenu is requested without asking whether it exists; only commands are looked up
            // first.
            if (window.addMenu)
                window.addMenu(QString::fromLatin1(e.menu), name.mid(1), QString::fromUtf8(e.caption));
            continue;
        }
        // An existing action is left as it is, its shortcut included: the key in the table applies
        // only to commands added here.
        if (window.action && window.action(name))
            continue; // the window has it already
        // The caption is Chinese and must be read as UTF-8; names and keys are plain ASCII, for
        // which Latin-1 is enough.
        if (window.addCommand)
            window.addCommand(QString::fromLatin1(e.menu), name, QString::fromUtf8(e.caption));
        // The action is looked up again because addCommand's result is not used here. Without an
        // action callback the command is added but gets no key.
        if (e.key && window.action)
            if (QAction* a = window.action(name))
                a->setShortcut(QKeySequence(QString::fromLatin1(e.key)));
    }
    // Unlike the other callbacks this one is called without a test, so the window has to supply
    // it.
    const auto& join = window.join;
    // The member is looked up at each call, so it can be set or replaced after construction.
    commands_->refreshPane = [this] {
        if (refreshPane)
            refreshPane();
    };
    ChapterCommands& c = *commands_;
    // Several names may lead to one handler: a menu command, its toolbar button and the button's
    // drop-down item are joined separately. Some names, such as extNewContent, mnuOrderByTitle and
    // mnuTitleWidth, are not in the menu table above, so their entries have to come from the
    // window.
    const std::pair<const char*, std::function<void()>> joins[] = {
        {"extNewContent", [this] { extNewContent_Click(); }},
        {"tbrWeb.AddContent", [this] { extNewContent_Click(); }},
        {"tbrWeb.NewContent", [this] { extNewContent_Click(); }},
        {"tbrWeb.menu.NewContent", [this] { extNewContent_Click(); }},
        {"extInsertContent", [this] { extInsertContent_Click(); }},
        {"tbrWeb.InsertContent", [this] { extInsertContent_Click(); }},
        {"tbrWeb.menu.InsertContent", [this] { extInsertContent_Click(); }},
        {"extContentProp", [this] { extContentProp_Click(); }},
        {"tbrWeb.ContentProp", [this] { extContentProp_Click(); }},
        {"mnuBatchContent", [this] { mnuBatchContent_Click(); }},
        {"tbrWeb.BatchContent", [this] { mnuBatchContent_Click(); }},
        {"tbrWeb.menu.BatchContent", [this] { mnuBatchContent_Click(); }},
        {"mnuBatchAddBook", [this] { mnuBatchAddBook_Click(); }},
        {"mnuVolumeSet", [this] { mnuVolumeSet_Click(); }},
        {"tbrWeb.VolumeSet", [this] { mnuVolumeSet_Click(); }},
        {"tbrWeb.menu.VolumeSet", [this] { mnuVolumeSet_Click(); }},
        {"mnuContentMove", [this] { mnuContentMove_Click(); }},
        {"mnuContentApart", [this] { mnuContentApart_Click(); }},
        {"mnuContentTogether", [&c] { c.mnuContentTogether_Click(); }},
        {"mnuOrderByTitle", [&c] { c.mnuOrderByTitle_Click(); }},
        {"mnuOrderByTime", [&c] { c.mnuOrderByTime_Click(); }},
        {"mnuOrderByUrl", [&c] { c.mnuOrderByUrl_Click(); }},
        {"mnuUp", [&c] { c.mnuUp_Click(); }},
        {"mnuDown", [&c] { c.mnuDown_Click(); }},
        {"mnuSelectAll", [&c] { c.mnuSelectAll_Click(); }},
        {"mnuSelectNotReaded", [&c] { c.mnuSelectNotReaded_Click(); }},
        {"mnuSelectReaded", [&c] { c.mnuSelectReaded_Click(); }},
        {"mnuSelectOther", [&c] { c.mnuSelectOther_Click(); }},
        {"mnuSelSingleLine", [&c] { c.mnuSelSingleLine_Click(); }},
        {"mnuSelectNotRead", [&c] { c.mnuSelectNotRead_Click(); }},
        {"tbrWeb.Goto", [&c] { c.mnuSelectNotRead_Click(); }},
        {"mnuSelectFirst", [&c] { c.mnuSelectFirst_Click(); }},
        {"mnuSelectLast", [&c] { c.mnuSelectLast_Click(); }},
        {"mnuTitleWidth",
         [this, &c] {
             // Copying the widths comes first, since the command that follows saves what the list
             // model holds.
             if (takeColumnWidths)
                 takeColumnWidths();
             c.mnuTitleWidth_Click();
         }},
    };
    for (const auto& [name, handler] : joins)
        join(QString::fromLatin1(name), handler);
    // Column orderings go to the same object as the menu's. The function refers to what commands_
    // owns and is valid only as long as this ChapterJoin.
    book_.orderChapters = [&c](int column) { c.orderBy(column); };
}

// The owned types are incomplete in a header that only forward-declares them, so the destructor is
// generated here, where ChapterCommands and QNetworkAccessManager are known.
ChapterJoin::~ChapterJoin() = default;

// The names joined in the constructor, without the toolbar ones that begin with "tbrWeb.". The two
// lists are kept by hand, so a command added to one belongs in the other as well.
QStringList ChapterJoin::commandNames()
{
    return {QStringLiteral("extNewContent"),
            QStringLiteral("extInsertContent"),
            QStringLiteral("extContentProp"),
            QStringLiteral("mnuBatchContent"),
            QStringLiteral("mnuBatchAddBook"),
            QStringLiteral("mnuVolumeSet"),
            QStringLiteral("mnuContentMove"),
            QStringLiteral("mnuContentApart"),
            QStringLiteral("mnuContentTogether"),
            QStringLiteral("mnuOrderByTitle"),
            QStringLiteral("mnuOrderByTime"),
            QStringLiteral("mnuOrderByUrl"),
            QStringLiteral("mnuUp"),
            QStringLiteral("mnuDown"),
            QStringLiteral("mnuSelectAll"),
            QStringLiteral("mnuSelectNotReaded"),
            QStringLiteral("mnuSelectReaded"),
            QStringLiteral("mnuSelectOther"),
            QStringLiteral("mnuSelSingleLine"),
            QStringLiteral("mnuSelectNotRead"),
            QStringLiteral("mnuSelectFirst"),
            QStringLiteral("mnuSelectLast"),
            QStringLiteral("mnuTitleWidth")};
}

void ChapterJoin::addOrInsert(bool insert)
{
    if (commands_->novelId().isEmpty())
        return;
    // Zero stands for no current chapter. It is the normal value for adding, but ends an
    // insertion, which needs a place.
    const int position = insert ? commands_->chapterPosition() : 0;
    if (insert && position == 0)
        return;
    // Cancelled is the assumption. Closing the dialog in any way that does not clear the flag
    // therefore changes nothing.
    ctx_.bIsCancel = true;
    frmAddContent dialog(ctx_, *commands_, *nam_, insert ? frmAddContent::Mode::Insert : frmAddContent::Mode::Add,
                         position, window_);
    dialog.exec();
    if (ctx_.bIsCancel)
        return;
    const QString novel = commands_->novelId();
    // The dialog object is still alive after exec, so its chapter can be read here. Only one with
    // a source address starts a download.
    if (!dialog.CurContent.ComeFrom.isEmpty() && book_.reDownloadChapters)
        book_.reDownloadChapters();
    // Uses the id read before the download, so the page belongs to the novel the chapter was added
    // to.
    commands_->writeListPage(novel);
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
    // The id and the old title and address are kept from before the edit, because
    // propertiesChanged needs them and the row may hold new values once the dialog closes.
    const qint64 id = book_.chapterIdAt(position);
    const QString oldTitle = book_.list().row(position).cells[0];
    const QString oldUrl = book_.list().row(position).cells[2];
    ctx_.bIsCancel = true;
    frmAddContent dialog(ctx_, *commands_, *nam_, frmAddContent::Mode::Edit, position, window_);
    dialog.exec();
    if (ctx_.bIsCancel)
        return;
    commands_->propertiesChanged(position, id, oldTitle, oldUrl);
}

void ChapterJoin::mnuVolumeSet_Click()
{
    const QString novel = commands_->novelId();
    if (novel.isEmpty() || book_.list().count() == 0)
        return;
    const int current = commands_->chapterPosition();
    // The volume name offered is that of the current chapter, or empty when there is none; row is
    // not called with position 0.
    frmVolumeSet dialog(ctx_, *commands_, novel, current ? book_.list().row(current).cells[3] : QString(), window_);
    dialog.exec();
    if (!ctx_.bIsCancel)
        commands_->writeListPage(novel);
}

void ChapterJoin::mnuContentMove_Click()
{
    if (book_.list().count() == 0 || commands_->novelId().isEmpty())
        return;
    // Asked before the dialog, so the user is told at once that nothing is selected. The index
    // counts from 1, and 0 means no selection.
    if (book_.FirstSelectedIndex() == 0) {
        ctx_.message(ChapterMover::nothingSelectedText(), core::MessageIcon::Exclamation);
        return;
    }
    ctx_.bIsCancel = true;
    frmMoveContent dialog(ctx_, *commands_, window_);
    dialog.exec();
    // Target and copy flag are read from the closed dialog. What remains for the list is left to
    // chaptersMoved, for moves and copies alike.
    if (!ctx_.bIsCancel)
        commands_->chaptersMoved(dialog.target(), dialog.copied());
}

void ChapterJoin::mnuBatchContent_Click()
{
    if (commands_->novelId().isEmpty())
        return;
    // The busy test precedes the dialog, so no series is entered that a running download would
    // keep from being fetched.
    if (book_.bIsDownloading) {
        ctx_.message(ChapterSeries::busyText(), core::MessageIcon::Exclamation);
        return;
    }
    ctx_.bIsCancel = true;
    frmAddBatchContent dialog(ctx_, *commands_, false, window_);
    dialog.exec();
    if (ctx_.bIsCancel)
        return;
    // The texts are requested before the list page is written, so the page is made after that call
    // has returned.
    if (book_.reDownloadChapters)
        book_.reDownloadChapters();
    commands_->writeListPage(commands_->novelId());
}

void ChapterJoin::mnuBatchAddBook_Click()
{
    // The parameter has to be set before construction and is cleared after exec, so it lasts only
    // as long as this dialog. The true argument sets this use apart from adding to the open novel.
    ctx_.DialogParam = QStringLiteral("BatchAddBook");
    frmAddBatchContent dialog(ctx_, *commands_, true, window_);
    dialog.exec();
    ctx_.DialogParam.clear();
}

void ChapterJoin::mnuContentApart_Click()
{
    if (commands_->novelId().isEmpty() || book_.list().count() == 0 || commands_->chapterPosition() == 0)
        return;
    // Needs a novel, a list that is not empty and a current chapter. The dialog works through
    // ChapterCommands, and its result is not looked at here.
    frmContentApart dialog(ctx_, *commands_, window_);
    dialog.exec();
}

bool ChapterJoin::ChooseChapters(QVector<update::ContentSelRecord>& sels, const QString& novelId)
{
    frmContentSel dialog(ctx_, *commands_, sels, novelId, window_);
    dialog.editSkipList = editSkipList;
    // Opening an address falls back on the context when the window has set no function for it.
    dialog.openAddress = openAddress ? openAddress : [this](const QString& address) { ctx_.shellOpen(address); };
    dialog.exec();
    if (!dialog.accepted())
        return false;
    // Assigned only after acceptance. On false the caller's records are not replaced.
    sels = dialog.result();
    return true;
}

} // namespace chapters
