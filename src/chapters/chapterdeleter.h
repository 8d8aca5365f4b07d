// Deleting the chapters selected in the chapter list of the open novel: their rows, pages and pictures, optionally
// their addresses on the novel's skip list; then the list, the novel's tree node, the browser pane and the
// contents page are brought up to date.
#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace core {
class ProgramContext;
}

namespace update {
class ChapterListPane;
class ChapterStore;
class MainWindowView;
struct UpdateState;
} // namespace update

namespace chapters {

class ChapterDeleter
{
public:
    ChapterDeleter(core::ProgramContext& ctx, update::UpdateState& state, update::MainWindowView& view,
                   update::ChapterListPane& list, update::ChapterStore& store)
        : ctx_(ctx), state_(state), view_(view), list_(list), store_(store)
    {}

    static QString confirmText() { return QStringLiteral("您是否确定删除选中的章节吗?"); }
    static QString busyText() { return QStringLiteral("当前正在下载中，请在停止下载后再进行该项操作"); }
    static QString chapterBusyText() { return QStringLiteral("当前章节正在下载，不能删除"); }

    // True while the running download works on the novel (it may store any of its chapters at any moment), or a
    // running move of chapters takes chapters from it or to it. The chapters of other novels stay free to delete,
    // merge and move.
    static bool inRunningDownload(const update::UpdateState& state, const QString& novelId);

    // After the user's confirmation. skipEntries false: no skip-list entries whatever the setting (used by the
    // synchronisation, whose deleted chapters may still be online under a new title).
    void extTitleDel_Click(bool skipEntries = true);

    // Deletes the chapters' rows and appends skipEntries ("||address(title)"…) to the novel's skip list in one
    // transaction, then removes their pages and pictures (removed, when set, hears of each chapter whose files
    // went). A kill at any point leaves no row without its page, and files of deleted rows that the next start
    // removes. Returns the ids deleted (none when the transaction failed).
    static QList<qint64> deleteChapters(core::ProgramContext& ctx, const QString& novelId, const QList<qint64>& ids,
                                        const QString& skipEntries,
                                        const std::function<void(qint64)>& removed = {});

    // True for a picture file name of chapter `id` of the novel: "<NovelID>_<id>_…".
    static bool isChapterPicture(const QString& fileName, const QString& novelId, qint64 id);

private:
    core::ProgramContext& ctx_;
    update::UpdateState& state_;
    update::MainWindowView& view_;
    update::ChapterListPane& list_;
    update::ChapterStore& store_;
};

} // namespace chapters
