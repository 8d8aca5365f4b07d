// The chapter list of the main window as the download runs see it: rows of the selected novel's chapters with their
// selection, and the few changes the runs make to it. The window implements it; tests fake it.
#pragma once

#include <QList>
#include <QString>

namespace update {

// What a new list row shows.
struct ChapterRow
{
    qint64 id = 0;
    QString title;
    QString time; // "YYYY-MM-DD HH:MM"
    QString address;
    QString volume;
    qint64 length = 0;
};

class ChapterListPane
{
public:
    virtual ~ChapterListPane() = default;

    // Rows are counted from 0; a chapter row's key is "章节" + its id.
    virtual int rowCount() const = 0;
    virtual qint64 rowChapterId(int row) const = 0;
    virtual QString rowTitle(int row) const = 0;
    virtual QString rowAddress(int row) const = 0;
    virtual bool isRowSelected(int row) const = 0;
    virtual void setRowSelected(int row, bool selected) = 0;
    virtual void scrollToRow(int row) = 0;
    // Inserts an unread (bold) row before `row`; rowCount() appends.
    virtual void insertChapterRow(int row, const ChapterRow& data) = 0;
    virtual void removeRow(int row) = 0;
    virtual void setRowLength(int row, qint64 length) = 0;
    // A row whose chapter a run has just stored: its length and download time ("YYYY-MM-DD HH:MM"); a row that
    // waited for its text becomes an unread chapter.
    virtual void setRowStored(int row, qint64 length, const QString& time) = 0;
    // Fills the list again from the database for the selected node (as a fresh click on it would).
    virtual void reloadChapters() = 0;
    // Fills the list again from the database for rows a run added under the reader: the selected rows and the
    // page in the browser pane stay.
    virtual void refillChapters() = 0;
    // Selects the row alone and shows its chapter in the browser pane, marking it read.
    virtual void showRow(int row) = 0;
    // Selects the row alone and makes it the current one, scrolled into view; the browser pane and every read mark
    // stay as they are (a command that removed rows moves the selection, it reads nothing for the user).
    virtual void selectOnly(int row) = 0;
    // The browser pane, when it shows the page of one of these chapters of the novel (removed), shows the novel's
    // contents page instead; any other page stays.
    virtual void leaveRemovedChapters(const QString& novelId, const QList<qint64>& ids) = 0;
    // Empties the browser pane.
    virtual void showBlank() = 0;
};

} // namespace update
