// Putting a novel's chapters in a new order: the sort keys of the three orderings, the renumbering 1..n of a list
// order and the exchange of two neighbours' places, each in one transaction.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace core {
class ProgramContext;
}

namespace chapters {

class ChapterOrdering
{
public:
    explicit ChapterOrdering(core::ProgramContext& ctx) : ctx_(ctx) {}

    // The addresses with their short numbers zero-filled to twelve digits ("/7.htm" → "/000000000007.htm", or a
    // trailing "=7"), as the address ordering compares them; zeroFilled tells whether any was.
    static QStringList addressSortKeys(const QStringList& addresses, bool& zeroFilled);
    // The positions (from 0) of the texts in ascending order of the platform's Chinese collation; stable.
    static QList<int> sortedPositions(const QStringList& keys);

    // displayorder 1..n in the order of ids.
    bool renumber(const QList<qint64>& ids);
    // The moving chapter and its neighbour exchange their places. When both hold the same place the novel is first
    // numbered 1..n in listOrder (the order after the exchange), so the stored order follows the list.
    bool exchange(qint64 moving, qint64 other, const QList<qint64>& listOrder);

private:
    core::ProgramContext& ctx_;
};

} // namespace chapters
