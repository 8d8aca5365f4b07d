// The last phase of a full update: the progress page of the new chapters, the novel's style sheet on its first
// download, and then the new chapters' rows first and the parallel queue (which also re-queues every earlier chapter
// still without text); with one slot the queue runs one lane and speaks as the one-by-one download. The one-by-one
// download itself remains for one slot with a pause between chapters or sub-pages to follow, and for a run with
// nothing new but chapters still waiting for their text.
#pragma once

#include "update/runservices.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace update {

class NewChapterDownload
{
public:
    explicit NewChapterDownload(RunServices& s) : s_(s) {}

    // The whole phase; installed as the engine's download phase.
    void run();

    // The progress page of the new chapters (cell n = link index); returns their number.
    qint64 BuildProgressPage();
    // The style sheet of a novel's first download; false when a stop ended the update there.
    bool FetchNovelStylesheet(qint64 newCount);
    // One by one: fetch, store, mark, list row, pause, sub-pages; then the chapters still waiting for their text.
    void DownloadNewChapters(qint64 newCount);
    // One by one, the queued chapters that wait for their text (ContentQueue), each into its own row.
    void DownloadWaitingChapters();
    // Rows of the new chapters without text, the queue of them and of every earlier chapter still without text,
    // the parallel download, and the contents page.
    // oneSlot, as the run decided it: it speaks as the one-by-one download does. Stopped, the rows of chapters not
    // reached wait for their text, whatever the slots.
    void ProcessListPage(bool& autoOrder, bool oneSlot = false);
    // The progress page rebuilt from DownListRows.
    void ShowDownloadList();

    // "正在下载《name》的章节"title"内容，下载进度：p%"
    static QString progressText(const QString& name, const QString& title, qint64 done, qint64 total);
    // "链接章节"title"失败：why"
    static QString failureText(const QString& title, const QString& why);

private:
    void status(const QString& text);
    // Fetches a chapter's page and stores it (a new row when id is 0, else into that row); false with why, or with
    // nothing said after a stop.
    bool fetchChapter(const QString& url, const QString& title, const QString& volume, qint64& id, qint64& length,
                      QString& why);
    // The pictures of the chapter just stored that did not come, counted for the novel's run.
    qsizetype lostPictures();
    void addNewChapterRow(qint64 id, qint64 link, qint64 length);
    void showStoredRow(qint64 id, qint64 length);
    // Marks a chapter failed and says why; the novel's failures are counted for the end of the run.
    void chapterFailed(qsizetype link, const QString& url, const QString& title, const QString& why);
    // Links that failed at too many updates in a row are no longer fetched (said once, with the others' notes).
    bool leftOut(const QString& url, const QString& title);
    void noteLeftOut();
    // The novel's end: its failed chapters and notes on the progress page, and `done` with them on the status bar.
    void finishNovel(const QString& done);
    static QString emptyText() { return QStringLiteral("章节内容为空"); }
    void pauseBetweenChapters();
    void downloadSubPages();
    void requeueIncomplete(qint64 maxId, qint64 firstCell);
    bool novelSelected() const;

    RunServices& s_;
    QHash<QString, int> failCounts_; // the novel's failed addresses (lower case) and their updates in a row
    QStringList leftOut_;            // titles of the links left out in this run
};

} // namespace update
