// Downloads chosen chapters of the selected novel again over their stored texts (one by one, or through the
// parallel queue), and the commands that choose them first: chapters without text, picture chapters and chapters
// with missing pictures.
#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace core {
class ProgramContext;
}

namespace update {
class ChapterListPane;
class MainWindowView;
class NovelUpdater;
struct UpdateState;
} // namespace update

namespace download {

class ChapterContentStore;
class DownloadQueue;

class ChapterReDownloader
{
public:
    ChapterReDownloader(core::ProgramContext& ctx, update::UpdateState& state, update::NovelUpdater& updater,
                        update::MainWindowView& view, update::ChapterListPane& list, ChapterContentStore& store,
                        DownloadQueue& queue);

    // The chapter the one-by-one re-download is fetching (0 when none): it cannot be deleted meanwhile.
    qint64 DownContentID = 0;
    // The chapters the last run stored with text.
    const QSet<qint64>& storedIds() const { return stored_; }

    // The selected chapters of the selected novel, in list order.
    void extContentReNew_Click();
    // The same for chapters a command selected: none of them is shown (or marked read) at the end.
    void chosenReNew();
    // Chapters without text (length 0 or none yet).
    void mnuReNewEmpty_Click();
    // Chapters whose page refers to their own downloaded pictures; afterwards the pictures a new text no longer
    // uses are deleted.
    void mnuPic2TxtReNew_Click();
    // Chapters whose page refers to one of their pictures that is missing or empty.
    void mnuLackPicReNew_Click();

    // The names of a chapter's own pictures ("NovelID_id_…") its stored page refers to, in page order: the picture,
    // background and lost-picture attributes of the tags the parser reads, not words of the text.
    static QStringList pictureNames(const QString& page, const QString& novelId, qint64 id);
    static QString busyText() { return QStringLiteral("当前正在下载中，请在停止下载后再进行该项操作"); }
    // What a run says of the bookmarks whose passages the new texts lack.
    static QString lostBookmarksText(const QStringList& names);

private:
    bool novelNode(QString* novelId) const;
    bool refuseWhileBusy();
    QList<qint64> chapterIds(const QString& novelId, bool emptyOnly);
    QString chapterPage(const QString& novelId, qint64 id) const;
    void selectAndReDownload(const QList<qint64>& ids);
    // The selected chapters again; with showFirst the pane shows the first of them at the end.
    void reDownloadSelected(bool showFirst);
    // The queue of the chosen chapters and its download list (shown when `show`); false when a chosen chapter is
    // gone.
    bool queueChapters(const QList<qint64>& ids, bool show);
    // The end of a run on either path: stopped, what failed and why, or done (the first chosen chapter shown).
    void finishRun(int firstRow, const QString& novelId);
    void oneByOne(const QList<qint64>& ids, int firstRow);
    void parallel(const QList<qint64>& ids, int firstRow);
    void status(const QString& text);
    void tellLostBookmarks();

    core::ProgramContext& ctx_;
    update::UpdateState& state_;
    update::NovelUpdater& updater_;
    update::MainWindowView& view_;
    update::ChapterListPane& list_;
    ChapterContentStore& store_;
    DownloadQueue& queue_;
    QSet<qint64> stored_;
};

} // namespace download
