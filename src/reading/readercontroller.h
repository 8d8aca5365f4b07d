// The full-screen reader's logic: it pages through the main window's chapter list (which stays its model),
// records every chapter it shows, intercepts links between stored pages, runs the automatic paging and, when it
// closes, marks the shown chapters read and hands the position back to the main window.
#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QUrl>

namespace mainwindow {
class BookWindow;
}

namespace reading {

class ReaderController : public QObject
{
    Q_OBJECT
public:
    // The context menu's command ids.
    enum MenuId {
        Prev = 1000,
        Next = 1010,
        Contents = 1020,
        Typeset = 1040,
        AutoPage = 1050,
        AutoPageOff = 1051,
        AutoPage2s = 1052,
        AutoPage8s = 1058,
        ContentSet = 2000,
        Bookmark = 2020,
        Exit = 2040
    };

    explicit ReaderController(mainwindow::BookWindow& main, QObject* parent = nullptr);

    QStringList ReadHistory;
    bool bIsAutoPage = false;
    QTimer Timer1;

    // The window has opened: the history starts with its empty entry and the chapter LastArticleID shows.
    void open();
    void ViewNovelContent();
    void ShowPrevChapter();
    void ShowNextChapter();
    void showContentsPage();

    // A key of the shown page (Qt key code, 1 with Shift, whether the page handles keys itself).
    void M_Dom_onkeydown(int keyCode, int shift, bool pageHandlesKeys);
    // True: the navigation is cancelled.
    bool Web1_BeforeNavigate2(const QUrl& url);
    // The menu's choice (0: dismissed); the paging timer is paused meanwhile.
    void menuChosen(int id);
    // Typesets the shown chapter anew from the active template; true when the page was rewritten.
    bool AutoTypesetChapter(const QString& documentTitle);
    // Closing: read marks, and the main window shows the chapter read last.
    void close();
    bool isClosed() const { return closed_; }

signals:
    void navigate(const QUrl& url);
    void reloadRequested();
    void contentSetRequested();
    void bookmarkRequested();
    // The reader window should close (close() has run).
    void closeRequested();

private:
    bool rowsBelongToNovel() const;
    int selectedRow() const;
    void moveTo(int from, int to);

    mainwindow::BookWindow& main_;
    bool closed_ = false;
    bool atEndShown_ = false;
};

} // namespace reading
