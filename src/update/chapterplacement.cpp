#include "update/chapterplacement.h"

#include "core/storage/dbaccess.h"
#include "core/programcontext.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace update {

namespace {

// A chapter stored before the run, found by its address.
struct Anchor
{
    qint64 id = 0;
    qint64 order = 0;
};

} // namespace

int ChapterPlacement::placeLate(core::ProgramContext& ctx, const QString& novelId, const QStringList& pageLinks,
                                 const QList<Arrival>& arrivals)
{
    // The link index is the place of the address on the page, unless the links were chosen by hand (in their own
    // order): the page's list is then searched by address.
    QHash<QString, qsizetype> onPage;
    auto positionOf = [&](const Arrival& a) -> qsizetype {
        if (a.link >= 0 && a.link < pageLinks.size() && pageLinks[a.link].compare(a.url, Qt::CaseInsensitive) == 0)
            return a.link;
        if (onPage.isEmpty())
            for (qsizetype j = pageLinks.size() - 1; j >= 0; --j)
                onPage.insert(pageLinks[j].toLower(), j);
        const qsizetype found = onPage.value(a.url.toLower(), -1);
        return found >= 0 || a.link >= pageLinks.size() ? found : a.link; // an address cut short keeps its index
    };
    QHash<qsizetype, qint64> arrived; // link index → row
    QSet<qint64> arrivedIds;
    qsizetype first = pageLinks.size();
    qsizetype last = -1;
    bool inPageOrder = true;
    for (const Arrival& a : arrivals) {
        const qsizetype at = a.id > 0 ? positionOf(a) : -1;
        if (at < 0 || arrived.contains(at))
            continue;
        arrived.insert(at, a.id);
        arrivedIds.insert(a.id);
        first = qMin(first, at);
        inPageOrder = inPageOrder && at > last;
        last = at;
    }
    // Late only when another link follows on the page: the common update, whose new chapters end the list in its
    // order, reads nothing here.
    bool linkAfter = false;
    for (qsizetype j = pageLinks.size() - 1; j > first && !linkAfter; --j)
        linkAfter = !pageLinks[j].isEmpty() && !arrived.contains(j);
    if (!linkAfter && inPageOrder)
        return 0;

    core::Database& db = ctx.DBConnection;
    QHash<QString, Anchor> anchors;
    QHash<qint64, qint64> arrivedOrders; // row → its display order now
    {
        core::Recordset rs;
        if (!core::OpenRecordset(rs,
                                 QStringLiteral("select id, ComeFrom, displayorder from book_novelcontent where "
                                                "NovelID=? and (ComeFrom<>'' and ComeFrom is not null)"),
                                 db, {novelId}))
            return -1;
        for (; !rs.atEnd(); rs.MoveNext()) {
            const qint64 id = core::FieldInt(rs.field(0));
            if (arrivedIds.contains(id))
                arrivedOrders.insert(id, core::FieldInt(rs.field(2)));
            else
                anchors.insert(core::FieldText(rs.field(1)).toLower(), {id, core::FieldInt(rs.field(2))});
        }
    }

    int placed = 0;
    const bool ok = core::InTransaction(db, [&] {
        bool havePrevious = false;
        qint64 previous = 0;     // the order of the last chapter placed or passed, in page order
        QList<qint64> run;       // arrivals since then
        for (qsizetype j = 0; j < pageLinks.size(); ++j) {
            if (const auto a = arrived.constFind(j); a != arrived.constEnd()) {
                run.append(*a);
                continue;
            }
            if (pageLinks[j].isEmpty())
                continue;
            const auto at = anchors.constFind(pageLinks[j].toLower());
            if (at == anchors.constEnd())
                continue;
            const qint64 next = at->order;
            if (!run.isEmpty()) {
                qint64 after = havePrevious && previous < next ? previous : next - 1;
                const qint64 room = next - after - 1;
                const qint64 need = run.size();
                if (room < need) {
                    // Every later chapter moves on by what is missing, so the run fits in front of `next`.
                    const qint64 by = need - room;
                    if (!core::ExecuteSQL(db,
                                          QStringLiteral("update book_novelcontent set displayorder=displayorder+? "
                                                         "where NovelID=? and displayorder>?"),
                                          {by, novelId, after}))
                        return false;
                    for (Anchor& other : anchors)
                        if (other.order > after)
                            other.order += by;
                }
                for (qint64 id : std::as_const(run)) {
                    if (!core::ExecuteSQL(db, QStringLiteral("update book_novelcontent set displayorder=? where id=?"),
                                          {++after, id}))
                        return false;
                    ++placed;
                }
                run.clear();
            }
            havePrevious = true;
            previous = at->order; // read again: a move above may have changed it
        }
        // Arrivals after the last older chapter keep their display orders, handed out in the page's order.
        QList<qint64> orders;
        for (qint64 id : std::as_const(run))
            orders.append(arrivedOrders.value(id));
        std::sort(orders.begin(), orders.end());
        for (qsizetype k = 0; k < run.size(); ++k) {
            if (arrivedOrders.value(run[k]) == orders[k])
                continue;
            if (!core::ExecuteSQL(db, QStringLiteral("update book_novelcontent set displayorder=? where id=?"),
                                  {orders[k], run[k]}))
                return false;
            ++placed;
        }
        return true;
    });
    return ok ? placed : -1;
}

} // namespace update
