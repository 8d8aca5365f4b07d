/*
 * Edits a copy of the program's bookmarks and writes it back in one step. load() fills two lists,
 * one that stays as loaded and one that the edits change, and apply() compares them to find the
 * anchors to remove. The selection counts from 1, so it is one more than the index into the rows.
 */
#include "reading/bookmarkmanager.h"

#include "core/programcontext.h"
#include "reading/bookmarkservice.h"

#include <algorithm>

namespace reading {

BookmarkManager::BookmarkManager(core::ProgramContext& ctx) : ctx_(ctx) {}

void BookmarkManager::load()
{
    BookmarkService(ctx_).reload();
    loaded_ = ctx_.arrays.Bookmarks;
    rows_ = loaded_;
    selected_ = 0;
}

void BookmarkManager::RemoveSelectedBookmark()
{
    if (rows_.isEmpty())
        return;
    if (selected_ == 0) {
        ctx_.message(QStringLiteral("请点选具体项进行移除"), core::MessageIcon::Exclamation);
        return;
    }
    rows_.removeAt(selected_ - 1);
    // The selection stays on the same position, now the following row, or falls back to the new
    // last one: removing row 3 of 3 selects row 2.
    selected_ = rows_.isEmpty() ? 0 : std::min<int>(selected_, rows_.size());
}

void BookmarkManager::clear()
{
    rows_.clear();
    selected_ = 0;
}

void BookmarkManager::swapWith(int neighbour)
{
    rows_.swapItemsAt(selected_ - 1, neighbour - 1);
    selected_ = neighbour;
}

void BookmarkManager::moveUp()
{
    if (selected_ > 1)
        swapWith(selected_ - 1);
}

void BookmarkManager::moveDown()
{
    if (selected_ >= 1 && selected_ < rows_.size())
        swapWith(selected_ + 1);
}

void BookmarkManager::sortBy(int column)
{
    // The direction flips whatever the column, so the first sort is ascending and a second one on
    // another column is descending.
    descending_ = !descending_;
    auto text = [column](const core::BookmarkRecord& b) {
        switch (column) {
        case 2:
            return b.name;
        case 3:
            return b.url;
        case 4:
            return b.strPos;
        default:
            return QString();
        }
    };
    const bool down = descending_;
    // Being stable, the sort leaves rows with equal text in their order; for a column without text
    // nothing moves.
    std::stable_sort(rows_.begin(), rows_.end(), [&](const core::BookmarkRecord& x, const core::BookmarkRecord& y) {
        const int c = QString::localeAwareCompare(text(x), text(y));
        return down ? c > 0 : c < 0;
    });
    selected_ = 0;
}

bool BookmarkManager::apply()
{
    for (const core::BookmarkRecord& b : loaded_) {
        // A bookmark of a whole page has no anchor to take out.
        if (b.strPos.isEmpty())
            continue;
        const bool listed = std::any_of(rows_.cbegin(), rows_.cend(), [&](const core::BookmarkRecord& r) {
            return r.url == b.url && r.strPos == b.strPos;
        });
        if (!listed)
            BookmarkService::removeAnchor(b.pageKey, b.strPos);
    }
    ctx_.arrays.Bookmarks = rows_;
    return BookmarkService(ctx_).save();
}

} // namespace reading
