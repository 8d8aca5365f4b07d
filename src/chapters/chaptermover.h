// Moving chapters to another place of their novel, and moving or copying them to another novel with their pages
// and pictures.
#pragma once

#include <QList>
#include <QString>

#include <functional>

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
    // How a move between novels runs: it reports the chapters moved so far after each batch, looks at Stop between
    // batches, and lets the window turn while a batch's files move beside it.
    struct RunHooks
    {
        std::function<void(int moved, int total)> progress;
        std::function<bool()> stopRequested;
        std::function<void()> yield;
    };
    struct MoveResult
    {
        int moved = 0;        // chapters now in the target, rows and files
        bool stopped = false; // Stop ended it
        bool ok = false;      // every chapter moved
    };
    // Batch size: a transaction of rows per batch, the batch's files moved before its rows commit.
    static constexpr int kBatch = 500;
    static QString progressText(int moved, int total);

    // The chapters join the end of novel `target` in list order, keeping their ids; each chapter's page and pictures
    // go to the target's folder together with its row. The source folder is listed once for all pictures. A journal
    // written first lets the next start finish a move a kill cut short. A chapter whose files cannot be moved ends
    // the move there, after a message naming the file: the chapters before it are moved, it and the rest are not.
    MoveResult moveToNovel(const QString& novelId, const QString& target, const QList<qint64>& ids,
                           const RunHooks& hooks = {});
    // New unread rows at the end of `target` with copies of the pages (an empty page first where the source has
    // none) and pictures. All or nothing, as above. newIds receives the copies' ids.
    bool copyToNovel(const QString& novelId, const QString& target, const QList<qint64>& ids,
                     QList<qint64>* newIds = nullptr);

private:
    static QStringList pagesOf(const QString& folder, const QList<qint64>& ids);
    bool fail(const QString& what);
    // Both chapter folders (the target's made when missing); false for an unusable pair.
    bool folders(const QString& novelId, const QString& target, const QList<qint64>& ids, QString& from, QString& to);
    core::ProgramContext& ctx_;
};

} // namespace chapters
