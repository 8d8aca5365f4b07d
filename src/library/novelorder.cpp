/*
 * Reorders novels by rewriting Displayorder. neighbourKey works on tree keys alone and picks the
 * partner for a move up or down; the swap methods then work on ids. swapNeighbours hands over to
 * swapOrders when the two stored places differ, and otherwise numbers the whole group afresh.
 * Writes run in one transaction per call and are rolled back at the first failed statement.
 */
#include "library/novelorder.h"

#include "core/storage/recordset.h"
#include "core/programcontext.h"
#include "library/novelkeys.h"
#include "library/sql.h"

namespace library {

QString NovelOrder::neighbourKey(const QStringList& siblingKeys, const QString& key, bool up)
{
    if (!NovelKeys::isNovel(key))
        return QString();
    const qsizetype i = siblingKeys.indexOf(key);
    const qsizetype j = up ? i - 1 : i + 1;
    // The test on i is needed for a key that is not in the list: moving down from -1 would give 0
    // and pick the first sibling.
    if (i < 0 || j < 0 || j >= siblingKeys.size() || !NovelKeys::isNovel(siblingKeys[j]))
        return QString();
    return siblingKeys[j];
}

bool NovelOrder::swapOrders(const QString& novelIdA, const QString& novelIdB)
{
    Sql sql(ctx_);
    const QString read = QStringLiteral("select Displayorder from book_novel where NovelID=?");
    // Both places are read before either is written, as the first update overwrites a value the
    // second needs. A missing place is written as 0.
    const QVariant a = sql.scalar(read, {novelIdA});
    const QVariant b = sql.scalar(read, {novelIdB});
    if (!sql.begin())
        return false;
    const QString write = QStringLiteral("update book_novel set Displayorder=? where NovelID=?");
    if (sql.exec(write, {b.isNull() ? QVariant(0) : b, novelIdA}) &&
        sql.exec(write, {a.isNull() ? QVariant(0) : a, novelIdB}))
        return sql.commit();
    sql.rollback();
    return false;
}

bool NovelOrder::swapNeighbours(const QStringList& siblingIds, const QString& novelIdA, const QString& novelIdB)
{
    Sql sql(ctx_);
    const QString read = QStringLiteral("select Displayorder from book_novel where NovelID=?");
    const QVariant a = sql.scalar(read, {novelIdA});
    const QVariant b = sql.scalar(read, {novelIdB});
    const qsizetype i = siblingIds.indexOf(novelIdA);
    const qsizetype j = siblingIds.indexOf(novelIdB);
    // Must come before begin() below, because swapOrders opens a transaction of its own.
    if (!a.isNull() && !b.isNull() && a.toLongLong() != b.toLongLong())
        return swapOrders(novelIdA, novelIdB);
    if (i < 0 || j < 0)
        return false;
    // If A, B, C share place 5 and A swaps with B, the list becomes B, A, C and is stored as 1, 2,
    // 3.
    QStringList order = siblingIds;
    order.swapItemsAt(i, j);
    if (!sql.begin())
        return false;
    for (qsizetype n = 0; n < order.size(); ++n) {
        if (!sql.exec(QStringLiteral("update book_novel set Displayorder=? where NovelID=?"),
                      {qint64(n + 1), order[n]})) {
            sql.rollback();
            return false;
        }
    }
    return sql.commit();
}

bool NovelOrder::renumber(By by)
{
    const QString order = by == By::Name ? QStringLiteral("NovelName") : QStringLiteral("NovelID");
    Sql sql(ctx_);
    // The empty first entry stands for the uncategorised novels; index 0 therefore selects the
    // condition without a placeholder.
    QStringList groups{QString()};
    core::Recordset types;
    if (sql.query(types, QStringLiteral("select DM from dic_noveltype order by DM"))) {
        for (; !types.atEnd(); types.MoveNext())
            groups << types.text(QStringLiteral("DM"));
    }
    if (!sql.begin())
        return false;
    bool ok = true;
    for (qsizetype g = 0; g < groups.size() && ok; ++g) {
        core::Recordset rs;
        const QString where = g == 0 ? QStringLiteral("LB='' or LB is null") : QStringLiteral("LB=?");
        ok = sql.query(
            rs, QStringLiteral("select NovelID from book_novel where ") + where + QStringLiteral(" order by ") + order,
            g == 0 ? QVariantList{} : QVariantList{groups[g]});
        // Counting restarts at 1 for each group; a failed update ends both loops through ok.
        for (int n = 1; ok && !rs.atEnd(); rs.MoveNext(), ++n)
            ok = bool(sql.exec(QStringLiteral("update book_novel set Displayorder=? where NovelID=?"),
                               {n, rs.text(QStringLiteral("NovelID"))}));
    }
    if (ok)
        return sql.commit();
    sql.rollback();
    return false;
}

} // namespace library
