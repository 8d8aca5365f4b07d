/*
 * Changes a novel's category code (LB) and its Displayorder in book_novel. A move to a category
 * asks for the next place, then lets setCategory update the novel and its bookcase row in one
 * transaction. A move before another novel shifts rows to make room and leaves LB alone. An empty
 * code stands for the uncategorised novels, matched as '' or Null and written as Null.
 */
#include "library/novelmover.h"

#include "core/library/novelqueries.h"
#include "core/storage/recordset.h"
#include "core/programcontext.h"
#include "library/novelfolder.h"
#include "library/sql.h"

namespace library {

namespace {

// With an empty code the text has no placeholder, so callers bind the code only when it is not
// empty.
QString categoryCondition(const QString& code)
{
    return code.isEmpty() ? QStringLiteral(" and (LB='' or LB is null)") : QStringLiteral(" and LB=?");
}

QVariant codeValue(const QString& code)
{
    return code.isEmpty() ? QVariant() : QVariant(code);
}

} // namespace

int NovelMover::nextPlace(const QString& code)
{
    return int(core::NextNovelDisplayOrder(ctx_, code));
}

// Needs the caller's transaction, so that a failed bookcase update also undoes the first one. An
// update that matches no row still succeeds.
bool NovelMover::setCategory(const QString& novelId, const QString& code, int place)
{
    Sql sql(ctx_);
    return sql.exec(QStringLiteral("update book_novel set LB=?, Displayorder=? where NovelID=?"),
                    {codeValue(code), place, novelId}) &&
           sql.exec(QStringLiteral("update pri_mynovel set LB=? where WJLJ=?"),
                    {codeValue(code), NovelFolder::bookcasePath(ctx_, novelId)});
}

bool NovelMover::moveToCategory(const QString& novelId, const QString& code)
{
    Sql sql(ctx_);
    const int place = nextPlace(code);
    if (!sql.begin())
        return false;
    if (setCategory(novelId, code, place))
        return sql.commit();
    sql.rollback();
    return false;
}

bool NovelMover::moveBefore(const QString& novelId, const QString& targetId, const QString& code)
{
    Sql sql(ctx_);
    const int place =
        sql.scalar(QStringLiteral("select Displayorder from book_novel where NovelID=?"), {targetId}).toInt();
    if (!sql.begin())
        return false;
    QVariantList params{place};
    if (!code.isEmpty())
        params << code;
    // With places 1, 2, 3 and the target at 2, the rows become 1, 3, 4 and the moved novel then
    // takes 2. Setting its place first would shift it along with the target.
    const bool ok = sql.exec(QStringLiteral("update book_novel set Displayorder=Displayorder+1 where Displayorder>=?") +
                                 categoryCondition(code),
                             params) &&
                    sql.exec(QStringLiteral("update book_novel set Displayorder=? where NovelID=?"), {place, novelId});
    if (ok)
        return sql.commit();
    sql.rollback();
    return false;
}

QStringList NovelMover::moveNovelsToCategory(const QStringList& novelIds, const QString& code)
{
    QStringList moved;
    // Each id has its own transaction and reads the next place anew, so one failure leaves the
    // other moves standing.
    for (const QString& id : novelIds) {
        if (moveToCategory(id, code))
            moved << id;
    }
    return moved;
}

QList<NovelItem> NovelMover::otherNovels(const QString& novelId, const QString& code, const QString& nameLike)
{
    QString sql = QStringLiteral("select NovelID, NovelName from book_novel where NovelID<>?");
    QVariantList params{novelId};
    const QString like = nameLike.trimmed();
    if (!like.isEmpty()) {
        sql += QStringLiteral(" and NovelName like ?");
        params << QStringLiteral("%") + like + QStringLiteral("%");
    }
    sql += categoryCondition(code) + QStringLiteral(" order by Displayorder");
    if (!code.isEmpty())
        params << code;
    QList<NovelItem> list;
    core::Recordset rs;
    if (!Sql(ctx_).query(rs, sql, params))
        return list;
    for (; !rs.atEnd(); rs.MoveNext())
        list.append({rs.text(QStringLiteral("NovelID")), rs.text(QStringLiteral("NovelName"))});
    return list;
}

} // namespace library
