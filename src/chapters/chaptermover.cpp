#include "chapters/chaptermover.h"

#include "chapters/chapterpages.h"
#include "core/dbaccess.h"
#include "core/fileroutines.h"
#include "core/novelqueries.h"
#include "core/programcontext.h"

#include <QFile>

#include <utility>

namespace chapters {

bool ChapterMover::fail(const QString& what)
{
    ctx_.message(what, core::MessageIcon::Exclamation);
    return false;
}

bool ChapterMover::folders(const QString& novelId, const QString& target, const QList<qint64>& ids, QString& from,
                           QString& to)
{
    from = ChapterPages::folder(ctx_, novelId);
    to = ChapterPages::folder(ctx_, target);
    if (ids.isEmpty() || from.isEmpty() || to.isEmpty() || novelId == target)
        return false;
    if (!core::EnsureFolder(to))
        return fail(QStringLiteral("无法创建文件夹：") + to);
    return true;
}

bool ChapterMover::moveWithin(const QString& novelId, qint64 place, const QList<qint64>& ids)
{
    if (ids.isEmpty())
        return false;
    return core::InTransaction(ctx_.DBConnection, [&] {
        const qint64 d = core::ChapterOrderById(ctx_, place);
        if (!core::ExecuteSQL(ctx_.DBConnection,
                              QStringLiteral("update book_novelcontent set Displayorder=Displayorder+? where NovelID=? "
                                             "and Displayorder>=?"),
                              {qint64(ids.size()), novelId, d}))
            return false;
        for (qsizetype j = 0; j < ids.size(); ++j)
            if (!core::ExecuteSQL(ctx_.DBConnection,
                                  QStringLiteral("update book_novelcontent set Displayorder=? where id=?"),
                                  {d + j, ids[j]}))
                return false;
        return true;
    });
}

bool ChapterMover::moveToNovel(const QString& novelId, const QString& target, const QList<qint64>& ids)
{
    QString from, to;
    if (!folders(novelId, target, ids, from, to))
        return false;
    QList<std::pair<QString, QString>> moved; // source, destination
    auto putBack = [&] {
        for (qsizetype i = moved.size() - 1; i >= 0; --i)
            QFile::rename(moved[i].second, moved[i].first);
        moved.clear();
    };
    QString failed;
    const bool committed = core::InTransaction(ctx_.DBConnection, [&] {
        for (qint64 id : ids) {
            const qint64 o = core::NextChapterDisplayOrder(ctx_, target);
            if (!core::ExecuteSQL(ctx_.DBConnection,
                                  QStringLiteral("update book_novelcontent set NovelID=?, Displayorder=? where id=?"),
                                  {target, o, id}))
                return false;
            QStringList names = ChapterPages::pictureNames(ctx_, novelId, id);
            names.prepend(QString::number(id) + QStringLiteral(".htm"));
            for (const QString& name : std::as_const(names)) {
                const QString source = from + QLatin1Char('/') + name;
                const QString destination = to + QLatin1Char('/') + name;
                if (!QFile::exists(source))
                    continue;
                if (QFile::exists(destination) || !QFile::rename(source, destination)) {
                    failed = destination;
                    return false;
                }
                moved.append({source, destination});
            }
        }
        return true;
    });
    if (!committed) {
        putBack();
        if (!failed.isEmpty())
            fail(QStringLiteral("无法移动章节文件：") + failed);
        return false;
    }
    return true;
}

bool ChapterMover::copyToNovel(const QString& novelId, const QString& target, const QList<qint64>& ids,
                               QList<qint64>* newIds)
{
    QString from, to;
    if (!folders(novelId, target, ids, from, to))
        return false;
    QStringList created;
    QList<qint64> made;
    QString failed;
    const bool committed = core::InTransaction(ctx_.DBConnection, [&] {
        for (qint64 id : ids) {
            core::Recordset& rs = ctx_.SharedRecordset2;
            if (!core::OpenRecordset(rs,
                                     QStringLiteral("select Title, ComeFrom, WordNums from book_novelcontent "
                                                    "where id=?"),
                                     ctx_.DBConnection, {id}))
                return false;
            if (rs.atEnd())
                continue;
            core::ChapterRecord rec;
            rec.NovelID = target;
            rec.Title = core::FieldText(rs.field(0));
            rec.ComeFrom = core::FieldText(rs.field(1));
            rec.WordNums = core::FieldInt(rs.field(2));
            rec.Displayorder = core::NextChapterDisplayOrder(ctx_, target);
            const qint64 newId = core::InsertChapter(ctx_, rec);
            if (newId <= 0)
                return false;
            made.append(newId);
            const QString source = from + QLatin1Char('/') + QString::number(id) + QStringLiteral(".htm");
            if (!QFile::exists(source)) {
                // Both novels end up with a page.
                if (!ChapterPages::writePage(ctx_, source, QString())) {
                    failed = source;
                    return false;
                }
            }
            const QString page = to + QLatin1Char('/') + QString::number(newId) + QStringLiteral(".htm");
            if (QFile::exists(page) || !QFile::copy(source, page)) {
                failed = page;
                return false;
            }
            created << page;
            for (const QString& name : ChapterPages::pictureNames(ctx_, novelId, id)) {
                // The copy's page names its pictures as the source's does.
                const QString destination = to + QLatin1Char('/') + name;
                if (QFile::exists(destination))
                    continue;
                if (!QFile::copy(from + QLatin1Char('/') + name, destination)) {
                    failed = destination;
                    return false;
                }
                created << destination;
            }
        }
        return true;
    });
    if (!committed) {
        for (const QString& path : std::as_const(created))
            core::DeleteFileIfExists(path);
        if (!failed.isEmpty())
            fail(QStringLiteral("无法复制章节文件：") + failed);
        return false;
    }
    if (newIds)
        *newIds = made;
    return true;
}

} // namespace chapters
