// The update state the main window owns: run flags, the novel being updated, the contents page, the parallel link
// arrays, the download queues and the progress page. The engine and the chapter download share it; other windows
// read the flags, the current novel and the arrays.
#pragma once

#include "core/storage/novelrecord.h"
#include "core/net/fetchstate.h"
#include "update/progresspage.h"
#include "update/services.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace update {

// One item of a feed.
struct FeedItemRecord
{
    QString Title;
    QString Link;
    QString Description;
    QString Author;
    QDateTime Date;
};

// What a run found about one page of a novel, and why: the contents page ("目录页"), a chapter (its title), or the
// novel as a whole (empty). Only a failure is one; the other kinds are told beside the failures, each under its own
// heading, for a novel the run did update.
struct NovelFailure
{
    enum class Kind {
        Failed,   // the page did not come: the novel was not (wholly) updated
        Markers,  // markers that matched nothing: the rule needs checking
        LeftOut,  // chapters no longer fetched after failing at too many updates in a row
        Pictures, // a picture of a stored chapter did not come
        Moved     // the contents page answered from a new address, now the novel's
    };
    QString NovelID;
    QString NovelName;
    QString page;
    QString reason;
    Kind kind = Kind::Failed;
};

// A chapter of the current novel that failed in this run, or something said once about the novel's run.
struct PageNote
{
    QString page; // the chapter's title, "目录页", …
    QString text; // why it failed, or the note
    NovelFailure::Kind kind = NovelFailure::Kind::Failed; // a note's kind
};

struct UpdateState : FetchState
{
    // ---- Run flags (bIsStop, bIsGetFail and CurCharset come from FetchState) ----
    bool bIsDownloading = false; // an update or a chapter download runs
    bool bIsMakeBook = false;    // an e-book or page build runs (set by its owners)
    bool bIsNewContent = false;  // the last UpdateNovel found new chapters
    qint64 NewContentNums = 0;   // new chapters in the current many-novel run
    qint64 LeftContentNums = 0;  // chapters of the current many-novel run a stop left without their text
    qint64 FailedContentNums = 0;    // chapters of the current novel whose download failed
    QString ContentFailText;         // why the first of them failed
    QList<PageNote> ChapterFailures; // the current novel's failed chapters, each with its own reason
    QList<PageNote> NovelNotes;      // what the current novel's run says once (markers that matched nothing, …)
    QList<LostPicture> LostPictures; // the current novel's pictures that did not come in this run
    QList<NovelFailure> RunFailures; // the novels of the current run that failed, in run order
    int RenewMinutes = 0;        // minutes counted towards the next automatic update
    bool bIsSkipExistPic = false;

    // ---- The novel being updated or downloaded ----
    core::NovelRecord CurNovel;
    QStringList MoveNovels; // the two novels a running move of chapters between novels works on

    // ---- Page, links and feed ----
    QString ListHtml;     // decoded contents page (also the buffer of later fetches)
    QStringList LinkUrls; // parallel arrays: entry i of each describes link i; an empty address is a dropped link
    QStringList LinkTitles;
    QStringList LinkVolumes;
    QStringList AllLinkUrls; // every cleaned address of the list, taken before stored links are dropped
    qint64 CurLinkIndex = 0;
    QList<FeedItemRecord> FeedItems;
    QString PrevLinkUrl;
    qint64 PrevDisplayorder = -1;
    QList<LinkRecord> SubLinks;
    bool bIsFollowLinks = false;
    bool bIsHaveSubLinks = false;

    // ---- Working values the download phase takes over from the selection ----
    QString CutListText;       // the normalised chapter-list part of the contents page
    QString StoredAddressList; // "||" + every stored ComeFrom + "||" ("||" for a novel without chapters)

    // ---- Manual choice ----
    QList<ContentSelRecord> ContentSels;
    bool ContentSelCancelled = false;

    // ---- Download queues and progress page ----
    QList<LinkRecord> ContentQueue;
    QList<LinkRecord> PicQueue;
    QString DownListModel; // progress-page template (vbdownload.htm)
    QString DownListHtml;  // the progress page shown
    ProgressCellMarks DownListCells; // cells marked since DownListHtml last took them
    // Which progress page DownListHtml is (each new page counts one up) and which one the pane was last given: a run
    // marks cells on screen only while the pane shows its own page, never the page of the run before it.
    qint64 DownListPage = 0;
    qint64 DownListShownPage = -1;
    QString DownListRows;  // table rows of the progress page
    // The novels an update run takes, in its order, and the one it works on now (-1: none yet); the progress page
    // DownListPage was when the run reached that novel (a later page is that novel's). What the pane says of a
    // novel's contents page reads them (ContentsStatus).
    QStringList RunNovels;
    qsizetype RunAt = -1;
    qint64 RunNovelFirstPage = 0;
};

} // namespace update
