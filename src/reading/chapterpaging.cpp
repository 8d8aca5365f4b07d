/*
 * Steps through the chapter list by position, counted from 1, with 0 meaning no current chapter.
 * The key handler uses the Show pair, which speaks up at either end, while the Go pair stays
 * silent; a step that is possible goes through moveTo().
 */
#include "reading/chapterpaging.h"

#include "core/programcontext.h"
#include "mainwindow/bookwindow.h"

namespace reading {

using mainwindow::BookWindow;

void ChapterPaging::moveTo(BookWindow& window, int position)
{
    // The whole selection goes, so the chapter shown is the one paged to.
    window.clearListSelection();
    window.selectRow(position, true);
    window.setCurrentRow(position);
    emit window.scrollToRow(position);
    // Comes last, when the selection and the current row already point at the new chapter.
    window.ListView1_ItemClick();
}

void ChapterPaging::ShowPrevChapter(BookWindow& window)
{
    const int p = window.currentPosition();
    if (p == 0)
        return;
    // From position 3 this goes to 2; position 1 only gives the message, if there is a sink.
    if (p > 1)
        moveTo(window, p - 1);
    else if (window.ctx.messageSink)
        window.ctx.messageSink->message(QStringLiteral("当前章是第一章"), core::MessageIcon::Information);
}

void ChapterPaging::ShowNextChapter(BookWindow& window)
{
    const int p = window.currentPosition();
    if (p == 0)
        return;
    if (p < window.list().count())
        moveTo(window, p + 1);
    else if (window.ctx.messageSink)
        window.ctx.messageSink->message(QStringLiteral("当前章是最后一章"), core::MessageIcon::Information);
}

void ChapterPaging::GoPreviousChapter(BookWindow& window)
{
    const int p = window.currentPosition();
    if (window.list().count() > 0 && p > 1)
        moveTo(window, p - 1);
}

void ChapterPaging::GoNextChapter(BookWindow& window)
{
    const int p = window.currentPosition();
    if (p >= 1 && p < window.list().count())
        moveTo(window, p + 1);
}

void ChapterPaging::M_Dom_onkeydown(BookWindow& window, int key, int shift, bool pageHandlesKeys)
{
    if (!window.novelSelected())
        return;
    // Runs before the tests below, so it also works on pages with their own key handling and with
    // an empty list.
    if (window.checkBossKey)
        window.checkBossKey(key, shift);
    if (pageHandlesKeys || window.list().count() == 0)
        return;
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        window.showContentsPage(window.selectedNovelId());
    else if (key == Qt::Key_Left)
        ShowPrevChapter(window);
    else if (key == Qt::Key_Right)
        ShowNextChapter(window);
}

} // namespace reading
