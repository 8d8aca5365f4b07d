#include "update/newchapterdownload.h"

#include "core/text/charactercount.h"
#include "core/library/contentsbehind.h"
#include "core/storage/dbaccess.h"
#include "core/storage/fileroutines.h"
#include "core/library/novelqueries.h"
#include "core/system/paths.h"
#include "core/programcontext.h"
#include "update/chapterfailures.h"
#include "update/chapterlistpane.h"
#include "update/chapterplacement.h"
#include "update/failurereport.h"
#include "update/linkharvester.h"
#include "update/novelupdater.h"
#include "update/progresspage.h"
#include "update/runwait.h"
#include "update/services.h"
#include "update/updatestate.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

namespace update {

namespace {

constexpr int kMaxAddress = 250;

bool isNew(const UpdateState& st, qsizetype i)
{
    return !st.LinkUrls[i].isEmpty() && !st.LinkTitles.value(i).isEmpty();
}

// A row of a new chapter that waits for its text: no download time and no unread mark yet, both of which it gets
// when its text is stored. 空白章节 finds it, and the next update asks it again.
core::SqlStatus insertWaitingRow(core::ProgramContext& ctx, const QString& novelId, const QString& title, qint64 order,
                                 const QString& url, const QString& volume)
{
    return core::ExecuteSQL(ctx.DBConnection,
                            QStringLiteral("insert into book_novelcontent(NovelID,Title,displayorder,ComeFrom,DownDate,"
                                           "DownTime,bIsRead,WordNums,Volume) values(?,?,?,?,null,null,null,null,?)"),
                            {novelId, title, order, url.left(core::WholeCut(url, kMaxAddress)),
                             volume.trimmed().isEmpty() ? QVariant() : QVariant(volume)});
}

} // namespace

int settingNumber(const QString& value, int fallback)
{
    bool ok = false;
    const double v = value.trimmed().toDouble(&ok);
    return ok ? qRound(v) : fallback;
}

void NewChapterDownload::status(const QString& text)
{
    s_.view.setStatusText(1, text);
}

bool NewChapterDownload::novelSelected() const
{
    return s_.view.selectedNodeKey().mid(2) == s_.state.CurNovel.NovelID && !s_.state.CurNovel.NovelID.isEmpty();
}

QString NewChapterDownload::progressText(const QString& name, const QString& title, qint64 done, qint64 total)
{
    const double p = total > 0 ? double(done) / double(total) * 100.0 : 0.0;
    return QStringLiteral("正在下载《") + name + QStringLiteral("》的章节\"") + title +
           QStringLiteral("\"内容，下载进度：") + QString::number(p, 'f', 2) + QLatin1Char('%');
}

QString NewChapterDownload::failureText(const QString& title, const QString& why)
{
    return QStringLiteral("链接章节\"") + title + QStringLiteral("\"失败：") + why;
}

void NewChapterDownload::run()
{
    UpdateState& st = s_.state;
    if (st.DownListModel.isEmpty())
        st.DownListModel = ProgressPage::loadModel();
    failCounts_ = ChapterFailures::counts(s_.ctx.DBConnection, st.CurNovel.NovelID);
    leftOut_.clear();
    for (qsizetype i = 0; i < st.LinkUrls.size(); ++i)
        if (isNew(st, i) && leftOut(st.LinkUrls.at(i), st.LinkTitles.at(i)))
            st.LinkUrls[i].clear(); // read through at(): the lists, shared with the reading's, are copied only here
    const qint64 n = BuildProgressPage();
    if (!FetchNovelStylesheet(n)) {
        st.LeftContentNums += n; // stopped before the first chapter
        return;
    }
    // One slot with new chapters, no pause between them and no sub-pages is the parallel run with one lane: its
    // request goes on the network thread and the chapter work beside the window, which only applies what comes back
    // (one by one, each answer and each row woke the window thread).
    const bool oneSlot = settingNumber(s_.ctx.settings.MultGetNums) <= 1;
    if (oneSlot &&
        (n == 0 || settingNumber(s_.ctx.settings.DelayTime) > 0 || s_.ctx.settings.LinkDepth == QLatin1String("2"))) {
        // The chapters still waiting for their text are asked again after the new ones, as the parallel path does.
        st.ContentQueue.clear();
        const qint64 maxId = s_.store.MaxContentId();
        if (maxId >= 0)
            requeueIncomplete(maxId, st.LinkUrls.size());
        DownloadNewChapters(n);
        return;
    }
    status(QString());
    // One by one, list order places a new row in the list, not in the stored order.
    bool autoOrder = !oneSlot && s_.ctx.settings.bIsAutoDisplayorder == QLatin1String("1");
    ProcessListPage(autoOrder, oneSlot);
    st.DownListRows.clear();
}

qint64 NewChapterDownload::BuildProgressPage()
{
    UpdateState& st = s_.state;
    RowBlocks blocks;
    qint64 n = 0;
    for (qsizetype i = 0; i < st.LinkUrls.size(); ++i) {
        if (!isNew(st, i))
            continue;
        s_.ctx.yieldEvents();
        ++n;
        blocks.add(i, ProgressPage::row(i, st.LinkUrls[i], st.LinkVolumes.value(i), st.LinkTitles[i]));
    }
    st.DownListRows = blocks.join();
    ProgressPage::replace(st, ProgressPage::build(st.DownListModel, st.CurNovel.NovelName, st.DownListRows));
    ProgressPage::show(st, s_.view);
    return n;
}

bool NewChapterDownload::FetchNovelStylesheet(qint64 newCount)
{
    UpdateState& st = s_.state;
    const QString setGood = s_.ctx.settings.bIsNovelSetGood;
    if (newCount == 0 || !(setGood == QLatin1String("0") || setGood.isEmpty()) ||
        st.StoredAddressList != QLatin1String("||"))
        return true;
    const QString cssUrl = LinkHarvester::GetCssUrl(st.CutListText, s_.updater.pageAddress());
    if (cssUrl.isEmpty())
        return true;
    st.bIsGetFail = false;
    const QByteArray bytes = s_.updater.HttpGetBytes(cssUrl);
    if (st.bIsStop)
        return false;
    st.ListHtml = (st.bIsGetFail || bytes.isEmpty()) ? QString() : s_.updater.DecodeHtml(bytes);
    const QString folder = core::NovelFolderPath(s_.ctx, st.CurNovel.NovelID);
    if (folder.isEmpty())
        return true;
    core::EnsureFolder(folder);
    // The site's sheet, decoded: it declares UTF-8 now, whatever it said, as the pages that use it may be UTF-16.
    core::WriteStyleSheet(st.ListHtml, folder + QStringLiteral("/css.css"));
    return true;
}

void NewChapterDownload::DownloadNewChapters(qint64 newCount)
{
    UpdateState& st = s_.state;
    core::NovelRecord& novel = st.CurNovel;
    qint64 k = 0;
    QList<ChapterPlacement::Arrival> arrivals; // the rows the run added, stored or waiting, in the page's order
    bool waitingRows = false;
    QStringList storedUrls;
    for (qsizetype i = 0; i < st.LinkUrls.size(); ++i) {
        st.CurLinkIndex = i;
        s_.ctx.yieldEvents();
        if (st.bIsStop)
            break;
        if (!isNew(st, i))
            continue;
        const QString url = st.LinkUrls[i];
        const QString title = st.LinkTitles[i];
        status(progressText(novel.NovelName, title, k, newCount));
        ++k;
        qint64 id = 0;
        qint64 length = 0;
        QString why;
        const bool stored = fetchChapter(url, title, st.LinkVolumes.value(i), id, length, why);
        if (stored) {
            arrivals.append({i, id, url});
            storedUrls.append(url);
            // Only a stored text counts as a new chapter; a stored one is shown even when Stop came meanwhile.
            st.bIsNewContent = true;
            ++st.NewContentNums;
            ProgressPage::mark(st, s_.view, i, ProgressPage::doneCell(ProgressPage::doneText(), lostPictures()));
            addNewChapterRow(id, i, length);
        }
        if (st.bIsStop)
            break;
        if (!stored) {
            chapterFailed(i, url, title, why);
            // It keeps a row that waits for its text, as with several slots, in its place among the new ones; the
            // contents page, which lists it, is behind until the run writes it.
            core::SqlStatus waiting;
            const bool kept = core::InTransaction(s_.ctx.DBConnection, [&] {
                waiting = insertWaitingRow(s_.ctx, novel.NovelID, title,
                                           core::NextChapterDisplayOrder(s_.ctx, novel.NovelID), url,
                                           st.LinkVolumes.value(i));
                return waiting && core::ContentsBehind::mark(s_.ctx.DBConnection, novel.NovelID);
            });
            if (kept && waiting.insertId > 0) {
                arrivals.append({i, waiting.insertId, url});
                waitingRows = true;
            }
            continue;
        }
        pauseBetweenChapters();
        downloadSubPages();
    }
    // Chapters that came late take their place among the stored ones; the stored ones are no failures any more.
    if ((ChapterPlacement::placeLate(s_.ctx, novel.NovelID, st.AllLinkUrls, arrivals) > 0 || waitingRows) &&
        novelSelected())
        s_.list.refillChapters(); // their rows were added at the end of the list; the page being read stays
    ChapterFailures::forget(s_.ctx.DBConnection, novel.NovelID, storedUrls);
    if (!st.bIsStop)
        DownloadWaitingChapters();
    ProgressPage::text(st);
    if (st.bIsStop) {
        // The new chapters from the one the stop came at on, but for one it stored meanwhile, and the waiting
        // chapters not asked yet.
        QSet<qsizetype> stored;
        for (const ChapterPlacement::Arrival& a : std::as_const(arrivals))
            stored.insert(a.link);
        for (qsizetype i = st.CurLinkIndex; i < st.LinkUrls.size(); ++i)
            if (isNew(st, i) && !stored.contains(i))
                ++st.LeftContentNums;
        for (const LinkRecord& e : std::as_const(st.ContentQueue))
            st.LeftContentNums += !e.Url.isEmpty();
        status(QStringLiteral("停止更新"));
        return;
    }
    finishNovel(QStringLiteral("《") + novel.NovelName + QStringLiteral("》更新完毕"));
}

bool NewChapterDownload::fetchChapter(const QString& url, const QString& title, const QString& volume, qint64& id,
                                      qint64& length, QString& why)
{
    UpdateState& st = s_.state;
    core::NovelRecord& novel = st.CurNovel;
    length = 0;
    why.clear();
    st.bIsGetFail = false;
    const QByteArray bytes = s_.updater.HttpGetBytes(url);
    if (st.bIsStop)
        return false;
    if (bytes.isEmpty() || st.bIsGetFail) {
        st.bIsGetFail = true;
        why = st.failText.isEmpty() ? FetchFailure::emptyText() : st.failText;
        return false;
    }
    // A picture is a picture chapter, by its bytes, on every path.
    const QString picture = core::CharsetDecision::pictureExtension(bytes, url);
    if (!picture.isEmpty()) {
        if (s_.store.StorePictureChapter(bytes, picture, url, title, id, volume, length))
            return true;
        why = s_.store.lastStoreError();
        return false;
    }
    bool readable = true;
    st.ListHtml = s_.updater.DecodeHtml(bytes, &readable, &why);
    if (st.bIsStop)
        return false;
    if (!readable)
        return false; // garbled text, or bytes that are no text, are never stored as a chapter
    st.bIsFollowLinks = true;
    st.SubLinks.clear();
    st.bIsHaveSubLinks = false;
    s_.store.StoreChapterContent(st.ListHtml, novel.ContentStart, novel.ContentEnd, url, title, id, volume, length);
    if (s_.store.lastMarkersMissed())
        FailureReport::note(st, s_.view, NovelFailure::Kind::Markers, QStringLiteral("章节正文"),
                            FailureReport::contentMarkersMissed());
    if (id > 0 && length > 0)
        return true;
    why = s_.store.lastStoreError();
    if (why.isEmpty() && !st.bIsStop)
        why = emptyText();
    return false;
}

qsizetype NewChapterDownload::lostPictures()
{
    const QList<LostPicture> lost = s_.store.lastLostPictures();
    FailureReport::picturesLost(s_.state, lost);
    return lost.size();
}

void NewChapterDownload::DownloadWaitingChapters()
{
    UpdateState& st = s_.state;
    const QString novelId = st.CurNovel.NovelID;
    QStringList storedUrls;
    const qint64 total = st.ContentQueue.size();
    for (qsizetype q = 0; q < st.ContentQueue.size(); ++q) {
        s_.ctx.yieldEvents();
        if (st.bIsStop)
            break;
        const LinkRecord e = st.ContentQueue[q];
        if (e.Url.isEmpty())
            continue;
        status(progressText(st.CurNovel.NovelName, e.Title, q, total));
        qint64 id = e.id;
        qint64 length = 0;
        QString why;
        const bool stored = fetchChapter(e.Url, e.Title, e.Volume, id, length, why);
        if (stored) {
            // The chapter waited for its text: it arrives now, as news, into its own row.
            st.ContentQueue[q].Url.clear(); // done, also when Stop came meanwhile
            storedUrls.append(e.Url);
            st.bIsNewContent = true;
            ++st.NewContentNums;
            ProgressPage::mark(st, s_.view, e.ViewIndex,
                               ProgressPage::doneCell(ProgressPage::doneText(), lostPictures()));
            s_.store.announceNewChapter(e.id, e.Title);
            showStoredRow(e.id, length);
            s_.view.chaptersChanged(novelId);
        }
        if (st.bIsStop)
            break;
        if (!stored) {
            st.ContentQueue[q].Url.clear();
            chapterFailed(e.ViewIndex, e.Url, e.Title, why);
            continue;
        }
        pauseBetweenChapters();
        downloadSubPages();
    }
    ChapterFailures::forget(s_.ctx.DBConnection, novelId, storedUrls);
}

void NewChapterDownload::showStoredRow(qint64 id, qint64 length)
{
    if (!novelSelected())
        return;
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    for (int r = 0; r < s_.list.rowCount(); ++r) {
        if (s_.list.rowChapterId(r) == id) {
            s_.list.setRowStored(r, length, now);
            break;
        }
    }
    s_.view.SetChangeTreeViewText(s_.state.CurNovel.NovelID);
}

void NewChapterDownload::finishNovel(const QString& done)
{
    UpdateState& st = s_.state;
    noteLeftOut();
    FailureReport::addToPage(st, s_.view);
    status(FailureReport::ending(st, done));
}

bool NewChapterDownload::leftOut(const QString& url, const QString& title)
{
    if (failCounts_.value(url.toLower()) < ChapterFailures::limit(s_.ctx))
        return false;
    leftOut_.append(title.isEmpty() ? url : title);
    return true;
}

void NewChapterDownload::noteLeftOut()
{
    if (leftOut_.isEmpty())
        return;
    const int limit = ChapterFailures::limit(s_.ctx);
    constexpr int kNamed = 20;
    QString names = QStringList(leftOut_.mid(0, kNamed)).join(QStringLiteral("、"));
    if (leftOut_.size() > kNamed)
        names += QStringLiteral("等");
    FailureReport::note(s_.state, s_.view, NovelFailure::Kind::LeftOut, QStringLiteral("章节"),
                        QString::number(leftOut_.size()) + QStringLiteral("个章节连续") + QString::number(limit) +
                            QStringLiteral("次更新都下载失败，不再下载：") + names);
    leftOut_.clear();
}

void NewChapterDownload::chapterFailed(qsizetype link, const QString& url, const QString& title, const QString& why)
{
    FailureReport::chapterFailed(s_.ctx, s_.state, s_.view, link, url, title, why);
    status(failureText(title, why));
}

void NewChapterDownload::addNewChapterRow(qint64 id, qint64 link, qint64 length)
{
    if (!novelSelected())
        return;
    const UpdateState& st = s_.state;
    int at = s_.list.rowCount();
    if (s_.ctx.settings.bIsAutoDisplayorder == QLatin1String("1") && !st.PrevLinkUrl.isEmpty()) {
        for (int r = 0; r < s_.list.rowCount(); ++r) {
            if (s_.list.rowAddress(r) == st.PrevLinkUrl) {
                at = r + 1;
                break;
            }
        }
    }
    ChapterRow row;
    row.id = id;
    row.title = st.LinkTitles.value(link);
    row.time = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    row.address = st.LinkUrls.value(link);
    row.volume = st.LinkVolumes.value(link);
    row.length = length;
    s_.list.insertChapterRow(at, row);
    s_.view.SetChangeTreeViewText(st.CurNovel.NovelID);
}

void NewChapterDownload::pauseBetweenChapters()
{
    const int delay = settingNumber(s_.ctx.settings.DelayTime);
    if (delay <= 0)
        return;
    const qint64 start = QDateTime::currentSecsSinceEpoch();
    waitTurns(s_.ctx, [&] { return s_.state.bIsStop || QDateTime::currentSecsSinceEpoch() - start >= delay; });
}

void NewChapterDownload::downloadSubPages()
{
    UpdateState& st = s_.state;
    if (s_.ctx.settings.LinkDepth != QLatin1String("2") || !st.bIsHaveSubLinks)
        return;
    const QList<LinkRecord> links = st.SubLinks;
    for (const LinkRecord& link : links) {
        if (link.Url.isEmpty() || link.Title.isEmpty())
            continue;
        st.bIsFollowLinks = false;
        st.bIsGetFail = false;
        const QByteArray bytes = s_.updater.HttpGetBytes(link.Url);
        bool readable = true;
        st.ListHtml = (bytes.isEmpty() || st.bIsGetFail) ? QString() : s_.updater.DecodeHtml(bytes, &readable);
        // Garbled text is no page of the chapter, as it is no chapter.
        if (!readable || st.ListHtml.isEmpty() || st.ListHtml.contains(QLatin1String("<title>404 Not Found</title>")))
            continue;
        qint64 id = 0;
        qint64 length = 0;
        s_.store.StoreChapterContent(st.ListHtml, st.CurNovel.ContentStart, st.CurNovel.ContentEnd, link.Url,
                                     link.Title, id, QString(), length);
        if (id <= 0 || length <= 0 || !novelSelected())
            continue;
        ChapterRow row;
        row.id = id;
        row.title = link.Title;
        row.time = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        row.address = link.Url;
        row.length = length;
        s_.list.insertChapterRow(s_.list.rowCount(), row);
    }
    st.SubLinks.clear();
    st.bIsHaveSubLinks = false;
}

void NewChapterDownload::ProcessListPage(bool& autoOrder, bool oneSlot)
{
    UpdateState& st = s_.state;
    core::ProgramContext& ctx = s_.ctx;
    const QString novelId = st.CurNovel.NovelID;
    status(QStringLiteral("正在处理目录页，请稍候..."));

    const qint64 maxId = s_.store.MaxContentId();
    if (maxId < 0)
        return; // the database could not be read; nothing is inserted on a guess
    qint64 order = core::NextChapterDisplayOrder(ctx, novelId) - 1;
    if (order <= 0)
        autoOrder = false;
    // Each step below is one piece of database work on every new chapter; the window runs between them so that
    // a long list does not freeze it (never inside a transaction, where another command's statement would join it).
    ctx.yieldEvents();

    qint64 count = 0;
    for (qsizetype i = 0; i < st.LinkUrls.size(); ++i) {
        if (!isNew(st, i))
            continue;
        st.LinkUrls[i].truncate(core::WholeCut(st.LinkUrls[i], kMaxAddress));
        ++count;
    }

    st.ContentQueue.clear();
    if (count > 0) {
        // A waiting row has no download time and is no unread chapter yet: it gets both when its text is stored.
        st.ContentQueue.reserve(count);
        // The contents page is behind the new rows from their commit until the run writes it (a kill between is
        // mended at the next start).
        const bool inserted = core::InTransaction(ctx.DBConnection, [&] {
            if (!core::ContentsBehind::mark(ctx.DBConnection, novelId))
                return false;
            for (qsizetype i = 0; i < st.LinkUrls.size(); ++i) {
                if (!isNew(st, i))
                    continue;
                order = autoOrder ? i + 100 : order + 1;
                const core::SqlStatus r =
                    insertWaitingRow(ctx, novelId, st.LinkTitles[i], order, st.LinkUrls[i], st.LinkVolumes.value(i));
                if (!r)
                    continue; // no row, no queue entry: the next update takes the chapter as new again
                LinkRecord e;
                e.id = r.insertId;
                e.Url = st.LinkUrls[i];
                e.Title = st.LinkTitles[i];
                e.ViewIndex = i;
                st.ContentQueue.append(e);
            }
            return true;
        });
        if (!inserted) {
            // The rows are not there: nothing may be fetched for them (the next update takes them as new).
            st.ContentQueue.clear();
            return;
        }
        st.bIsNewContent = true;
        ctx.yieldEvents();

        if (autoOrder) {
            QHash<QString, qsizetype> position;
            for (qsizetype j = st.AllLinkUrls.size() - 1; j >= 0; --j)
                position.insert(st.AllLinkUrls[j], j);
            core::Recordset rs;
            if (core::OpenRecordset(rs,
                                    QStringLiteral("select id, ComeFrom from book_novelcontent where NovelID=? and "
                                                   "(ComeFrom<>'' and ComeFrom is not null)"),
                                    ctx.DBConnection, {novelId})) {
                core::InTransaction(ctx.DBConnection, [&] {
                    for (; !rs.atEnd(); rs.MoveNext()) {
                        const auto it = position.constFind(core::FieldText(rs.field(1)));
                        if (it != position.constEnd())
                            core::ExecuteSQL(ctx.DBConnection,
                                             QStringLiteral("update book_novelcontent set displayorder=? where id=?"),
                                             {qint64(*it), core::FieldInt(rs.field(0))});
                    }
                    return true;
                });
            }
            ctx.yieldEvents();
        } else {
            // Without list order the new rows follow the last chapter, but one that came late (or was chosen by
            // hand ahead of chapters it follows on the page) goes to its place.
            QList<ChapterPlacement::Arrival> arrivals;
            arrivals.reserve(st.ContentQueue.size());
            for (const LinkRecord& e : std::as_const(st.ContentQueue))
                arrivals.append({qsizetype(e.ViewIndex), e.id, e.Url});
            ChapterPlacement::placeLate(ctx, novelId, st.AllLinkUrls, arrivals);
            ctx.yieldEvents();
        }
        if (novelSelected()) {
            s_.list.refillChapters();
            ctx.yieldEvents();
        }
        // Re-queued cells follow the highest link cell, so no two cells share a number.
        requeueIncomplete(maxId, st.LinkUrls.size());
    } else {
        requeueIncomplete(maxId, 0);
        if (st.ContentQueue.isEmpty()) {
            finishNovel(QStringLiteral("没有新增项"));
            core::NovelRecord rec;
            if (core::LoadNovelRecord(ctx, novelId, rec))
                s_.store.WriteListPage(rec);
            return;
        }
    }

    if (!st.ContentQueue.isEmpty()) {
        status(QStringLiteral("正在更新，请稍候..."));
        QString id = novelId;
        s_.store.DownloadQueuedContents(id);
        if (st.bIsStop) {
            // Entries still holding their address got no answer before the stop: their rows wait, with one slot as
            // with several, so the next update fetches exactly the chapters still missing.
            for (const LinkRecord& e : std::as_const(st.ContentQueue))
                st.LeftContentNums += !e.Url.isEmpty();
            status(QStringLiteral("停止更新"));
            return;
        }
        finishNovel(oneSlot ? QStringLiteral("《") + st.CurNovel.NovelName + QStringLiteral("》更新完毕")
                            : QStringLiteral("更新完成"));
    }
    core::NovelRecord rec;
    if (core::LoadNovelRecord(ctx, novelId, rec))
        s_.store.WriteListPageAfterNewChapters(rec);
}

void NewChapterDownload::requeueIncomplete(qint64 maxId, qint64 firstCell)
{
    UpdateState& st = s_.state;
    core::Recordset rs;
    // The condition is the one of the index of waiting chapters, so that a long novel's other rows are never read.
    if (!core::OpenRecordset(rs,
                             QStringLiteral("select id, ComeFrom, Title, Volume from book_novelcontent where NovelID=? "
                                            "and (WordNums=0 or WordNums is null) and id<=? order by displayorder"),
                             s_.ctx.DBConnection, {st.CurNovel.NovelID, maxId}))
        return;
    if (rs.atEnd())
        return;
    RowBlocks blocks;
    qint64 q = firstCell;
    for (; !rs.atEnd(); rs.MoveNext()) {
        LinkRecord e;
        e.id = core::FieldInt(rs.field(0));
        e.Url = core::FieldText(rs.field(1));
        e.Title = core::FieldText(rs.field(2));
        e.Volume = core::FieldText(rs.field(3));
        if (e.Url.isEmpty())
            continue; // a chapter added by hand has nothing to fetch
        if (leftOut(e.Url, e.Title))
            continue;
        e.ViewIndex = q;
        blocks.add(q - firstCell, ProgressPage::row(q, e.Url, e.Volume, e.Title));
        st.ContentQueue.append(e);
        ++q;
    }
    if (q == firstCell)
        return;
    st.DownListRows += blocks.join();
    ShowDownloadList();
}

void NewChapterDownload::ShowDownloadList()
{
    UpdateState& st = s_.state;
    ProgressPage::replace(st, ProgressPage::build(st.DownListModel, st.CurNovel.NovelName, st.DownListRows));
    ProgressPage::show(st, s_.view);
}

} // namespace update
