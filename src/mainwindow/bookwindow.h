// The main window's logic and state, without widgets: the navigation tree and list contents, command enabling,
// read marks, list events, the browser pane's link interception and the close protocol. The window (frmBook)
// shows this state and forwards its events here; tests drive it directly.
#pragma once

#include "mainwindow/booklistmodel.h"
#include "mainwindow/commandtable.h"
#include "mainwindow/navtreemodel.h"
#include "update/contentsstatus.h"
#include "update/updatestate.h"

#include <QHash>
#include <QItemSelectionModel>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <array>
#include <functional>
#include <optional>

namespace core {
class ProgramContext;
}

namespace mainwindow {

class BookWindow : public QObject
{
    Q_OBJECT
public:
    explicit BookWindow(core::ProgramContext& ctx, QObject* parent = nullptr);
    ~BookWindow() override;

    core::ProgramContext& ctx;
    NavTreeModel& tree() { return tree_; }
    BookListModel& list() { return list_; }
    QItemSelectionModel& listSelection() { return selection_; }
    CommandTable& commands() { return commands_; }

    // ---- State of the window ----
    // The run flags live in the update state the update and download runs share; these name them as the window
    // knows them.
    update::UpdateState state;
    bool& bIsDownloading = state.bIsDownloading; // an update or a chapter download runs
    bool& bIsMakeBook = state.bIsMakeBook;       // an e-book or page build runs
    bool& bIsStop = state.bIsStop;
    int& RenewMinutes = state.RenewMinutes;
    QString& DownListHtml = state.DownListHtml;   // the current download-list page
    QString& DownListModel = state.DownListModel; // the progress-page template
    bool bIsLoading = true;
    bool bIsDocComplete = false;
    bool toolbarEnabled = true; // the main toolbar; off while a command started from it runs
    int CurNodeIndex = 0;
    // How many 全部标记 the library has taken this session: a run that sees it change gives the rows it shows
    // afterwards the read mark the library holds for them.
    quint64 allMarksGiven() const { return allMarksGiven_; }

    QString caption() const { return caption_; }
    void setCaption(const QString& text);
    // The caption of the chapter at the list's position: "《novel》volume title - product". Set, it follows the
    // chapter: the novel's name and the row as they change, and the product's caption once the row is gone.
    QString chapterCaption(int position) const;
    void setChapterCaption(int position);
    void refreshCaption();
    // The chapters are removed: a caption naming one of them gives way to the product's.
    void forgetChapterCaption(const QList<qint64>& ids);
    QString productCaption() const;
    QString statusText(int panel) const;
    void setStatusText(int panel, const QString& text);
    // Panel 4's texts: a novel's chapter counts, and the count of novels a root or category node lists.
    static QString chapterCountsText(qint64 total, qint64 unread);
    static QString novelCountText(const QString& nodeText, int count);
    // Writes the settings' current values to book.ini, key by key.
    void saveSettings(const QStringList& keys);

    // ---- Navigation tree ----
    bool FillNavTree();
    // Rebuilds the tree with the same node selected and shown, leaving the list as it is: for a change the list
    // already shows (novels dragged onto a category).
    bool RefreshNavTree();
    void SetChangeTreeViewText(int index);
    // Busy pictures go back to rest once a run has stopped; while one runs, its novel and that novel's category
    // keep theirs.
    void ResetTreeIcons();
    // The novel a run works on (empty: none). Its node and the category holding it show "ReNew" wherever the novel
    // stands: dragged to another category or the tree rebuilt, the picture goes with it, and leaves the nodes that
    // no longer hold it.
    void markBusyNovel(const QString& novelId);
    QString busyNovelId() const { return busyNovelId_; }
    // Selects the node (as a click would) and shows it.
    void selectAndShowNode(int index);
    void tvwBar_NodeClick(int index);
    // The selected node's kind.
    bool novelSelected() const;
    QString selectedNovelId() const;

    // ---- List ----
    void SetListColumns(int mode);
    bool FillChapterList(const QString& novelId, int& unread);
    // Reads the shown novel's chapter list again (rows a run added or changed), keeping the selected and current
    // rows, the page in the pane and the caption: the reader stays where they are.
    void refillChapterList();
    // Reads the counts on screen again after the library changed under the shown node: the status bar's list
    // count or chapter counts.
    void refreshListCounts();
    // Reads these novels' rows of a list of novels again, in place: the rows keep their place and selection.
    void refreshNovelRows(const QStringList& novelIds);
    void EnableButton();
    int FirstSelectedIndex() const;
    // The list's current item (the one holding the selection focus), 0 when none.
    int currentPosition() const;
    bool isRowSelected(int position) const;
    // The selected rows' positions, ascending, read from the selection's ranges: a whole long list selected costs
    // one pass, not a model index per row.
    QList<int> selectedPositions() const;
    void selectRow(int position, bool selected);
    // Adds these rows (ascending positions) to the selection in one change.
    void selectPositions(const QList<int>& positions);
    void setCurrentRow(int position);
    void clearListSelection();
    qint64 chapterIdAt(int position) const;

    // ---- Read marks ----
    void MarkChapterRead(int position, qint64 chapterId);
    void MarkChapterUnread(int position, qint64 chapterId);
    void extLogRead_Click();
    void extLogNotRead_Click();
    void extLogAllRead_Click();
    void extLogAllNotRead_Click();

