/*
 * Drives the reader: it turns keys, menu choices, timer ticks and clicked links into chapter
 * changes, and asks for page loads, reloads and closing through signals. The chapter on show is
 * LastArticleID of LastNovelID in the settings, so a move updates the main window's row and that
 * setting first and then calls ViewNovelContent(). open() starts a session and close() ends it; in
 * between ReadHistory gathers the chapters shown, which close() marks as read. The main window's
 * list is shared and may change meanwhile, so stepping to a neighbour checks it first.
 */
#include "reading/readercontroller.h"

#include "core/storage/dbaccess.h"
#include "core/storage/fileroutines.h"
#include "core/html/htmlcleanup.h"
#include "core/library/novelqueries.h"
#include "core/programcontext.h"
#include "download/chapterpagewriter.h"
#include "download/pagetemplates.h"
#include "mainwindow/bookwindow.h"
#include "mainwindow/bosskey.h"
#include "reading/chapterconverter.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace reading {

namespace {
// A chapter's row key is this prefix and its id, such as 章节12 for chapter 12.
const QString kChapterPrefix = QStringLiteral("章节");
}

ReaderController::ReaderController(mainwindow::BookWindow& main, QObject* parent) : QObject(parent), main_(main)
{
    // A tick takes the same path as the Next command, which is why ShowNextChapter() asks the
    // timer whether paging is on.
    connect(&Timer1, &QTimer::timeout, this, &ReaderController::ShowNextChapter);
}

void ReaderController::open()
{
    // The history starts with one empty entry, which close() skips because it does not convert to
    // a number.
    ReadHistory = {QString()};
    bIsAutoPage = false;
    Timer1.stop();
    closed_ = false;
    ViewNovelContent();
}

// An id that is not a number, or a chapter without a file, leads to the contents page. The id
// joins the history before that is known.
void ReaderController::ViewNovelContent()
{
    core::ProgramContext& ctx = main_.ctx;
    const QString id = ctx.settings.LastArticleID;
    ReadHistory.append(id);
    bool ok = false;
    const qint64 chapterId = id.toLongLong(&ok);
    QString path = ok ? main_.chapterFilePath(ctx.settings.LastNovelID, chapterId) : QString();
    QUrl url;
    if (!path.isEmpty() && core::FileExists(path)) {
        url = QUrl::fromLocalFile(path);
    } else {
        // The contents page stands in; when it is missing too, the page that says so.
        url = main_.contentsPageUrl(ctx.settings.LastNovelID);
    }
    // The query marks the reader's own load, and Web1_BeforeNavigate2() lets such an address pass
    // instead of treating it as a clicked link.
    if (url.isLocalFile())
        url.setQuery(QStringLiteral("op=read"));
    emit navigate(url);
}

// A list whose first key lacks the chapter prefix is turned away too, as its rows cannot be taken
// for chapters.
bool ReaderController::rowsBelongToNovel() const
{
    // The main window may have been given another novel while the reader was open.
    return main_.list().count() > 0 && main_.novelSelected() &&
           main_.selectedNovelId() == main_.ctx.settings.LastNovelID &&
           main_.list().keyAt(1).startsWith(kChapterPrefix);
}

int ReaderController::selectedRow() const
{
    return main_.FirstSelectedIndex();
}

// The old row is deselected first: selectedRow() reports the first selected one and would stay at
// the upper row after a step forward. LastArticleID must be set before ViewNovelContent(), which
// reads it.
void ReaderController::moveTo(int from, int to)
{
    main_.selectRow(from, false);
    main_.selectRow(to, true);
    main_.setCurrentRow(to);
    main_.ctx.settings.LastArticleID = QString::number(main_.chapterIdAt(to));
    ViewNovelContent();
}

void ReaderController::ShowPrevChapter()
{
    if (!rowsBelongToNovel())
        return;
    // With nothing selected, row 1 counts as the current chapter, so this ends in the message that
    // it is the first.
    if (selectedRow() == 0)
        main_.selectRow(1, true);
    const int row = selectedRow();
    if (row > 1)
        moveTo(row, row - 1);
    else
        main_.ctx.message(QStringLiteral("当前章是第一章"), core::MessageIcon::Information);
}

