// The update and download runs joined to the window: the window's side of the engines' seams (status bar, tree,
// chapter list, toolbar, browser pane) and the commands that start, stop and show the runs.
#pragma once

#include "update/chapterlistpane.h"
#include "update/services.h"

#include <QHash>
#include <QNetworkAccessManager>
#include <QObject>

#include <functional>

#include <memory>

namespace chapters {
class ChapterDeleter;
}
namespace download {
class DownloadService;
}
namespace update {
class ChapterSync;
class NewChapterDownload;
class PartialUpdates;
class NovelUpdater;
class SystemPowerOff;
class UpdateRunner;
struct RunServices;
} // namespace update

namespace core {
class CommandSet;
}
namespace mainwindow {
class BookWindow;
class frmBook;
} // namespace mainwindow

namespace app {

class RunJoin : public QObject, public update::MainWindowView, public update::ChapterListPane
{
    Q_OBJECT
public:
    // Declares the runs' commands in the set.
    RunJoin(mainwindow::frmBook& window, core::CommandSet& set);
    ~RunJoin() override;

    update::UpdateRunner& runner() { return *runner_; }
    // The chapter choice before a download, once its dialog is built: it replaces taking every new chapter.
    void setChapterChoice(std::function<bool(QVector<update::ContentSelRecord>&, const QString&)> choose);
    // The novels the running update, download or move of chapters works on (their deletion is refused meanwhile).
    QStringList novelsUnderWay() const;
    download::DownloadService& service() { return *service_; }

    // ---- The main window as the runs see it ----
    void setStatusText(int panel, const QString& text) override;
    QString statusText(int panel) const override;
    QString selectedNodeKey() const override;
    void markBusyNovel(const QString& novelId) override;
    void SetChangeTreeViewText(const QString& novelId) override;
    void chaptersChanged(const QString& novelId) override;
    void ResetTreeIcons() override;
    void RefreshSelectedNode() override;
    void setChapterVolume(const QString& address, const QString& volume) override;
    void showRunning(bool running) override;
    void EnableButton() override;
    void ShowHtml(const QString& html) override;
    bool isShowingPage(const QString& title) const override;
    // Whether the page at url may be a novel's contents page, which counts as nothing shown while it is empty.
    static bool mayBeEmptyContentsPage(const QUrl& url);
    void setElementInnerHtml(const QString& elementId, const QString& html) override;
    void yieldEvents() override;

    // ---- The chapter list as the runs see it (rows from 0) ----
    int rowCount() const override;
    qint64 rowChapterId(int row) const override;
    QString rowTitle(int row) const override;
    QString rowAddress(int row) const override;
    bool isRowSelected(int row) const override;
    void setRowSelected(int row, bool selected) override;
    void scrollToRow(int row) override;
    void insertChapterRow(int row, const update::ChapterRow& data) override;
    void removeRow(int row) override;
    void setRowLength(int row, qint64 length) override;
    void setRowStored(int row, qint64 length, const QString& time) override;
    void reloadChapters() override;
    void refillChapters() override;
    void showRow(int row) override;
    void selectOnly(int row) override;
    void leaveRemovedChapters(const QString& novelId, const QList<qint64>& ids) override;
    void showBlank() override;

private:
    class Editor;
    void flushCells();
    // The novel whose contents page (its List.htm, in any spelling) the page at url is; empty for any other page.
    QString contentsPageShown(const QUrl& url) const;
    // Whether the page at url stands in for a novel's contents page: the notice that it is missing, or why it did
    // not come.
    static bool isContentsStandIn(const QUrl& url);

    mainwindow::frmBook& window_;
    mainwindow::BookWindow& book_;
    // The marks of 全部标记 the library had taken when the run began (BookWindow::allMarksGiven).
    quint64 marksAtRunStart_ = 0;
    // Whether the library holds the stored chapter `id` as read: a 全部标记 given after its text was stored and
    // before its row shows it marks it in the library, and the row must say the same.
    bool storedAsRead(qint64 id) const;
    QNetworkAccessManager nam_;
    std::unique_ptr<Editor> editor_;
    std::unique_ptr<update::NovelUpdater> updater_;
    std::unique_ptr<download::DownloadService> service_;
    std::unique_ptr<update::RunServices> services_;
    std::unique_ptr<update::NewChapterDownload> phase_;
    std::unique_ptr<update::SystemPowerOff> powerOff_;
    std::unique_ptr<update::UpdateRunner> runner_;
    std::unique_ptr<chapters::ChapterDeleter> deleter_;
    std::unique_ptr<update::ChapterSync> sync_;
    std::unique_ptr<update::PartialUpdates> partial_;
    QString shownTitle_;
    QStringList pendingCells_;           // element id, inner HTML, ... for the progress page on screen
    QHash<QString, QString> shownCells_; // every cell sent to that page since it was shown, as last sent
    int cellRetries_ = 0;                // batches offered again since the page was shown or last took its cells
    bool cellsInFlight_ = false;         // a batch's script has not answered yet
    quint64 cellFlights_ = 0;            // the batch whose answer counts; a page shown anew ends the one before
    mutable bool emptyAsked_ = false;    // the download list asked for a free pane before the pane's text was known
};

} // namespace app
