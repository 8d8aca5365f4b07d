/*
 * Reads and writes the links of book_showtop, kept in groups by theType and sorted within a group
 * by displayorder. ensureTable() has to succeed before the other methods are of use, since they
 * query the table without checking for it. Only the relative size of displayorder counts: add()
 * goes past the group's highest value, remove() leaves a gap, and swap() trades two values.
 */
#include "reading/linktable.h"

#include "core/storage/dbaccess.h"
#include "core/library/ownschema.h"
#include "core/programcontext.h"

namespace reading {

namespace {
struct DefaultLink
{
    const char* name;
    const char* url;
};
// Their order here becomes displayorder 1 to 4 in group "0001".
const DefaultLink kDefaults[] = {{"起点排行榜", "https://www.qidian.com/rank/"},
                                 {"幻剑排行榜", "http://www.hjsm.net/"},
                                 {"逐浪排行榜", "https://www.zhulang.com/"},
                                 {"翠微居排行榜", "http://www.cuiweiju.com/"}};
} // namespace

LinkTable::LinkTable(core::ProgramContext& ctx) : ctx_(ctx) {}

bool LinkTable::ensureTable()
{
    QStringList names;
    core::GetTableNames(ctx_.DBConnection, names);
    // An existing table, in whatever case its name is spelled, is left as it is, so default links
    // that were deleted do not come back.
    for (const QString& n : names) {
        if (n.compare(QLatin1String("book_showtop"), Qt::CaseInsensitive) == 0)
            return true;
    }
    // Table and links go in one transaction: if the table stayed behind after a failed insert, the
    // next call would find it and never add the missing links.
    return core::InTransaction(ctx_.DBConnection, [&] {
        if (!core::ExecuteSQL(ctx_.DBConnection, QString::fromLatin1(core::ownschema::kShowTopTable)))
            return false;
        int order = 0;
        for (const DefaultLink& d : kDefaults) {
            if (!core::ExecuteSQL(
                    ctx_.DBConnection,
                    QStringLiteral("INSERT INTO book_showtop(theType, displayorder, Name, url) "
                                   "VALUES (?, ?, ?, ?)"),
                    {QStringLiteral("0001"), ++order, QString::fromUtf8(d.name), QString::fromUtf8(d.url)}))
                return false;
        }
        return true;
    });
}

// id settles ties in displayorder, so the order stays the same between calls; swap() depends on
// this when it renumbers. A failed query gives an empty list, just like a group without links.
QList<ShowTopLink> LinkTable::links(const QString& theType)
{
    QList<ShowTopLink> list;
    core::Recordset rows;
    if (!core::OpenRecordset(rows,
                             QStringLiteral("SELECT id, theType, displayorder, Name, url FROM book_showtop "
                                            "WHERE theType = ? ORDER BY displayorder, id"),
                             ctx_.DBConnection, {theType}))
        return list;
    for (; !rows.atEnd(); rows.MoveNext())
        list.append({rows.field(0).toLongLong(), rows.field(1).toString(), rows.field(2).toLongLong(),
                     rows.field(3).toString(), rows.field(4).toString()});
    return list;
}

bool LinkTable::link(qint64 id, ShowTopLink& out)
{
    core::Recordset rows;
    if (!core::OpenRecordset(
            rows, QStringLiteral("SELECT id, theType, displayorder, Name, url FROM book_showtop WHERE id = ?"),
            ctx_.DBConnection, {id}) ||
        rows.atEnd())
        return false;
    out = {rows.field(0).toLongLong(), rows.field(1).toString(), rows.field(2).toLongLong(), rows.field(3).toString(),
           rows.field(4).toString()};
    return true;
}

qint64 LinkTable::add(const QString& theType, const QString& name, const QString& url)
{
    core::Recordset rows;
    // MAX over an empty group yields one row holding NULL, which converts to 0, so the first link
    // gets 1. With orders 1, 2 and 5 the new link gets 6; gaps are not filled.
    qint64 order = 1;
    if (core::OpenRecordset(rows, QStringLiteral("SELECT MAX(displayorder) FROM book_showtop WHERE theType = ?"),
                            ctx_.DBConnection, {theType}) &&
        !rows.atEnd())
        order = rows.field(0).toLongLong() + 1;
    const core::SqlStatus s = core::ExecuteSQL(
        ctx_.DBConnection,
        QStringLiteral("INSERT INTO book_showtop(theType, displayorder, Name, url) VALUES (?, ?, ?, ?)"),
        {theType, order, name, url});
    return s ? s.insertId : 0;
}

bool LinkTable::update(qint64 id, const QString& name, const QString& url)
{
    return bool(core::ExecuteSQL(
        ctx_.DBConnection, QStringLiteral("UPDATE book_showtop SET Name = ?, url = ? WHERE id = ?"), {name, url, id}));
}

bool LinkTable::remove(qint64 id)
{
    return bool(core::ExecuteSQL(ctx_.DBConnection, QStringLiteral("DELETE FROM book_showtop WHERE id = ?"), {id}));
}

bool LinkTable::swap(qint64 a, qint64 b)
{
    // Both rows are read before anything is written, and a missing one ends the call with no
    // change.
    ShowTopLink la, lb;
    if (!link(a, la) || !link(b, lb))
        return false;
    return core::InTransaction(ctx_.DBConnection, [&] {
        // Trading equal values would change nothing, so the group is first numbered 1 to n in the
        // order links() gives, and the copies la and lb follow. With x at 1 and a and b both at 3,
        // the orders become 1, 2 and 3; the trade below then puts b at 2 and a at 3.
        if (la.displayorder == lb.displayorder) {
            const QList<ShowTopLink> group = links(la.theType);
            for (qsizetype i = 0; i < group.size(); ++i) {
                if (!core::ExecuteSQL(ctx_.DBConnection,
                                      QStringLiteral("UPDATE book_showtop SET displayorder = ? WHERE id = ?"),
                                      {i + 1, group[i].id}))
                    return false;
                if (group[i].id == a)
                    la.displayorder = i + 1;
                if (group[i].id == b)
                    lb.displayorder = i + 1;
            }
        }
        return core::ExecuteSQL(ctx_.DBConnection,
                                QStringLiteral("UPDATE book_showtop SET displayorder = ? WHERE id = ?"),
                                {la.displayorder, b}) &&
               core::ExecuteSQL(ctx_.DBConnection,
                                QStringLiteral("UPDATE book_showtop SET displayorder = ? WHERE id = ?"),
                                {lb.displayorder, a});
    });
}

} // namespace reading
