#include "download/downloadqueue.h"

#include "core/text/charactercount.h"
#include "core/text/charsetdecision.h"
#include "core/storage/dbaccess.h"
#include "core/storage/fileroutines.h"
#include "core/library/novelqueries.h"
#include "core/net/httpfetcher.h"
#include "core/net/leanhttpclient.h"
#include "core/net/pagerequest.h"
#include "core/programcontext.h"
#include "core/storage/stagedfile.h"
#include "core/tasks/task.h"
#include "download/chaptercontentstore.h"
#include "download/chapterpictures.h"
#include "download/fetchlanes.h"
#include "download/pagetemplates.h"
#include "update/chapterfailures.h"
#include "update/chapterlistpane.h"
#include "update/failurereport.h"
#include "update/newchapterdownload.h"
#include "update/pagedecoder.h"
#include "update/progresspage.h"
#include "update/runservices.h"
#include "update/services.h"
#include "update/updatestate.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <list>
#include <memory>
#include <vector>

namespace download {

using update::LinkRecord;
using update::ProgressPage;

// An answer waiting to be handled, already a value: its reply is freed and its slot has gone on with the next chapter.
struct DownloadQueue::Arrival
{
    qsizetype entry = -1;
    qsizetype started = 0; // entries started when it arrived, for the progress figure
    update::FetchResult answer;
    // A fetch of the page's text: the chapter work goes on with it.
    bool continued = false;
    ChapterWork work;
    TextSource source;
};

// One run's shared parts: what the window thread and the chapter work hand each other.
struct DownloadQueue::Run
{
    core::TaskLoop wake;    // in a task, waiting gives the window thread back to its event loop
    QList<Arrival> arrived; // answers and time-outs, in the order they came
    QMutex mutex;
    QList<ChapterOutcome> outcomes; // written by the chapter work, under the mutex
    int working = 0;                // chapter jobs not yet come back
    struct SourceFetch
    {
        std::unique_ptr<update::PageRequest> request;
        std::unique_ptr<QTimer> timer;
        Arrival pending;
        bool done = false; // answered or timed out; dropped at the next turn (not inside its own signal)
    };
    std::list<SourceFetch> sources; // fetches of pages' texts in flight
    int timeoutMs = 30000;
    QString chapterTemplate;
    ChapterRules rules;
    // What each entry's job is made from (address, title, file), fixed before the lanes start: the network thread
    // reads it as answers come.
    QList<ChapterJob> jobs;
    qsizetype expected = 0; // answers of the lanes not yet met on the window thread
    // Chapters whose files are in place and whose rows wait for the next commit, and since when the first waits.
    QList<ChapterOutcome> placedRows;
    QElapsedTimer placedSince;
    // Whether each outcome wakes the window thread. The chapters of one slot come one at a time at the network's
    // pace, each alone: their outcomes wait for the run's next turn (kPacedTurnMs), and one wake-up takes several;
    // only the queue's last chapter wakes it, so the run ends as it comes. The lane asks for the next chapter as an
    // answer comes, whatever the window thread does.
    bool wakeForOutcome = true;
};

namespace {

// The run's turns: Stop is seen at least this often (the window runs between them as it waits). A run whose
// outcomes wait for its turns (one slot) turns at the display's own pace of twice a second (a row shows within a
// second of its chapter): each turn wakes the window thread, and five turns a second cost it a quarter more a chapter.
constexpr int kTurnMs = 50;
constexpr int kPacedTurnMs = 500;

// The rows of stored chapters go in one commit once this many wait, or once the first has waited this long: a long
// run at a fast site then pays one commit for many chapters, whatever the pace of its turns, and a row shows within
// a fraction of the display's own pace.
constexpr qsizetype kRowBatch = 32;
constexpr qint64 kRowWaitMs = 100;

} // namespace

DownloadQueue::DownloadQueue(core::ProgramContext& ctx, update::UpdateState& state, ChapterContentStore& store,
                             update::HttpFetcher& http, QNetworkAccessManager& nam, update::MainWindowView& view,
                             update::ChapterListPane& list)
    : ctx_(ctx), state_(state), store_(store), http_(http), nam_(nam), view_(view), list_(list)
{}

DownloadQueue::~DownloadQueue() = default;

void DownloadQueue::status(const QString& text)
{
    view_.setStatusText(1, text);
}

QString DownloadQueue::progressText(const QString& title, qint64 started, qint64 total)
{
    const double p = total > 0 ? double(started - 1) / double(total) * 100.0 : 0.0;
    return QStringLiteral("处理章节\"") + title + QStringLiteral("\"中，总进度:") + QString::number(p, 'f', 2) +
           QLatin1Char('%');
}

bool DownloadQueue::novelShown() const
{
    return view_.selectedNodeKey().mid(2) == novelId_;
}

int DownloadQueue::listRowOf(qint64 id) const
{
    // Looked up for every stored chapter: the rows are indexed once and the index is checked before it is trusted
    // (the user may sort the list meanwhile).
    const auto it = rowOfId_.constFind(id);
    if (it != rowOfId_.constEnd() && *it < list_.rowCount() && list_.rowChapterId(*it) == id)
        return *it;
    rowOfId_.clear();
    for (int r = 0; r < list_.rowCount(); ++r)
        rowOfId_.insert(list_.rowChapterId(r), r);
    return rowOfId_.value(id, -1);
}

QList<QNetworkCookie> DownloadQueue::cookiesFor(const QList<LinkRecord>& queue) const
{
    QList<QNetworkCookie> cookies;
    const QNetworkCookieJar* jar = nam_.cookieJar();
    if (!jar)
        return cookies;
    QSet<QString> folders; // a cookie's path is a folder: one look per folder of the queue
    for (const LinkRecord& e : queue) {
        const QUrl url(e.Url.trimmed());
        if (!url.isValid() || url.host().isEmpty())
            continue;
        const QString folder = url.adjusted(QUrl::RemoveFilename | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
        if (folders.contains(folder))
            continue;
        folders.insert(folder);
        for (const QNetworkCookie& c : jar->cookiesForUrl(url))
            if (!cookies.contains(c))
                cookies.append(c);
    }
    return cookies;
}

void DownloadQueue::DownloadQueuedContents(QString& NovelID)
{
    if (NovelID.isEmpty())
        NovelID = state_.CurNovel.NovelID;
    novelId_ = NovelID;
    stored_.clear();
    recovered_.clear();
    failedBefore_ = update::ChapterFailures::counts(ctx_.DBConnection, novelId_);
    QList<LinkRecord>& queue = state_.ContentQueue;
    const qsizetype total = queue.size();
    if (total == 0)
        return;
    const int wanted = qMax(1, update::settingNumber(ctx_.settings.MultGetNums, 5));
    // An update with one slot runs here too, in the words of the one-by-one download it stands for.
    oneSlot_ = wanted == 1 && !reDownload;
    // A slot's time-out counts from its own request.
    const int timeoutMs = http_.timeoutMilliseconds() > 0 ? qMax(100, http_.timeoutMilliseconds()) : 30000;

    Run run;
    run.timeoutMs = timeoutMs;
    run.wakeForOutcome = !oneSlot_;
    run.chapterTemplate = PageTemplates::chapterTemplate(ctx_);
    // Every text chapter of the queue is a chapter of the contents page: its further links count.
    state_.bIsFollowLinks = true;
    run.rules = store_.rulesFor(state_.CurNovel.ContentStart, state_.CurNovel.ContentEnd);
    pool_.setMaxThreadCount(qBound(1, QThread::idealThreadCount() - 1, 4));

    // New chapter files are written in the data folder's temp folder and moved into the novel's: a long novel's
    // folder then takes one name per chapter, not a temporary one made and removed again.
    const QString stagingFolder = ctx_.theDir + QStringLiteral("temp");
    run.jobs.reserve(total);
    for (qsizetype i = 0; i < total; ++i) {
        const LinkRecord& e = queue[i];
        run.expected += !e.Url.isEmpty();
        ChapterJob job;
        job.entry = i;
        job.url = e.Url;
        job.title = e.Title;
        job.filePath = store_.pageWriter().chapterFilePath(novelId_, e.id);
        job.stagingFolder = stagingFolder;
        run.jobs.append(std::move(job));
    }
    FetchLanes::Run lanes;
    lanes.addresses.reserve(total);
    for (const LinkRecord& e : queue)
        lanes.addresses.append(e.Url);
    lanes.slotCount = int(qMin<qsizetype>(wanted, total));
    lanes.timeoutMs = timeoutMs;
    lanes.jump = http_.jumpRules();
    lanes.cookies = cookiesFor(queue);
    lanes.localFolder = http_.localFolder();
    lanes.hostAddresses = update::LeanHttpClient::of(nam_).hostAddresses();
    // A page goes from the network thread to the chapter work at once, so that the window thread is woken once a
    // chapter, by its outcome; other answers come to it as they are.
    lanes.take = [this, &run](FetchLanes::Answer& answer) { return takeStraight(run, answer); };
    lanes.answered = [&run](const FetchLanes::Answer& answer) {
        --run.expected;
        Arrival a;
        a.entry = answer.entry;
        a.started = answer.started;
        a.answer = answer.result;
        run.arrived.append(std::move(a));
        run.wake.quit();
    };
    lanes.cookiesSet = [this](const QList<QNetworkCookie>& cookies, const QUrl& url) {
        if (QNetworkCookieJar* jar = nam_.cookieJar())
            jar->setCookiesFromUrl(cookies, url);
    };
    lanes_.start(std::move(lanes), &run.wake);

    // Wakes the run now and then to let the window run and to see Stop.
    QTimer turn;
    turn.setInterval(run.wakeForOutcome ? kTurnMs : kPacedTurnMs);
    QObject::connect(&turn, &QTimer::timeout, &run.wake, [&] { run.wake.quit(); });
    turn.start();

    QElapsedTimer busy;
    for (;;) {
        ctx_.yieldEvents();
        if (state_.bIsStop)
            break;
        busy.start();
        // Answers go to the chapter work; what came back from it is applied, all of it in this turn.
        const QList<Arrival> arrivals = std::exchange(run.arrived, {});
        for (const Arrival& a : arrivals)
            accept(run, a);
        QList<ChapterOutcome> outcomes;
        {
            QMutexLocker lock(&run.mutex);
            outcomes.swap(run.outcomes);
        }
        if (!outcomes.isEmpty())
            applyOutcomes(run, std::move(outcomes));
        commitRows(run, false);
        longestTurnMs_ = qMax(longestTurnMs_, busy.elapsed());
        if (state_.bIsStop)
            break;
        run.sources.remove_if([](const Run::SourceFetch& f) { return f.done; });
        const bool anyActive = run.expected > 0 || !run.sources.empty();
        QMutexLocker lock(&run.mutex);
        const bool working = run.working > 0;
        const bool waiting = !run.outcomes.isEmpty();
        lock.unlock();
        if (!anyActive && !working && !waiting && run.arrived.isEmpty())
            break;
        // A job that ends after this look posts a wake-up that reaches the loop below.
        if (run.arrived.isEmpty() && !waiting)
            run.wake.exec();
    }
    // Files already in place keep their rows, stopped or not: a chapter fetched again replaced its old file.
    commitRows(run, true);
    turn.stop();
    lanes_.stop();
    for (auto& f : run.sources)
        f.timer->stop();
    run.sources.clear(); // a request still running is dropped with its object
    // Work still under way ends on its own (milliseconds); what it wrote is not applied and is fetched again.
    pool_.waitForDone();
    for (const ChapterOutcome& o : std::as_const(run.outcomes)) {
        if (!o.staged.isEmpty())
            core::DeleteFileIfExists(o.staged);
        if (!o.inPlace.isEmpty())
            core::DeleteFileIfExists(o.inPlace); // it was new: its row is as it was, so no file either
    }
    // Answers that came but were not handled (Stop) are dropped; their chapters keep their addresses.
    update::ChapterFailures::forget(ctx_.DBConnection, novelId_, recovered_);
    update::ProgressPage::text(state_); // the page text takes the run's marks once, at its end
}

void DownloadQueue::showProgress(qsizetype entry, qsizetype started)
{
    const LinkRecord& e = state_.ContentQueue[entry];
    status(oneSlot_ ? update::NewChapterDownload::progressText(state_.CurNovel.NovelName, e.Title, entry,
                                                               state_.ContentQueue.size())
                    : progressText(e.Title, started, state_.ContentQueue.size()));
}

bool DownloadQueue::takeStraight(Run& run, FetchLanes::Answer& answer)
{
    const update::FetchResult& r = answer.result;
    // A re-download's page takes the title its row holds when the answer is handled, read on the window thread.
    if (reDownload || !r.ok() || r.bytes.isEmpty() || answer.entry < 0 || answer.entry >= run.jobs.size())
        return false;
    const ChapterJob& made = run.jobs.at(answer.entry);
    // A picture is a picture chapter, by its bytes, on every path: the window thread stores it.
    if (!core::CharsetDecision::pictureExtension(r.bytes, made.url).isEmpty())
        return false;
    ChapterJob job = made;
    job.rules = run.rules;
    job.chapterTemplate = run.chapterTemplate;
    job.answer = std::move(answer.result);
    job.straight = true;
    job.started = answer.started;
    dispatch(run, std::move(job));
    return true;
}

void DownloadQueue::accept(Run& run, const Arrival& a)
{
    const LinkRecord& e = state_.ContentQueue[a.entry];
    if (!a.continued) {
        showProgress(a.entry, a.started);
        QString failure;
        if (!a.answer.ok()) {
            // The run's flag for its callers; no later chapter reads it.
            state_.bIsGetFail = true;
            failure = update::HttpFetcher::failureText(a.answer);
        } else if (a.answer.bytes.isEmpty()) {
            failure = update::FetchFailure::emptyText();
        }
        if (!failure.isEmpty()) {
            failChapter(e, failure);
            if (a.answer.ok())
                status(failure); // an empty answer says so in its own words
            state_.ContentQueue[a.entry].Url.clear();
            return;
        }
        // A picture is a picture chapter, by its bytes, on every path.
        const QString extension = core::CharsetDecision::pictureExtension(a.answer.bytes, e.Url);
        if (!extension.isEmpty()) {
            storePicture(a.answer.bytes, e, extension);
            state_.ContentQueue[a.entry].Url.clear();
            return;
        }
    }
    ChapterJob job = run.jobs.at(a.entry);
    if (reDownload) {
        // The page gets the title its row holds as the run reaches the chapter: a rename made during the run stays.
        if (const QString now = core::ChapterTitleById(ctx_, e.id); !now.isEmpty())
            job.title = now;
    }
    job.rules = run.rules;
    job.chapterTemplate = run.chapterTemplate;
    job.answer = a.answer;
    job.continued = a.continued;
    job.work = a.work;
    job.source = a.source;
    dispatch(run, std::move(job));
}

void DownloadQueue::dispatch(Run& run, ChapterJob job)
{
    {
        QMutexLocker lock(&run.mutex);
        ++run.working;
    }
    const bool last = job.entry == run.jobs.size() - 1;
    pool_.start([&run, last, job = std::move(job)] {
        ChapterOutcome o = work(job);
        QMutexLocker lock(&run.mutex);
        --run.working;
        const bool first = run.outcomes.isEmpty();
        run.outcomes.append(std::move(o));
        // Posted, so the window thread wakes in its own loop; the run outlives every job (it waits for them). One
        // wake-up carries every outcome that comes before the window thread takes them.
        if ((first && run.wakeForOutcome) || last)
            QMetaObject::invokeMethod(
                &run.wake, [wake = &run.wake] { wake->quit(); }, Qt::QueuedConnection);
    });
}

DownloadQueue::ChapterOutcome DownloadQueue::work(const ChapterJob& job)
{
    ChapterOutcome o;
    o.entry = job.entry;
    o.straight = job.straight;
    o.started = job.started;
    const ChapterRules& rules = job.rules;
    o.work =
        job.continued ? job.work : ChapterPage::begin(job.answer.bytes, job.answer.charset, job.url, job.title, rules);
    if (job.continued)
        ChapterPage::takeSource(o.work, job.source, job.answer, rules);
    o.source = ChapterPage::nextSource(o.work, rules);
    if (!o.source.isEmpty()) {
        o.kind = ChapterOutcome::NeedsFetch;
        return o;
    }
    o.chapter = ChapterPage::prepare(o.work, rules);
    if (!o.chapter.ok()) {
        o.failure = o.chapter.failure;
        return o;
    }
    const QString& text = o.chapter.text;
    if (rules.picturesDown && (text.contains(QLatin1String("<img"), Qt::CaseInsensitive) ||
                               text.contains(QLatin1String("background="), Qt::CaseInsensitive))) {
        o.kind = ChapterOutcome::NeedsPictures; // fetched into the novel folder by the window thread
        return o;
    }
    QString charset;
    const QByteArray bytes = ChapterPageWriter::chapterFileBytes(
        job.chapterTemplate, ChapterPage::fileText(text, rules), o.chapter.title, rules.charsetSetting, charset);
    QString why;
    // A new chapter's file is put into place here, whole, rather than on the window thread (renames in a large folder
    // are slow): its row is there already, so a reader may open it at once. One that replaces a file is staged and
    // waits for its row, so a run that stops early leaves the old page as it was.
    const core::NewFile created =
        job.filePath.isEmpty() ? core::NewFile::Failed
                               : core::CreateNewFile(bytes, job.filePath, &why, job.stagingFolder);
    if (created == core::NewFile::Written) {
        o.inPlace = job.filePath;
    } else if (created == core::NewFile::Exists) {
        o.staged = core::StageFile(bytes, job.filePath, &why);
    }
    if (o.inPlace.isEmpty() && o.staged.isEmpty()) {
        o.failure = ChapterPageWriter::writeFailure(job.filePath, why);
        return o;
    }
    o.length = o.chapter.length;
    o.kind = ChapterOutcome::Stored;
    return o;
}

void DownloadQueue::fetchSource(Run& run, ChapterOutcome& o)
{
    Arrival pending;
    pending.entry = o.entry;
    pending.continued = true;
    pending.work = std::move(o.work);
    pending.source = o.source;
    const QString address = o.source.address.trimmed();
    if (!update::HttpFetcher::isWebAddress(address) || QUrl(address).host().isEmpty()) {
        pending.answer.failed = true;
        run.arrived.append(std::move(pending));
        return;
    }
    run.sources.push_back({});
    auto it = std::prev(run.sources.end());
    it->pending = std::move(pending);
    it->request = std::make_unique<update::PageRequest>(nam_);
    it->timer = std::make_unique<QTimer>();
    it->timer->setSingleShot(true);
    auto done = [&run, it](const update::FetchResult* answer) {
        if (it->done)
            return;
        it->done = true;
        it->timer->stop();
        Arrival a = std::move(it->pending);
        if (answer)
            a.answer = *answer;
        else
            a.answer.timedOut = true;
        run.arrived.append(std::move(a));
        run.wake.quit();
    };
    QObject::connect(it->timer.get(), &QTimer::timeout, &run.wake, [done] { done(nullptr); });
    QObject::connect(it->request.get(), &update::PageRequest::finished, &run.wake,
                     [done](const update::FetchResult& answer) { done(&answer); });
    it->request->start(address, 0, update::SizeCap::Page, address);
    it->timer->start(run.timeoutMs);
}

void DownloadQueue::failChapter(const LinkRecord& e, const QString& why)
{
    update::FailureReport::chapterFailed(ctx_, state_, view_, e.ViewIndex, e.Url, e.Title, why, !reDownload);
    status(oneSlot_ ? update::NewChapterDownload::failureText(e.Title, why)
                    : QStringLiteral("章节\"") + e.Title + QStringLiteral("\"下载失败：") + why);
}

void DownloadQueue::markStored(const LinkRecord& e, qsizetype lostPictures)
{
    ProgressPage::mark(state_, view_, e.ViewIndex,
                       ProgressPage::doneCell(oneSlot_ ? ProgressPage::doneText() : ProgressPage::queueDoneText(),
                                              lostPictures));
    stored_.insert(e.id);
    ++state_.NewContentNums;
    view_.chaptersChanged(novelId_);
    if (failedBefore_.contains(e.Url.toLower()))
        recovered_.append(e.Url);
    if (!reDownload)
        store_.announce(novelId_, state_.CurNovel.NovelName, e.id, e.Title);
}

void DownloadQueue::applyOutcomes(Run& run, QList<ChapterOutcome> outcomes)
{
    QList<ChapterOutcome*> stored;
    for (ChapterOutcome& o : outcomes) {
        const LinkRecord& e = state_.ContentQueue[o.entry];
        if (o.straight) {
            // The window thread meets the answer here first.
            --run.expected;
            showProgress(o.entry, o.started);
            o.straight = false;
        }
        switch (o.kind) {
        case ChapterOutcome::NeedsFetch:
            fetchSource(run, o);
            continue; // the chapter is not finished yet
        case ChapterOutcome::Failed:
            if (o.work.sourceFailed)
                state_.bIsGetFail = true;
            failChapter(e, o.failure);
            break;
        case ChapterOutcome::NeedsPictures: {
            QString url = e.Url;
            qint64 id = e.id;
            qint64 length = 0;
            if (store_.storePrepared(o.chapter, url, id, QString(), length)) {
                o.length = length;
                const QList<update::LostPicture> lost = store_.lostPictures();
                update::FailureReport::picturesLost(state_, lost);
                finishStored(e, run.rules, o, QDateTime::currentDateTime(), lost.size());
            } else if (!state_.bIsStop) {
                failChapter(e, store_.error());
            }
            break;
        }
        case ChapterOutcome::Stored:
            stored.append(&o);
            continue; // applied below, together
        }
        state_.ContentQueue[o.entry].Url.clear();
    }
    if (stored.isEmpty())
        return;

    // The files go in first, then the rows, many in one transaction: a row never claims a file that is not there.
    for (ChapterOutcome* o : std::as_const(stored)) {
        const LinkRecord& e = state_.ContentQueue[o->entry];
        bool placed = !o->inPlace.isEmpty();
        o->inPlace.clear();
        if (!placed) {
            QString why;
            const QString path = store_.pageWriter().chapterFilePath(novelId_, e.id);
            // The page's bookmarks go back where the new text still holds their passages.
            const QList<core::BookmarkAnchors::Place> anchors = ChapterContentStore::anchorsOf(path);
            placed = core::CommitStagedFile(o->staged, path, &why);
            if (!placed)
                failChapter(e, ChapterPageWriter::writeFailure(path, why));
            else
                store_.restoreAnchors(path, anchors);
            o->staged.clear();
        }
        if (!placed) {
            state_.ContentQueue[o->entry].Url.clear();
            continue;
        }
        if (run.placedRows.isEmpty())
            run.placedSince.start();
        run.placedRows.append(std::move(*o));
    }
}

void DownloadQueue::commitRows(Run& run, bool now)
{
    if (run.placedRows.isEmpty() ||
        (!now && run.placedRows.size() < kRowBatch && run.placedSince.elapsed() < kRowWaitMs))
        return;
    const QList<ChapterOutcome> placed = std::exchange(run.placedRows, {});
    const QDateTime when = QDateTime::currentDateTime();
    const QString date = when.toString(QStringLiteral("yyyy-MM-dd"));
    const QString time = when.toString(QStringLiteral("HH:mm:ss"));
    const bool rows = core::InTransaction(ctx_.DBConnection, [&] {
        for (const ChapterOutcome& o : placed) {
            if (!core::ExecuteSQL(
                    ctx_.DBConnection,
                    QStringLiteral("update book_novelcontent set "
                                   "DownDate=?,DownTime=?,WordNums=?,bIsRead=coalesce(bIsRead,'0') where id=?"),
                    {date, time, o.length, state_.ContentQueue[o.entry].id}))
                return false;
        }
        return true;
    });
    if (rows && rowsCommitted)
        rowsCommitted();
    for (const ChapterOutcome& o : placed) {
        const LinkRecord& e = state_.ContentQueue[o.entry];
        if (rows)
            finishStored(e, run.rules, o, when);
        else
            failChapter(e, QStringLiteral("章节记录更新失败"));
        state_.ContentQueue[o.entry].Url.clear();
    }
}

void DownloadQueue::showStoredRow(qint64 id, qint64 length, const QDateTime& when)
{
    if (!novelShown())
        return;
    const int row = listRowOf(id);
    if (row >= 0)
        list_.setRowStored(row, length, shownTime(when));
}

const QString& DownloadQueue::shownTime(const QDateTime& when)
{
    const qint64 minute = when.toSecsSinceEpoch() / 60;
    if (minute != shownMinute_) {
        shownMinute_ = minute;
        shownTime_ = when.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    }
    return shownTime_;
}

void DownloadQueue::finishStored(const LinkRecord& e, const ChapterRules& rules, const ChapterOutcome& o,
                                 const QDateTime& when, qsizetype lostPictures)
{
    markStored(e, lostPictures);
    if (o.chapter.markersMissed)
        update::FailureReport::note(state_, view_, update::NovelFailure::Kind::Markers, QStringLiteral("章节正文"),
                                    update::FailureReport::contentMarkersMissed());
    showStoredRow(e.id, o.length, when);
    if (!rules.collectSubLinks || state_.bIsStop)
        return; // a run that stops fetches nothing more
    // The further pages of this chapter follow it, each a chapter of its own.
    state_.SubLinks.clear();
    state_.bIsHaveSubLinks = false;
    store_.applyFound(o.chapter, o.work, rules);
    if (state_.bIsHaveSubLinks)
        storeSubPages(e);
}

void DownloadQueue::storePicture(const QByteArray& bytes, const LinkRecord& e, const QString& extension)
{
    qint64 length = 0;
    qint64 id = e.id;
    QString url = e.Url;
    if (!store_.storePicture(bytes, extension, url, e.Title, id, QString(), length)) {
        if (!state_.bIsStop)
            failChapter(e, store_.error());
        return;
    }
    markStored(e);
    showStoredRow(e.id, length, QDateTime::currentDateTime());
}

void DownloadQueue::storeSubPages(const LinkRecord& e)
{
    qint64 order = core::ChapterOrderById(ctx_, e.id);
    int position = novelShown() ? listRowOf(e.id) : -1;
    const QList<LinkRecord> links = state_.SubLinks;
    core::NovelRecord& novel = state_.CurNovel;
    for (const LinkRecord& link : links) {
        if (link.Url.isEmpty() || link.Title.isEmpty())
            continue;
        state_.bIsFollowLinks = false;
        // Each page by its own answer: its charset, and a failure that skips it and no other.
        const update::FetchResult answer = http_.fetch(link.Url);
        if (state_.bIsStop)
            break;
        QString charset = answer.charset;
        bool readable = true;
        const QString page = answer.ok() && !answer.bytes.isEmpty()
                                 ? update::DecodeHtml(answer.bytes, charset, ctx_.settings.charset, &readable)
                                 : QString();
        // Garbled text is no page of the chapter, as it is no chapter.
        if (!readable || page.isEmpty() || page.contains(QLatin1String("<title>404 Not Found</title>")))
            continue;
        state_.CurCharset = charset; // the page's scripts without a charset of their own are read in it
        state_.ListHtml = page;
        QString url = link.Url;
        QString title = link.Title;
        qint64 id = 0;
        qint64 length = 0;
        if (!store_.StoreChapterContent(state_.ListHtml, novel.ContentStart, novel.ContentEnd, url, title, id,
                                        QString(), length))
            continue;
        // Right after the chapter it continues, in link order.
        core::ExecuteSQL(ctx_.DBConnection,
                         QStringLiteral("update book_novelcontent set displayorder=displayorder+1 where NovelID=? and "
                                        "displayorder>? and id<>?"),
                         {novelId_, order, id});
        ++order;
        core::ExecuteSQL(ctx_.DBConnection, QStringLiteral("update book_novelcontent set displayorder=? where id=?"),
                         {order, id});
        if (position >= 0 && novelShown()) {
            update::ChapterRow row;
            row.id = id;
            row.title = title;
            row.time = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
            row.address = url;
            row.length = length;
            list_.insertChapterRow(++position, row);
        }
    }
    state_.SubLinks.clear();
    state_.bIsHaveSubLinks = false;
}

} // namespace download