    // ---- List and tree events ----
    void ListView1_DblClick();
    // Qt key code and shift state (1 with shift held).
    void ListView1_KeyDown(int key, int shift);
    void ListView1_ItemClick();
    void ListView1_ColumnClick(int column);

    // ---- Browser pane ----
    // True: the navigation is cancelled (the window did the job itself).
    bool Web1_BeforeNavigate2(const QUrl& address);
    void Web1_DocumentComplete();
    // The address of a novel's contents page and of a chapter file. The contents page is looked for under the
    // spellings the program writes and one found earlier by showContentsPage; its folder is never listed here.
    // Without one (an empty page is none: a novel added and not fetched yet), what is true of it (ContentsStatus):
    // the novel's own page of the last run whose fetch of it failed (why it did not come, also after a restart),
    // that the run under way is on its way to it or fetches it, that it was never fetched, or that it is missing.
    QUrl contentsPageUrl(const QString& novelId) const;
    std::pair<QUrl, update::ContentsStatus> contentsPage(const QString& novelId) const;
    // Shows the novel's contents page in the pane. Under none of those spellings, the pane says it is missing at
    // once, and the folder is searched beside the window for a name spelled otherwise: found, it is shown when the
    // pane has not been sent elsewhere meanwhile.
    void showContentsPage(const QString& novelId);
    // What the pane says above a page it shows, whoever asked for it (a click, a run, a link, the history): for a
    // novel's contents page on disk that is behind its chapters, that it is and why; "" for any other page.
    QString paneNote(const QUrl& url) const;
    // The navigations asked for so far, and the address of the last (the window takes each as it is asked, or, asked
    // while the pane checks a navigation of its own, once that check has returned).
    quint64 navigations() const { return navigations_; }
    const QUrl& lastNavigation() const { return lastNavigation_; }
    QString chapterFilePath(const QString& novelId, qint64 chapterId) const;
    // A chapter page of the library opened from outside the list (the new-chapter notice): its novel's node and its
    // row are selected and the chapter is shown as a click on its row shows it (caption, read mark, counts). Any
    // other page, or a chapter without a row, is shown as it is; a chapter page that is not there as what its row
    // would say (MissingPage), never as a missing file.
    void openChapterPage(const QString& path);
    QString chmFolder() const;

    // ---- Closing ----
    // The close of the window; false refuses it.
    bool Form_Unload();
    void mnuExit_Click();
    // Runs going on beside the window (the chapter tool's) are asked to stop; true while one has not ended and said
    // what it did.
    std::function<bool()> stopRunsBeside;
    bool closeRetryArmed() const { return timer2_.isActive(); }

    // ---- Joined by the subsystems above (empty until they stand) ----
    std::function<void(int mode, const QString& anchor)> viewNovelContent;
    std::function<void()> showPrevChapter;
    std::function<void()> showNextChapter;
    std::function<void(int key, int shift)> checkBossKey;
    std::function<void()> bookmarkManage;
    std::function<void()> volumeText;
    std::function<void()> reDownloadChapters;
    std::function<void(int column)> orderChapters; // column 2 title, 3 time, 4 address
    // Shows the run's progress page: a novel the run fetches now shows it for its contents page.
    std::function<void()> showRunProgress;
    // 新增小说 with an address handed in ("address" or "address||title"): a command line's, or a page's of the
    // program's browser. The user's clipboard is never the way.
    std::function<void(const QString& handOff)> addNovelAt;
    // Shows the HTML editor modally on the page DialogParam names: the saved page, nothing when not saved.
    std::function<std::optional<QString>()> htmlEditor;
    // The window's side: whether the full-screen layout is on, the splitter positions in twips.
    std::function<bool()> fullScreenLayout;
    std::function<std::pair<int, int>()> splitterTwips;

signals:
    void navigate(const QUrl& url);
    void captionChanged(const QString& caption);
    void statusTextChanged(int panel, const QString& text);
    void scrollToRow(int position);
    // A close attempt, refused or not: the notification popup closes (the window takes the tray icon away only
    // when the close goes ahead).
    void unloading();
    // The deferred close fired: the window tries to close again.
    void closeRequested();

private:
    quint64 allMarksGiven_ = 0;
    bool buildNavTree();
    void showBusyNovel();
    QString novelText(const QString& name, int unread) const;
    int unreadCount(const QString& novelId);
    void markChapter(int position, qint64 chapterId, bool read);
    void markRows(bool read);
    void markAll(bool read);
    void setRowRead(int position, bool read);
    // A contents page found beside the window under a spelling of its own, for the navigation it followed.
    void contentsPageFound(const QString& novelId, const QString& path, quint64 navigation);
    // Selects the row of the shown novel's list with this key alone and shows its chapter; false without that row.
    bool showChapterRow(const QString& chapterKey, const QString& anchor);
    // Something must end before the window closes: it is asked to, and the close is tried again (timer2).
    bool stopRunsForClose();

    NavTreeModel tree_;
    BookListModel list_;
    QItemSelectionModel selection_;
    CommandTable commands_;
    QTimer timer2_;
    QString caption_;
    qint64 captionChapter_ = 0; // the chapter the caption names (0: none)
    std::array<QString, 4> status_;
    // Novel id -> its contents page under a spelling of its own, as found beside the window.
    QHash<QString, QString> otherContentsPages_;
    quint64 navigations_ = 0; // the navigations emitted so far
    QUrl lastNavigation_;     // and the address of the last
    QString busyNovelId_;
};

} // namespace mainwindow