void ReaderController::ShowNextChapter()
{
    if (!rowsBelongToNovel())
        return;
    // With nothing selected, row 1 counts as current here as well, so a longer list moves straight
    // on to row 2.
    if (selectedRow() == 0)
        main_.selectRow(1, true);
    const int row = selectedRow();
    if (row < main_.list().count()) {
        moveTo(row, row + 1);
        return;
    }
    // Automatic paging ends at the last chapter with one message, not one per tick.
    const bool paging = Timer1.isActive();
    Timer1.stop();
    if (paging)
        bIsAutoPage = false;
    // A call that arrives while the message is still up ends here instead of adding a second
    // message.
    if (atEndShown_)
        return;
    atEndShown_ = true;
    main_.ctx.message(QStringLiteral("当前章是最后一章"), core::MessageIcon::Information);
    atEndShown_ = false;
}

void ReaderController::showContentsPage()
{
    const QString novel = main_.novelSelected() ? main_.selectedNovelId() : main_.ctx.settings.LastNovelID;
    emit navigate(
        QUrl::fromLocalFile(core::ResolveFileNameCase(main_.chmFolder() + QLatin1Char('/') + novel + "/List.htm")));
}

// The boss key and the closing keys work even when the page handles keys itself or the list is
// empty; Enter and the arrows do not.
void ReaderController::M_Dom_onkeydown(int keyCode, int shift, bool pageHandlesKeys)
{
    if (closed_)
        return;
    if (mainwindow::BossKey::matches(main_.ctx.settings.BossKey, keyCode, shift)) {
        if (main_.checkBossKey)
            main_.checkBossKey(keyCode, shift);
        close();
        return;
    }
    if (keyCode == Qt::Key_Escape || keyCode == Qt::Key_F11) {
        close();
        return;
    }
    if (pageHandlesKeys || main_.list().count() == 0)
        return;
    if (keyCode == Qt::Key_Return || keyCode == Qt::Key_Enter)
        showContentsPage();
    else if (keyCode == Qt::Key_Left)
        ShowPrevChapter();
    else if (keyCode == Qt::Key_Right)
        ShowNextChapter();
}

// True means the reader has handled the click itself, false that the pane may go on with the
// address. Only local files below chmFolder() are examined: a numeric name such as 12.htm is a
// chapter id, while prior and next are steps.
bool ReaderController::Web1_BeforeNavigate2(const QUrl& url)
{
    if (closed_ || url.toString().contains(QStringLiteral("?op=read")) || !url.isLocalFile())
        return false;
    const QString path = QFileInfo(url.toLocalFile()).absoluteFilePath();
    if (!path.startsWith(main_.chmFolder() + QLatin1Char('/'), Qt::CaseInsensitive))
        return false;
    const QString file = QFileInfo(path).fileName();
    const qsizetype dot = file.indexOf(QStringLiteral(".htm"), 0, Qt::CaseInsensitive);
    const QString name = dot < 0 ? QString() : file.left(dot);
    static const QRegularExpression number(QStringLiteral("^[0-9]+$"));
    if (number.match(name).hasMatch()) {
        if (main_.list().count() == 0)
            return false;
        const int selected = selectedRow();
        // A link to the chapter already selected keeps the row and lets the pane load the page
        // itself.
        if (selected > 0 && QString::number(main_.chapterIdAt(selected)) == name) {
            main_.selectRow(selected, true);
            return false;
        }
        // The chapter's row alone is selected (none when the list lacks it).
        const int found = main_.list().positionOfKey(kChapterPrefix + name);
        main_.clearListSelection();
        if (found)
            main_.selectRow(found, true);
        if (!found)
            return false;
        main_.setCurrentRow(found);
        main_.ctx.settings.LastArticleID = name;
        ViewNovelContent();
        return true;
    }
    const QString lower = name.toLower();
    if (lower == QLatin1String("prior")) {
        ShowPrevChapter();
        return true;
    }
    if (lower == QLatin1String("next")) {
        ShowNextChapter();
        return true;
    }
    return false;
}

