// Moving chapters to another place of their novel, and moving or copying them to another novel with their pages
// and pictures.
#pragma once

#include <QList>
#include <QString>

namespace core {
class ProgramContext;
}

namespace chapters {

class ChapterMover
{
public:
    explicit ChapterMover(core::ProgramContext& ctx) : ctx_(ctx) {}

    static QString nothingSelectedText() { return QStringLiteral("请选择具体项"); }
    static QString nothingChosenText() { return QStringLiteral("您没有选择具体项"); }

    // The chapters (in list order) stand directly before chapter `place`, which and every later chapter move down.
    bool moveWithin(const QString& novelId, qint64 place, const QList<qint64>& ids);
    // The chapters join the end of novel `target` in list order, keeping their ids; their pages and pictures move to
    // the target's folder. Rows and files change together: a file that cannot be moved puts back every file moved and
    // leaves the rows as they were (false, after a message).
    bool moveToNovel(const QString& novelId, const QString& target, const QList<qint64>& ids);
    // New unread rows at the end of `target` with copies of the pages (an empty page first where the source has
    // none) and pictures. All or nothing, as above. newIds receives the copies' ids.
    bool copyToNovel(const QString& novelId, const QString& target, const QList<qint64>& ids,
                     QList<qint64>* newIds = nullptr);

private:
    bool fail(const QString& what);
    // Both chapter folders (the target's made when missing); false for an unusable pair.
    bool folders(const QString& novelId, const QString& target, const QList<qint64>& ids, QString& from, QString& to);
    core::ProgramContext& ctx_;
};

} // namespace chapters
