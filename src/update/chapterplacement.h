// Where a chapter that arrives late goes. A chapter of the contents page stored after chapters that follow it on the
// page (deleted and fetched again, or failed at an earlier update and answering now) takes its place between its
// neighbours in the page's order, so the contents page neither lists it last nor opens its volume a second time;
// chapters that follow every stored one stay after the last stored chapter.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace core {
class ProgramContext;
}

namespace update {

class ChapterPlacement
{
public:
    struct Arrival
    {
        qsizetype link = -1; // where the page's list probably has it (its index among the links of the update)
        qint64 id = 0;       // its row
        QString url;         // its address: its place in the page's list is where the list has this address
    };

    // Gives the rows of `arrivals` (stored in this run, in the order of their display orders, after the chapters
    // stored before it) that have an older chapter after them in `pageLinks` (the page's list, every cleaned address)
    // display orders between their neighbours, moving later chapters on where there is no room; those after every
    // older chapter keep their display orders among them in the page's order (chapters chosen by hand come in the
    // order they were chosen). Nothing is read when every arrival follows the one before it and no arrival has
    // another link after it on the page. Returns how many rows were placed, or -1 when a statement failed (the orders
    // are then as they were).
    static int placeLate(core::ProgramContext& ctx, const QString& novelId, const QStringList& pageLinks,
                          const QList<Arrival>& arrivals);
};

} // namespace update
