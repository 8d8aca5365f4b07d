/*
 * Tells whether chapters still belong to the novel a run began on, by asking the database afresh
 * for each one. begin notes the novel and its titles, gone checks one chapter and lists it when
 * lost, and take and said turn the list into words for the user. Only the list is locked, so begin
 * and gone belong on the same thread.
 */
#include "core/library/gonechapters.h"

#include "core/storage/dbaccess.h"
#include "core/storage/recordset.h"
#include "core/text/stringroutines.h"

#include <QMutexLocker>

#include <utility>

namespace core {

void GoneChapters::begin(Database& db, const QString& novelId)
{
    novelId_ = novelId;
    titles_.clear();
    Recordset rs;
    if (!rs.open(db, QStringLiteral("select id, Title from book_novelcontent where NovelID=?"), {novelId}))
        return;
    titles_.reserve(qsizetype(rs.rows().size()));
    for (const auto& row : rs.rows())
        titles_.insert(row[0].toLongLong(), row[1].toString().trimmed());
}

bool GoneChapters::gone(Database& db, qint64 id)
{
    Recordset rs;
    if (!rs.open(db,
                 QStringLiteral("select c.NovelID, c.Title, n.NovelName from book_novelcontent c left join book_novel n "
                                "on n.NovelID=c.NovelID where c.id=?"),
                 {id}))
        return false; // the library could not say: the chapter is taken as still there
    QString name;
    if (!rs.atEnd()) {
        if (FieldText(rs.field(0)) == novelId_)
            return false;
        name = FieldText(rs.field(1)).trimmed() + QStringLiteral("（已移至《") + FieldText(rs.field(2)) +
               QStringLiteral("》）");
    } else {
        // No title is known when begin's query failed or the chapter was added after it: id 57 is
        // then named "编号57（已删除）".
        const QString title = titles_.value(id);
        name = (title.isEmpty() ? QStringLiteral("编号") + QString::number(id) : title) + QStringLiteral("（已删除）");
    }
    QMutexLocker lock(&mutex_);
    gone_ << name;
    return true;
}

QStringList GoneChapters::take()
{
    QMutexLocker lock(&mutex_);
    return std::exchange(gone_, {});
}

QString GoneChapters::said(const QStringList& names, const QString& doing)
{
    // The first arg fills %1, the second both places of %2.
    return QStringLiteral("以下%1个章节在%2期间已被移至其他小说或删除，本次没有%2：").arg(names.size()).arg(doing) +
           NamedLines(names);
}

} // namespace core
