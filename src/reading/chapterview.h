// Showing the chapter selected in the main window's list: caption, last chapter read, the pane's address and the
// read mark.
#pragma once

#include <QString>

namespace mainwindow {
class BookWindow;
}

namespace reading {

class ChapterView
{
public:
    // Joins the chapter view and the paging to the window's list, key and link events.
    static void attach(mainwindow::BookWindow& window);

    // Shows the first selected chapter of the list (mode 0, the pane) at the anchor.
    static void ViewNovelContent(mainwindow::BookWindow& window, int mode, const QString& anchor);
    // The caption for the list item at the position (from 1); position 0 gives the product caption.
    static QString SetChapterCaption(mainwindow::BookWindow& window, int position);
};

} // namespace reading
