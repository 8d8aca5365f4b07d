// The seams through which the update engine reaches the layers above it: the chapter store, the main
// window's tree/list/status/browser pane and the chapter-list editing dialogs. The window and the download
// subsystem implement them; tests fake them. Novel and category services reach the engine only through
// program-wide values (ProgramContext: bIsGetOtherInfo, FilterTitles, FilterUrls), so they need no seam.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVector>

namespace core {
struct NovelRecord;
}

namespace update {

// One entry of the download queues and of a chapter's sub-page links.
struct LinkRecord
{
    qint64 id = 0; // row of book_novelcontent the entry fetches; 0 where no row exists yet
    QString Url;   // empty: done or to be passed over
    QString Title;
    QString Volume;       // filled for re-queued chapters only
    qint64 ViewIndex = 0; // progress-page cell "downloadview" + ViewIndex
    QString FilePath;     // picture queue: the local file the picture is saved to
};

// A picture of a stored chapter that did not come: which chapter, its web address, and why.
struct LostPicture
{
    QString chapter;
    QString address;
    QString why;
};

// One row of the manual chapter choice.
struct ContentSelRecord
{
    QString Title;
    QString Url; // empty for links already dropped
    QString Volume;
};

// Stores and downloads chapter texts for the engine's current novel (UpdateState::CurNovel).
class ChapterStore
{
public:
    virtual ~ChapterStore() = default;

    // Cuts the chapter out of pageText between the content markers, cleans and stores it as a new row
    // (when id is 0) and file. On return id holds the new row's id and length the stored text's length.
    // Returns at once, both unchanged, while the stop flag is set. May fill SubLinks / PrevLinkUrl of the
    // update state as the settings ask.
    virtual void StoreChapterContent(QString& pageText, QString& contentStart, QString& contentEnd, const QString& url,
                                     const QString& title, qint64& id, const QString& volume, qint64& length) = 0;
    // Stores an answer that is a picture (its extension ".png", …) as a picture chapter: the picture in the novel's
    // folder and a page showing it, as a new row (when id is 0) or in row id. False, with lastStoreError, when it
    // could not be stored.
    virtual bool StorePictureChapter(const QByteArray& bytes, const QString& extension, const QString& url,
                                     const QString& title, qint64& id, const QString& volume, qint64& length) = 0;
    // Why the last StoreChapterContent or StorePictureChapter stored nothing ("" after a stop or a stored chapter).
    virtual QString lastStoreError() const = 0;
    // Whether the last chapter's content markers matched nothing, so that its whole page was kept.
    virtual bool lastMarkersMissed() const = 0;
    // The pictures of the last chapter stored that did not come.
    virtual QList<LostPicture> lastLostPictures() const = 0;
    // Tells of a chapter of the current novel stored for the first time (the new-chapter popup).
    virtual void announceNewChapter(qint64 id, const QString& title) = 0;

    // Downloads every entry of UpdateState::ContentQueue with a non-empty Url over the parallel slots
    // (an empty novelId means the current novel); returns when all are done or the stop flag is set.
    virtual void DownloadQueuedContents(QString& novelId) = 0;

    // The largest chapter id over all novels, 0 for an empty table; negative when the query failed.
    virtual qint64 MaxContentId() = 0;

    // Rewrites the novel's List.htm from the record and its stored chapters; in a run, beside the window thread.
    virtual void WriteListPage(core::NovelRecord& rec) = 0;
    // The same once a run has stored new chapters after the novel's last: the page on disk may be made longer by
    // their rows rather than written again from every row.
    virtual void WriteListPageAfterNewChapters(core::NovelRecord& rec) { WriteListPage(rec); }

    // Re-downloads the chapters selected in the chapter list of the selected novel; returns when done.
    virtual void ReDownloadSelectedChapters() = 0;
    // The same for chapters a command selected, not the user: none is shown in the pane or marked read.
    virtual void DownloadChosenChapters() = 0;

    // Shows the progress page again (or "当前没有下载" when there is none).
    virtual void ShowDownloadList() = 0;
};

// What the engine needs of the main window: status bar, tree, chapter list, toolbar and browser pane.
class MainWindowView
{
public:
    virtual ~MainWindowView() = default;

    // Status bar panels are numbered from 1; panel 1 holds the running texts.
    virtual void setStatusText(int panel, const QString& text) = 0;
    virtual QString statusText(int panel) const = 0;

    // Tree: key of the selected node ("栏目" + NovelID for a novel, "组别…" for a category, "栏目" the root).
    virtual QString selectedNodeKey() const = 0;
    // The novel the run works on now: the tree shows it and its category busy until the run's end, wherever the
    // novel moves meanwhile.
    virtual void markBusyNovel(const QString& novelId) = 0;
    // Refreshes a novel node's text (name and unread count) and, when selected, the status counts.
    virtual void SetChangeTreeViewText(const QString& novelId) = 0;
    // A run stored chapters of the novel: its node, the status counts and the caption follow, a few times a second
    // at most (a window without a screen has nothing to follow).
    virtual void chaptersChanged(const QString& novelId) { (void)novelId; }
    virtual void ResetTreeIcons() = 0;
    // Refills the list pane for the selected node when it is not the node already shown.
    virtual void RefreshSelectedNode() = 0;
    // Chapter list: the first row whose address equals `address` (exactly) shows this volume name.
    virtual void setChapterVolume(const QString& address, const QString& volume) = 0;

    // Toolbar: shows "Stop" while running, "AllReNew" otherwise; then the command states.
    virtual void showRunning(bool running) = 0;
    virtual void EnableButton() = 0;

    // Browser pane: shows a page, and while the progress page is on screen sets an element's inner HTML.
    virtual void ShowHtml(const QString& html) = 0;
    virtual bool isShowingPage(const QString& title) const = 0;
    virtual void setElementInnerHtml(const QString& elementId, const QString& html) = 0;

    // Lets the window run while the engine waits; a test's hook may press Stop here.
    virtual void yieldEvents() = 0;
};

// Chapter-list editing: deletion and the manual choice of new chapters.
class ChapterListEditor
{
public:
    virtual ~ChapterListEditor() = default;

    // Deletes the chapters selected in the chapter list after the user's confirmation.
    virtual void DeleteSelectedChapters() = 0;

    // Lets the user tick the chapters to download. Returns false when cancelled or nothing was ticked.
    // On true the first entries of sels are the chosen chapters in the chosen order; the later entries
    // keep their place with an empty Url (the array keeps its size).
    virtual bool ChooseChapters(QVector<ContentSelRecord>& sels, const QString& novelId) = 0;
};

} // namespace update
