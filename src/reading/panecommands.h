// The reading pane's own commands on the chapter selected in the list: its source address in the desktop's
// browser and its page in an editor.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace mainwindow {
class BookWindow;
}

namespace reading {

class PaneCommands
{
public:
    // extIEOpen: the first selected chapter's source address, when it is a web address (nothing else is opened).
    static void extIEOpen_Click(mainwindow::BookWindow& window);

    // The page file of the first selected chapter; empty when no novel is open, nothing is selected or the file
    // is missing.
    static QString selectedChapterPage(mainwindow::BookWindow& window);

    // Starts a program with its arguments, without a shell and without waiting; false when it did not start.
    using Starter = std::function<bool(const QString& program, const QStringList& arguments)>;
    // EditChapter with the outside editor (bIsOtherEditor "1"): the editor gets the page as its one argument.
    // False when the outside editor is not chosen (the HTML editor's turn) or nothing was started.
    static bool editInOtherEditor(mainwindow::BookWindow& window, const Starter& start = {});
    // EditChapter: the outside editor when one is chosen, otherwise the HTML editor the window joined, through the
    // dialog hand-off; a saved page is written back in the encoding it was read in and shown again. False when
    // neither editor is there to open.
    static bool EditChapter(mainwindow::BookWindow& window, const Starter& start = {});
};

} // namespace reading
