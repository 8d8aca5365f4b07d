// Paging through the open novel's chapters from the list, the pane's keys and the pages' previous/next links.
#pragma once

namespace mainwindow {
class BookWindow;
}

namespace reading {

class ChapterPaging
{
public:
    // With a message at either end ("当前章是第一章" / "当前章是最后一章").
    static void ShowPrevChapter(mainwindow::BookWindow& window);
    static void ShowNextChapter(mainwindow::BookWindow& window);
    // Silent at either end.
    static void GoPreviousChapter(mainwindow::BookWindow& window);
    static void GoNextChapter(mainwindow::BookWindow& window);

    // The key handler of the document shown in the pane: Qt key code, shift state (1 with shift), and whether the
    // page's markup contains "onkeydown" (then the page handles its keys itself).
    static void M_Dom_onkeydown(mainwindow::BookWindow& window, int key, int shift, bool pageHandlesKeys);

private:
    static void moveTo(mainwindow::BookWindow& window, int position);
};

} // namespace reading
