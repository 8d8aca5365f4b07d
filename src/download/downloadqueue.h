// The parallel chapter download: the queued chapters of the update state are fetched over a fixed number of slots,
// each one reply in flight, started in queue order; a slot takes the next chapter when its reply arrives or its
// time-out fires. The slots run on a network thread of their own (FetchLanes), so the window thread's turns never
// hold a request back; answers wake the run (no polling); Stop ends it at the next turn, abandoning what is in
// flight. Every answer comes as a value; the chapter work on it (decoding, cutting, cleaning, encoding, writing the
// file) runs beside the window thread as a function of that value, and the window thread only applies what comes
// back: rows in batches, progress cells, counts.
#pragma once

#include "core/net/fetchresult.h"
#include "download/chapterpage.h"
#include "download/fetchlanes.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <vector>

class QDateTime;
class QNetworkAccessManager;

namespace core {
class ProgramContext;
}

namespace update {
class ChapterListPane;
class HttpFetcher;
class MainWindowView;
struct LinkRecord;
struct UpdateState;
} // namespace update

namespace download {

class ChapterContentStore;
class ChapterPageWriter;

class DownloadQueue
{
public:
    DownloadQueue(core::ProgramContext& ctx, update::UpdateState& state, ChapterContentStore& store,
                  update::HttpFetcher& http, QNetworkAccessManager& nam, update::MainWindowView& view,
                  update::ChapterListPane& list);
    ~DownloadQueue();

    // The user's own re-download rather than an update: its failures do not count towards the updates in a row
    // after which a link is left out, and what it stores is no news (no new-chapter popup).
    bool reDownload = false;

    // Downloads every entry of ContentQueue that has an address; an empty NovelID means the current novel's (and
    // receives it). Returns when all are done, or at once on Stop. An address that is not fetched (a local file
    // outside the novel's folder, no web address) fails its chapter with the reason and the run goes on.
    void DownloadQueuedContents(QString& NovelID);

    static QString progressText(const QString& title, qint64 started, qint64 total);
    // The chapters the last run stored (text or picture).
    const QSet<qint64>& storedIds() const { return stored_; }

    // The longest time one turn of the run kept the event loop from other work (benchmarks).
    qint64 longestTurnMs() const { return longestTurnMs_; }
    // Called once rows of stored chapters are committed to the library, before the list shows them (tests hold the
    // run there: what a user does meanwhile meets chapters the library has and the list does not show yet).
    std::function<void()> rowsCommitted;

    // What the chapter work needs, copied: the answer (or, on a later round, the fetched text of the page), the
    // chapter, the rules and where its file goes.
    struct ChapterJob
    {
        qsizetype entry = -1;
        QString url;
        QString title;
        ChapterRules rules;
        QString chapterTemplate;
        QString filePath;           // the chapter file (the row exists)
        QString stagingFolder;      // where a new file is written before it is moved into place
        update::FetchResult answer; // the chapter's answer, or the answer of `source`
        bool continued = false;     // `work` was begun and `source` fetched
        // Handed to the work straight from the network thread, as its answer came: the window thread first meets the
        // chapter in its outcome (with the entries started by then, for the progress figure).
        bool straight = false;
        qsizetype started = 0;
        ChapterWork work;
        TextSource source;
    };
    // What the chapter work gives back.
    struct ChapterOutcome
    {
        enum Kind { Stored, NeedsFetch, NeedsPictures, Failed } kind = Failed;
        qsizetype entry = -1;
        ChapterWork work;        // NeedsFetch: to go on with; else what the page became
        TextSource source;       // NeedsFetch: what to fetch
        PreparedChapter chapter; // Stored, NeedsPictures
        QString staged;          // Stored: the written file beside its place, renamed in when the row is applied
        QString inPlace;         // Stored: a new chapter's file, already in place (removed again if the row is not)
        qint64 length = 0;       // Stored: the text's length
        QString failure;         // Failed
        bool straight = false;   // the job's
        qsizetype started = 0;   // the job's
    };
    // The chapter work: a function of the job alone, run on any thread. It writes only the staged file, and puts it
    // in place itself when no file is there yet.
    static ChapterOutcome work(const ChapterJob& job);

private:
    struct Arrival;
    struct Run;
    // The program's cookies for the queue's addresses, for the lanes' own jar.
    QList<QNetworkCookie> cookiesFor(const QList<update::LinkRecord>& queue) const;
    void accept(Run& run, const Arrival& a);
    // The status line of an answer as it comes to the window thread.
    void showProgress(qsizetype entry, qsizetype started);
    // On the network thread: hands an answer that holds a page straight to the chapter work; false for any other
    // (a failure, an empty answer, a picture), which goes to the window thread as it comes.
    bool takeStraight(Run& run, FetchLanes::Answer& answer);
    void dispatch(Run& run, ChapterJob job);
    void applyOutcomes(Run& run, QList<ChapterOutcome> outcomes);
    // Commits the rows of the chapters placed so far, when enough wait or the first has waited long enough (or
    // `now`), and finishes those chapters.
    void commitRows(Run& run, bool now);
    void fetchSource(Run& run, ChapterOutcome& o);
    void finishStored(const update::LinkRecord& e, const ChapterRules& rules, const ChapterOutcome& o,
                      const QDateTime& when, qsizetype lostPictures = 0);
    // The list row of a chapter just stored shows its length and download time.
    void showStoredRow(qint64 id, qint64 length, const QDateTime& when);
    void failChapter(const update::LinkRecord& e, const QString& why);
    // A chapter's text or picture is in place: its cell (with the pictures that did not come), counts and
    // announcement.
    void markStored(const update::LinkRecord& e, qsizetype lostPictures = 0);
    void storePicture(const QByteArray& bytes, const update::LinkRecord& e, const QString& extension);
    void storeSubPages(const update::LinkRecord& e);
    int listRowOf(qint64 id) const;
    // The list's download time of `when` ("yyyy-MM-dd HH:mm"), formatted once a minute: a run stores many chapters
    // within one.
    const QString& shownTime(const QDateTime& when);
    bool novelShown() const;
    void status(const QString& text);

    core::ProgramContext& ctx_;
    update::UpdateState& state_;
    ChapterContentStore& store_;
    update::HttpFetcher& http_;
    QNetworkAccessManager& nam_;
    update::MainWindowView& view_;
    update::ChapterListPane& list_;
    QString novelId_;
    qint64 longestTurnMs_ = 0;
    bool oneSlot_ = false; // an update with one slot: its cells and status lines are the one-by-one download's
    QSet<qint64> stored_;
    FetchLanes lanes_;                   // the requests of a run, on a network thread of their own
    QThreadPool pool_;                   // the chapter work of a run
    mutable QHash<qint64, int> rowOfId_; // chapter list rows by chapter id
    QHash<QString, int> failedBefore_;   // the novel's addresses that failed before (lower case)
    QStringList recovered_;              // of those, the ones this run stored
    qint64 shownMinute_ = -1;            // the minute shownTime_ was formatted for
    QString shownTime_;
};

} // namespace download
