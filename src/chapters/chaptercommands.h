// The chapter list's editing commands over the main window's tree and list: what each command does to the rows,
// the selection, the database and the pages once its dialog (if any) has been answered. The dialogs call in here;
// tests drive it directly.
#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace core {
class ProgramContext;
}
namespace mainwindow {
class BookWindow;
struct ListRow;
} // namespace mainwindow

namespace chapters {

class ChapterCommands
{
public:
    ChapterCommands(core::ProgramContext& ctx, mainwindow::BookWindow& book) : ctx_(ctx), book_(book) {}

    core::ProgramContext& context() { return ctx_; }
    mainwindow::BookWindow& book() { return book_; }

    // Reloads the page the browser pane shows (the window installs it).
    std::function<void()> refreshPane;

    // ---- What the commands work on ----
    // The open novel: the selected node's NovelID when it is a novel node, else empty.
    QString novelId() const;
    // Positions (from 1) and chapter ids of the selected rows, in list order.
    QList<int> selectedPositions() const;
    QList<qint64> selectedIds() const;
    // The one chapter a single-chapter command acts on: the current row when it is selected, else the first
    // selected row; 0 when none is selected.
    int chapterPosition() const;
    // The list row a chapter row of the database shows.
    mainwindow::ListRow rowFor(qint64 id) const;
    // Rewrites the novel's contents page.
    void writeListPage(const QString& novelId);
    // Fills the list again from the database for the selected node.
    void reloadList();

    // ---- Adding, inserting and editing one chapter ----
    // Stores a new chapter at `order`; with `insert` the chapters from that place on move down one first (one
    // transaction). The new id, 0 on failure.
    qint64 storeNewChapter(const QString& novelId, const QString& title, const QString& url, qint64 order, bool insert);
    // New title and address of a chapter, dated now; read mark, volume, place and length stay.
    bool UpdateNovelContentData(qint64 id, const QString& title, const QString& url);
    // The new chapter's row goes before `position` (0 appends), as the only selected row; the novel's node and the
    // status bar count it.
    void showNewChapter(qint64 id, int position);
    // After the properties dialog changed the chapter at `position`: an address change downloads it again, a title
    // change retitles its page; the contents page is rewritten in every case.
    void propertiesChanged(int position, qint64 id, const QString& oldTitle, const QString& oldUrl);

    // ---- Merging and splitting ----
    void mnuContentTogether_Click();
    // After a split of the chapter at `position`: the list is filled anew, the split chapter selected and shown.
    void splitDone(int position);

    // ---- Ordering and moving ----
    void mnuOrderByTitle_Click() { orderBy(2); }
    void mnuOrderByTime_Click() { orderBy(3); }
    void mnuOrderByUrl_Click() { orderBy(4); }
    // Column 2 title, 3 time (chapter id), 4 address.
    void orderBy(int column);
    void mnuUp_Click() { moveBy(-1); }
    void mnuDown_Click() { moveBy(1); }

    // ---- Selecting and jumping ----
    void mnuSelectAll_Click();
    void mnuSelectNotReaded_Click() { selectByRead(false); }
    void mnuSelectReaded_Click() { selectByRead(true); }
    void mnuSelectOther_Click();
    void mnuSelSingleLine_Click();
    void mnuSelectNotRead_Click();
    void mnuSelectFirst_Click() { jumpTo(1); }
    void mnuSelectLast_Click();
    // Stores the list's column widths (twips) as TitleWidth1..5; says whether it worked.
    void mnuTitleWidth_Click();

    // ---- Volume names ----
    // The volume name of the novel's last chapter that has one; empty when none has.
    QString lastVolume(const QString& novelId);
    // Gives the selected chapters of the main list the (trimmed) name, in the database and in their rows.
    bool setVolume(const QString& name);

    // ---- Moving between novels, numbered series ----
    // After chapters of `source` (empty: the open novel) moved or were copied to `target` (empty: moved within the
    // novel): contents pages, counts and list refreshed.
    void chaptersMoved(const QString& target, bool copied, const QString& source = QString());
    // After a series of chapters was added: their rows appended as the only selected ones, the counts refreshed.
    void seriesAdded(const QList<qint64>& ids);
    // After novels were added: their tree nodes under the category (root when the code is empty).
    void novelsAdded(const QList<std::pair<QString, QString>>& novels, const QString& code);
    // The category code of the selected node: the root none, a category its own, a novel its parent's.
    QString selectedCategoryCode() const;

private:
    void selectByRead(bool read);
    // Selects exactly the rows (positions from 1) for which `selected` holds.
    void selectRows(const std::function<bool(int)>& selected);
    void jumpTo(int position);
    void moveBy(int step);
    void refreshNode(const QString& novelId);

    core::ProgramContext& ctx_;
    mainwindow::BookWindow& book_;
};

} // namespace chapters