void ReaderController::menuChosen(int id)
{
    // Ids in this range lie as many steps above AutoPage as the pause has seconds: AutoPage + 5
    // gives 5000 ms.
    if (id >= AutoPage2s && id <= AutoPage8s) {
        Timer1.setInterval((id - AutoPage) * 1000);
        bIsAutoPage = true;
        return;
    }
    switch (id) {
    case Prev:
        ShowPrevChapter();
        break;
    case Next:
        ShowNextChapter();
        break;
    case Contents:
        showContentsPage();
        break;
    case AutoPageOff:
        bIsAutoPage = false;
        break;
    case ContentSet:
        emit contentSetRequested();
        break;
    case Bookmark:
        emit bookmarkRequested();
        break;
    case Exit:
        close();
        break;
    default:
        break;
    }
}

// Rebuilds the current chapter's page from its typeset text and the chapter template; true only
// after the new page was written and a reload requested.
bool ReaderController::AutoTypesetChapter(const QString& documentTitle)
{
    core::ProgramContext& ctx = main_.ctx;
    bool ok = false;
    const qint64 id = ctx.settings.LastArticleID.toLongLong(&ok);
    if (!ok)
        return false;
    download::ChapterPageWriter pages(ctx);
    const QString path = pages.chapterFilePath(ctx.settings.LastNovelID, id);
    if (path.isEmpty() || !core::FileExists(path))
        return false;
    // The raw bytes are kept because the comparison below is made on encoded bytes, not on text.
    QFile file(path);
    const QByteArray stored = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    core::PageForm form = core::PageForm::Gbk;
    const QString body = ChapterConverter::typesetText(ctx, core::DecodePage(stored, &form));
    if (body == QLatin1String("-1")) {
        ctx.message(QStringLiteral("本章不是按本程序样式保存的页面，无法自动排版"), core::MessageIcon::Information);
        return false;
    }
    const QString page =
        download::ChapterPageWriter::wrapChapter(download::PageTemplates::chapterTemplate(ctx), body, documentTitle);
    const core::PageForm written = core::PageFormFor(page, form);
    // A page already typeset stays as it is; the reader says so rather than reload it without a change.
    if (core::EncodePage(page, written) == stored) {
        ctx.message(QStringLiteral("本章已经排好版，未作改动"), core::MessageIcon::Information);
        return false;
    }
    QString error;
    if (!core::WritePageFile(page, path, written, &error)) {
        ctx.message(QStringLiteral("章节文件写入失败：") + error, core::MessageIcon::Exclamation);
        return false;
    }
    emit reloadRequested();
    return true;
}

void ReaderController::close()
{
    if (closed_)
        return;
    // Set first, so a close() reached again through the calls below returns at once.
    closed_ = true;
    bIsAutoPage = false;
    Timer1.stop();
    core::ProgramContext& ctx = main_.ctx;
    for (const QString& entry : ReadHistory) {
        bool ok = false;
        const qint64 id = entry.toLongLong(&ok);
        if (ok)
            core::ExecuteSQL(ctx.DBConnection, QStringLiteral("UPDATE book_novelcontent SET bisread='1' WHERE id=?"),
                             {id});
    }
    if (rowsBelongToNovel()) {
        const int row = selectedRow() ? selectedRow() : 1;
        // The id is kept because the node click fills the list anew and row numbers may shift.
        const qint64 chapterId = main_.chapterIdAt(row);
        const int node = main_.tree().selected();
        main_.SetChangeTreeViewText(node);
        main_.CurNodeIndex = -1;
        main_.tvwBar_NodeClick(node);
        // The list was filled anew: the chapter read last is selected again, by its id.
        const int again = main_.list().positionOfKey(kChapterPrefix + QString::number(chapterId));
        main_.clearListSelection();
        if (again > 0) {
            main_.selectRow(again, true);
            main_.setCurrentRow(again);
            emit main_.scrollToRow(again);
            if (main_.viewNovelContent)
                main_.viewNovelContent(0, QString());
        }
    }
    emit closeRequested();
}

} // namespace reading
