// The place of novels within their category (book_novel.Displayorder): moving one novel a place up or down and
// renumbering every category by name or by the order the novels were added.
#pragma once

#include <QString>
#include <QStringList>

namespace core {
class ProgramContext;
}

namespace library {

class NovelOrder
{
public:
    explicit NovelOrder(core::ProgramContext& ctx) : ctx_(ctx) {}

    // The tree key a novel node swaps places with, among its parent's children in tree order; empty when the node
    // is first (last), is not a novel, or its neighbour is not a novel (a category node).
    static QString neighbourKey(const QStringList& siblingKeys, const QString& key, bool up);

    // Exchanges the stored places of two novels (in one transaction).
    bool swapOrders(const QString& novelIdA, const QString& novelIdB);
    // Exchanges the places of two neighbours among `siblingIds` (the novels of their group in the order shown).
    // Neighbours that share a place (or have none) are shown in an order the database does not keep: the group is
    // then numbered 1, 2, 3, … in the order shown, with the two exchanged, so the move shows.
    bool swapNeighbours(const QStringList& siblingIds, const QString& novelIdA, const QString& novelIdB);

    enum class By { Name, Added };
    // Numbers every group (the uncategorised novels and each category) 1, 2, 3, … by name or by NovelID.
    bool renumber(By by);

private:
    core::ProgramContext& ctx_;
};

} // namespace library
