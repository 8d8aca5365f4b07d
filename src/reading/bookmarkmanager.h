// The bookmark manager's working list: rows removed, cleared, moved and sorted without touching anything, then
// applied at once (anchors of removed bookmarks out of their pages, bookmark.xml rewritten or deleted).
#pragma once

#include "core/data/bookmarkrecord.h"

#include <QList>

namespace core {
class ProgramContext;
}

namespace reading {

class BookmarkManager
{
public:
    explicit BookmarkManager(core::ProgramContext& ctx);

    // Loads the bookmarks as the list shows them; the selection goes.
    void load();
    const QList<core::BookmarkRecord>& rows() const { return rows_; }
    // The selected row from 1, 0 for none (GetSelectedItemIndex).
    int selected() const { return selected_; }
    void select(int position) { selected_ = position >= 1 && position <= rows_.size() ? position : 0; }

    // "请点选具体项进行移除" without a selection.
    void RemoveSelectedBookmark();
    void clear();
    void moveUp();
    void moveDown();
    // Column 1 the row text (empty), 2 name, 3 address, 4 number; each click on a column reverses the order.
    void sortBy(int column);

    // OK: anchors of bookmarks no longer listed leave their pages, then the bookmarks become the rows. False when
    // bookmark.xml could not be written.
    bool apply();

private:
    void swapWith(int neighbour);

    core::ProgramContext& ctx_;
    QList<core::BookmarkRecord> loaded_;
    QList<core::BookmarkRecord> rows_;
    int selected_ = 0;
    bool descending_ = true; // the next sort reverses this
};

} // namespace reading
