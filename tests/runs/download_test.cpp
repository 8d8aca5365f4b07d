// Whole update runs against a fixture site: parallel slots and one by one, Stop on both paths, failures per
// chapter, the busy guard and a very long queue.
#include "runsfixture.h"

#include "core/tasks/task.h"
#include "support/waitfor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

using namespace runstest;

namespace {

class DownloadRunTest : public RunsTest
{
protected:
    // Every chapter of the novel is stored in site order with its volume and file.
    // The chapters' pages answered each `delayMs` after its request.
    void serveSlowly(const QList<SiteChapter>& chapters, int delayMs)
    {
        for (const SiteChapter& c : chapters) {
            testsupport::FixtureResponse slow;
            slow.body = chapterPage(c.title);
            slow.contentType = "text/html; charset=utf-8";
            slow.delayMs = delayMs;
            server.add(c.path, slow);
        }
    }

    void expectStored(const QString& novel, const QList<SiteChapter>& site)
    {
        ASSERT_EQ(count("NovelID=?", {novel}), site.size());
        for (int i = 0; i < site.size(); ++i) {
            SCOPED_TRACE(site[i].title.toStdString());
            core::Recordset rs;
            ASSERT_TRUE(rs.open(ctx->DBConnection,
                                "select id, displayorder, Volume, WordNums, ComeFrom from book_novelcontent where "
                                "NovelID=? and Title=?",
                                {novel, site[i].title}));
            ASSERT_FALSE(rs.atEnd());
            EXPECT_EQ(rs.field(1).toLongLong(), i + 1);
            EXPECT_EQ(rs.field(2).toString(), site[i].volume);
            EXPECT_GT(rs.field(3).toLongLong(), 0);
            EXPECT_EQ(rs.field(4).toString(), url(site[i].path));
            const QString file = data.file("chm/" + novel + "/" + rs.field(0).toString() + ".htm");
            EXPECT_GT(QFileInfo(file).size(), 0);
        }
    }
};

TEST_F(DownloadRunTest, ParallelSlotsStoreAWholeNovelAndALaterUpdateOnlyTheNewChapters)
{
    ctx->settings.MultGetNums = "8";
    QList<SiteChapter> site = chaptersOf("/n1", 1, 300);
    serve("/n1", site);
    addNovel("000001", url("/n1/list.htm"));
    update("000001");

    expectStored("000001", site);
    EXPECT_EQ(state.ContentQueue.size(), 300);
    EXPECT_EQ(state.DownListHtml.count(update::ProgressPage::queueDoneText()), 300);
    EXPECT_TRUE(view.statuses.contains("更新完成"));
    const QString listPage = core::charset::fromGbk(data.read("chm/000001/List.htm"));
    EXPECT_TRUE(listPage.contains("第300章"));
    EXPECT_TRUE(listPage.contains("第3卷"));
    EXPECT_FALSE(state.bIsDownloading);
    EXPECT_TRUE(state.bIsStop);
    EXPECT_FALSE(view.running);

    site += chaptersOf("/n1", 301, 305);
    serve("/n1", site);
    const qsizetype before = server.requests().size();
    update("000001");
    ASSERT_EQ(state.ContentQueue.size(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(state.ContentQueue[i].Title, "第" + QString::number(301 + i) + "章");
    EXPECT_EQ(server.requests().size() - before, 6); // the contents page and the five chapters
    expectStored("000001", site);
    EXPECT_TRUE(core::charset::fromGbk(data.read("chm/000001/List.htm")).contains("第305章"));
}

TEST_F(DownloadRunTest, EightSlotsHaveEightRequestsInFlight)
{
    ctx->settings.MultGetNums = "8";
    const QList<SiteChapter> site = chaptersOf("/n2", 1, 24);
    serve("/n2", site);
    for (const SiteChapter& c : site) {
        testsupport::FixtureResponse r;
        r.body = chapterPage(c.title);
        r.contentType = "text/html; charset=utf-8";
        r.delayMs = 200;
        server.add(c.path, r);
    }
    addNovel("000002", url("/n2/list.htm"));
    // Chapter requests asked and not yet answered; the contents page's connection may stay open beside them.
    int most = 0;
    onYield = [&] {
        int inFlight = 0;
        for (const SiteChapter& c : site)
            inFlight += server.hits(c.path) - server.answered(c.path);
        most = qMax(most, inFlight);
    };
    update("000002");
    onYield = nullptr;
    EXPECT_EQ(most, 8); // one network manager alone would stop at six connections to the site
    expectStored("000002", site);
}

TEST_F(DownloadRunTest, ASlotSendsItsNextRequestBeforeTheAnswerIsStored)
{
    ctx->settings.MultGetNums = "2";
    const QList<SiteChapter> site = chaptersOf("/n5", 1, 6);
    serve("/n5", site);
    addNovel("000005", url("/n5/list.htm"));
    auto chapterRequests = [&] {
        int n = 0;
        for (const auto& r : server.requests())
            n += r.target.startsWith("/n5/c");
        return n;
    };
    bool looked = false;
    bool thirdSent = false;
    view.onStatus = [&](int panel, const QString& text) {
        if (panel != 1 || looked || !text.startsWith("处理章节"))
            return;
        looked = true;
        // The first answer is being handled: its slot has already asked for the third chapter.
        QElapsedTimer clock;
        clock.start();
        while (chapterRequests() < 3 && clock.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        thirdSent = chapterRequests() >= 3;
    };
    update("000005");
    view.onStatus = nullptr;
    EXPECT_TRUE(looked);
    EXPECT_TRUE(thirdSent);
    // The figure still counts the chapters started when the answer came (two of six).
    EXPECT_TRUE(view.statuses.contains("处理章节\"第1章\"中，总进度:16.67%") ||
                view.statuses.contains("处理章节\"第2章\"中，总进度:16.67%"));
    expectStored("000005", site);
}

// One by one, with no pause between chapters, the next chapter is asked for as the last one's answer ends, not once
// it is stored; with a pause it is asked for after the pause, as ever.
TEST_F(DownloadRunTest, OneByOneAsksForTheNextChapterBeforeTheLastIsStored)
{
    ctx->settings.MultGetNums = "1";
    const QList<SiteChapter> site = chaptersOf("/n6", 1, 4);
    serve("/n6", site);
    addNovel("000006", url("/n6/list.htm"));
    auto requested = [&](const QString& path) { return server.hits(path) > 0; };
    QList<bool> askedBeforeItsTurn;
    view.onStatus = [&](int panel, const QString& text) {
        // Shown as the loop comes to a chapter, once the one before is stored: its request is on its way already.
        for (int k = 2; k <= 4; ++k) {
            if (panel != 1 || text != update::NewChapterDownload::progressText("测试小说", site[k - 1].title, k - 1, 4))
                continue;
            QElapsedTimer clock;
            clock.start();
            while (!requested(site[k - 1].path) && clock.elapsed() < 5000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            askedBeforeItsTurn << requested(site[k - 1].path);
        }
    };
    update("000006");
    view.onStatus = nullptr;
    EXPECT_EQ(askedBeforeItsTurn, QList<bool>({true, true, true}));
    expectStored("000006", site);
    for (const SiteChapter& c : site)
        EXPECT_EQ(server.hits(c.path), 1) << qPrintable(c.path);
}

// At a run's end the novel's contents page is made from its rows and written beside the window thread: while that
// write waits (the test holds its turn), the run waits without holding the window, and the page it writes holds
// every chapter the run stored.
TEST_F(DownloadRunTest, TheContentsPageIsWrittenBesideTheWindowAtTheRunsEnd)
{
    ctx->settings.MultGetNums = "2";
    const QList<SiteChapter> site = chaptersOf("/n7", 1, 6);
    serve("/n7", site);
    addNovel("000007", url("/n7/list.htm"));
    selectNovel("000007");
    const QString listPage = data.file("chm/000007/List.htm");
    std::unique_lock<std::mutex> held(ctx->listPageTurn);
    bool ended = false;
    core::startTask([&] {
        runner->mnuReNew_Click();
        ended = true;
    });
    // Said as the run comes to the page.
    EXPECT_TRUE(testsupport::waitFor(
        [&] {
            return std::any_of(view.statuses.begin(), view.statuses.end(),
                               [](const QString& t) { return t.contains("更新完成"); });
        },
        30000));
    int turnsWhileHeld = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++turnsWhileHeld; });
    tick.start(1);
    EXPECT_TRUE(testsupport::waitFor([&] { return turnsWhileHeld >= 20 || ended; }, 30000));
    EXPECT_FALSE(ended);
    EXPECT_FALSE(QFile::exists(listPage));
    held.unlock();
    EXPECT_TRUE(testsupport::waitFor([&] { return ended; }, 30000));
    const QString page = core::charset::fromGbk(data.read("chm/000007/List.htm"));
    for (const SiteChapter& c : site)
        EXPECT_TRUE(page.contains(">" + c.title + "</A>")) << qPrintable(c.title);
}

TEST_F(DownloadRunTest, OneByOneStoresEachChapterAndMarksItsCell)
{
    ctx->settings.MultGetNums = "1";
    const QList<SiteChapter> site = chaptersOf("/n2", 1, 12, 5);
    serve("/n2", site);
    addNovel("000002", url("/n2/list.htm"));
    update("000002");

    expectStored("000002", site);
    EXPECT_EQ(state.DownListHtml.count(update::ProgressPage::doneText()), 12);
    EXPECT_TRUE(view.statuses.contains(update::NewChapterDownload::progressText("测试小说", "第1章", 0, 12)));
    EXPECT_TRUE(view.statuses.contains("正在下载《测试小说》的章节\"第7章\"内容，下载进度：50.00%"));
    EXPECT_TRUE(view.statuses.contains("《测试小说》更新完毕"));
    EXPECT_EQ(list.rowCount(), 12); // each stored chapter got its row in the shown list
    EXPECT_EQ(list.rows.last().data.title, "第12章");
    // The empty pane took the progress page, and its cells followed.
    EXPECT_TRUE(view.shown.contains("<title>Pelvora下载列表</title>"));
    EXPECT_EQ(view.cells.value("downloadview11"), update::ProgressPage::doneText());
}

TEST_F(DownloadRunTest, AChapterOnScreenStaysWhileTheProgressPageIsKeptUpToDate)
{
    ctx->settings.MultGetNums = "3";
    serve("/n9", chaptersOf("/n9", 1, 5));
    addNovel("000009", url("/n9/list.htm"));
    view.shown = "<html><head><title>第一章</title></head></html>";
    update("000009");
    EXPECT_EQ(view.shows, 0);
    EXPECT_TRUE(view.cells.isEmpty());
    EXPECT_EQ(state.DownListHtml.count(update::ProgressPage::queueDoneText()), 5);
    service->ShowDownloadList(); // 当前下载列表 shows it on demand
    EXPECT_EQ(view.shown, state.DownListHtml);
}

TEST_F(DownloadRunTest, StopInParallelSlotsKeepsWaitingRowsThatTheNextUpdateQueuesAgain)
{
    ctx->settings.MultGetNums = "4";
    const QList<SiteChapter> site = chaptersOf("/n3", 1, 60);
    serve("/n3", site);
    // The later chapters come slowly, so the Stop is seen while the run goes on however fast the first ones are.
    serveSlowly(site.mid(20), 100);
    addNovel("000003", url("/n3/list.htm"));
    onYield = [this] {
        if (state.bIsDownloading && !state.bIsStop && count("NovelID='000003' and WordNums>0") >= 10)
            runner->mnuStop_Click();
    };
    update("000003");
    onYield = nullptr;

    const qint64 stored = count("NovelID='000003' and WordNums>0");
    EXPECT_GE(stored, 10);
    EXPECT_LT(stored, 60);
    EXPECT_EQ(count("NovelID='000003'"), 60);
    EXPECT_EQ(count("NovelID='000003' and WordNums is null"), 60 - stored);
    // A waiting row has no file; every stored one has.
    core::Recordset rs;
    ASSERT_TRUE(rs.open(ctx->DBConnection, "select id, WordNums from book_novelcontent where NovelID='000003'"));
    for (; !rs.atEnd(); rs.MoveNext())
        EXPECT_EQ(QFile::exists(data.file("chm/000003/" + rs.field(0).toString() + ".htm")), !rs.field(1).isNull());
    EXPECT_TRUE(view.statuses.contains("停止更新"));
    EXPECT_TRUE(state.bIsStop);
    EXPECT_FALSE(state.bIsDownloading);

    update("000003");
    EXPECT_EQ(state.ContentQueue.size(), 60 - stored);
    expectStored("000003", site);
}

// One slot runs one lane, or one by one where sub-pages follow a chapter. Stopped, each keeps every row it made, the
// rows of chapters not reached waiting for their text (the lane made them all at once; one by one makes a row only
// as it reaches its chapter), and the next update fetches exactly the chapters still missing.
TEST_F(DownloadRunTest, StopWithOneSlotKeepsTheRowsItMadeAndTheNextUpdateFetchesTheRest)
{
    ctx->settings.MultGetNums = "1";
    for (const QString depth : {"1", "2"}) {
        SCOPED_TRACE(depth.toStdString());
        ctx->settings.LinkDepth = depth;
        const QString folder = "/n4" + depth;
        const QString id = "00004" + depth;
        const QList<SiteChapter> site = chaptersOf(folder, 1, 30);
        serve(folder, site);
        serveSlowly(site.mid(5), 200); // so the stop falls among them
        addNovel(id, url(folder + "/list.htm"));
        const QString stored = "NovelID='" + id + "' and WordNums>0";
        onYield = [&] {
            if (state.bIsDownloading && !state.bIsStop && count(stored) >= 5)
                runner->mnuStop_Click();
        };
        update(id);
        onYield = nullptr;

        const qint64 storedAtStop = count(stored);
        EXPECT_GE(storedAtStop, 5);
        EXPECT_LT(storedAtStop, 30);
        EXPECT_EQ(count("NovelID='" + id + "'"), depth == "1" ? 30 : storedAtStop);
        EXPECT_EQ(count("NovelID='" + id + "' and WordNums is null"), depth == "1" ? 30 - storedAtStop : 0);
        EXPECT_EQ(view.statuses.last(), "停止更新");

        update(id);
        expectStored(id, site);
    }
}

TEST_F(DownloadRunTest, FailedChaptersAreMarkedAndFetchedAgainByTheNextUpdateAndTheReDownload)
{
    ctx->settings.MultGetNums = "4";
    // A limit every answer but the one that never comes keeps however busy the machine is.
    ctx->settings.NovelConnTimeOut = "3";
    const QList<SiteChapter> site = chaptersOf("/n5", 1, 10);
    serve("/n5", site);
    server.addStatus("/n5/c3.htm", 404);
    testsupport::FixtureResponse slow;
    slow.neverAnswer = true; // it times out
    server.add("/n5/c5.htm", slow);
    server.addBytes("/n5/c7.htm", QByteArray());
    testsupport::FixtureResponse closing;
    closing.body = chapterPage("第9章");
    closing.closeConnection = true;
    server.add("/n5/c9.htm", closing);
    addNovel("000005", url("/n5/list.htm"));
    update("000005");

    EXPECT_EQ(count("NovelID='000005' and WordNums>0"), 7);
    EXPECT_EQ(count("NovelID='000005' and WordNums is null"), 3);
    for (int failed : {3, 5, 7}) {
        const qint64 cell = failed - 1; // the link's index
        EXPECT_TRUE(state.DownListHtml.contains("downloadview" + QString::number(cell) + ">" +
                                                update::ProgressPage::failedText()))
            << failed;
    }
    EXPECT_TRUE(view.statuses.contains("网页内容为空")); // the site answered: no word of the network

    // The next update queues the three again; two of them now answer.
    server.addBytes("/n5/c5.htm", chapterPage("第5章"));
    server.addBytes("/n5/c7.htm", chapterPage("第7章"));
    update("000005");
    EXPECT_EQ(state.ContentQueue.size(), 3);
    EXPECT_EQ(count("NovelID='000005' and WordNums is null"), 1);

    // The empty-chapter re-download fetches the last one.
    server.addBytes("/n5/c3.htm", chapterPage("第3章"));
    service->reDownloader().mnuReNewEmpty_Click();
    expectStored("000005", site);
    EXPECT_TRUE(view.statuses.contains("更新完成"));
    EXPECT_FALSE(state.bIsDownloading);
}

TEST_F(DownloadRunTest, OneByOneFailureLeavesTheChapterForTheNextUpdate)
{
    ctx->settings.MultGetNums = "1";
    const QList<SiteChapter> site = chaptersOf("/n6", 1, 4);
    serve("/n6", site);
    server.addStatus("/n6/c2.htm", 404);
    addNovel("000006", url("/n6/list.htm"));
    update("000006");
    EXPECT_EQ(count("NovelID='000006'"), 4);
    EXPECT_EQ(count("NovelID='000006' and WordNums is null"), 1); // it waits for its text, as with several slots
    EXPECT_TRUE(view.statuses.contains("链接章节\"第2章\"失败：网页不存在（HTTP 404）"));
    EXPECT_TRUE(state.DownListHtml.contains("downloadview1>" + update::ProgressPage::failedText()));

    server.addBytes("/n6/c2.htm", chapterPage("第2章"));
    update("000006");
    EXPECT_EQ(count("NovelID='000006' and WordNums>0"), 4);
    EXPECT_LT(idOf("000006", "第2章"), idOf("000006", "第3章")); // its waiting row took the text
}

TEST_F(DownloadRunTest, NoSecondRunStartsWhileOneRuns)
{
    ctx->settings.MultGetNums = "4";
    serve("/n7", chaptersOf("/n7", 1, 20));
    addNovel("000007", url("/n7/list.htm"));
    bool tried = false;
    onYield = [this, &tried] {
        if (tried || !state.bIsDownloading || state.ContentQueue.isEmpty())
            return;
        tried = true;
        runner->mnuReNew_Click();
        runner->mnuAllReNew_Click();
        runner->UpdateNovelList({"000007"}, 0);
        sync->mnuEqual_Click();
        service->reDownloader().mnuReNewEmpty_Click();
        list.reloadChapters();
        list.select({list.rowChapterId(0)});
        service->reDownloader().extContentReNew_Click();
        deleter->extTitleDel_Click();
    };
    update("000007");
    ASSERT_TRUE(tried);
    EXPECT_EQ(sink.messages.count(update::UpdateRunner::busyText()), 5);
    EXPECT_EQ(sink.messages.count(chapters::ChapterDeleter::chapterBusyText()), 1);
    EXPECT_EQ(sink.messages.count("当前正在下载中，请在停止下载后再进行同步处理"), 1);
    EXPECT_EQ(server.hits("/n7/list.htm"), 1);
    EXPECT_EQ(count("NovelID='000007' and WordNums>0"), 20);
    EXPECT_FALSE(state.bIsDownloading);
}

TEST_F(DownloadRunTest, ASiteThatDropsTheConnectionFailsThoseChaptersOnly)
{
    // A host that accepts and closes every connection without a word.
    QTcpServer dropper;
    ASSERT_TRUE(dropper.listen(QHostAddress::LocalHost));
    QObject::connect(&dropper, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = dropper.nextPendingConnection()) {
            s->close();
            s->deleteLater();
        }
    });
    const QString dropped = "http://127.0.0.1:" + QString::number(dropper.serverPort()) + "/x/";
    for (const char* multi : {"4", "1"}) {
        SCOPED_TRACE(multi);
        ctx->settings.MultGetNums = multi;
        const QString folder = "/d" + QString::fromLatin1(multi);
        QList<SiteChapter> site = chaptersOf(folder, 1, 6);
        serve(folder, site);
        // Chapters 2 and 5 live on the dropping host.
        QString list = "<html><body><!--LIST START-->";
        for (int i = 1; i <= 6; ++i)
            list += "<a href=\"" +
                    ((i == 2 || i == 5) ? dropped + QString::number(i) + ".htm" : url(site[i - 1].path)) + "\">" +
                    site[i - 1].title + "</a>";
        server.addBytes(folder + "/list.htm", (list + "<!--LIST END--></body></html>").toUtf8(),
                        "text/html; charset=utf-8");
        const QString id = "00020" + QString::fromLatin1(multi);
        addNovel(id, url(folder + "/list.htm"));
        update(id);
        EXPECT_EQ(count("NovelID=? and WordNums>0", {id}), 4);
        EXPECT_EQ(count("NovelID=? and WordNums is null", {id}), 2); // waiting for their text, whatever the slots
        EXPECT_FALSE(state.bIsDownloading);
    }
}

// A long queue (several progress blocks, more rows than the slots by far); the 5,000-chapter run is timed in
// bench/runs_download.cpp.
TEST_F(DownloadRunTest, ALongQueueRunsThroughWithTheWindowTurning)
{
    ctx->settings.MultGetNums = "8";
    const int n = 1200;
    const QList<SiteChapter> site = chaptersOf("/big", 1, n, 1000);
    serve("/big", site);
    addNovel("000008", url("/big/list.htm"));
    update("000008");
    EXPECT_EQ(count("NovelID='000008' and WordNums>0"), n);
    EXPECT_EQ(state.ContentQueue.size(), n);
    EXPECT_GT(turns, n); // the event loop turned between the responses
}

TEST_F(DownloadRunTest, TheWindowRunsBetweenTheStepsOfStoringTheNewRows)
{
    ctx->settings.MultGetNums = "4";
    const QList<SiteChapter> site = chaptersOf("/n1", 1, 50);
    serve("/n1", site);
    addNovel("000001", url("/n1/list.htm"));
    // Turns taken while the list page's rows are being stored: before the rows, after them, after the reload.
    QList<qint64> rowsAtTurn;
    onYield = [&] {
        if (!view.statuses.isEmpty() && view.statuses.last() == "正在处理目录页，请稍候...")
            rowsAtTurn << count("NovelID='000001'");
    };
    update("000001");
    expectStored("000001", site);
    ASSERT_GE(rowsAtTurn.size(), 2);
    EXPECT_EQ(rowsAtTurn.first(), 0);
    EXPECT_EQ(rowsAtTurn.last(), 50);
}

// Each chapter of a parallel run is decoded by its own answer's charset, whichever came first: a GBK page named in
// its header, and a UTF-8 page sent as plain text that names its charset only inside.
TEST_F(DownloadRunTest, EachAnswerIsDecodedByItsOwnCharsetInEitherOrder)
{
    ctx->settings.MultGetNums = "2";
    const QString gbkText = "第1章的正文，秦羽望着远方。";
    const QString utf8Text = "第2章的正文，龍與鳳在雲中。";
    for (bool gbkFirst : {true, false}) {
        SCOPED_TRACE(gbkFirst ? "GBK first" : "UTF-8 first");
        const QString folder = gbkFirst ? "/cs1" : "/cs2";
        const QList<SiteChapter> site = chaptersOf(folder, 1, 2);
        serve(folder, site, false);
        testsupport::FixtureResponse gbk;
        gbk.body = core::charset::toGbk("<html><body><div id=content>" + gbkText + "</div></body></html>");
        gbk.contentType = "text/html; charset=gbk";
        testsupport::FixtureResponse utf8;
        utf8.body =
            ("<html><head><meta charset=utf-8></head><body><div id=content>" + utf8Text + "</div></body></html>")
                .toUtf8();
        utf8.contentType = "text/plain";
        (gbkFirst ? utf8 : gbk).delayMs = 400; // arrives second
        server.add(site[0].path, gbk);
        server.add(site[1].path, utf8);
        const QString id = gbkFirst ? "000031" : "000032";
        addNovel(id, url(folder + "/list.htm"));
        update(id);
        ASSERT_EQ(count("NovelID=? and WordNums>0", {id}), 2);
        const QString first =
            core::charset::fromGbk(data.read("chm/" + id + "/" + QString::number(idOf(id, "第1章")) + ".htm"));
        const QString second =
            core::charset::fromGbk(data.read("chm/" + id + "/" + QString::number(idOf(id, "第2章")) + ".htm"));
        EXPECT_TRUE(first.contains(gbkText)) << first.toStdString();
        EXPECT_TRUE(second.contains(utf8Text)) << second.toStdString();
    }
}

// A chapter that timed out fails alone: a later chapter whose text comes from a script file is still fetched and
// stored.
TEST_F(DownloadRunTest, ATimedOutChapterDoesNotFailALaterChapterWhoseTextIsInAScript)
{
    ctx->settings.MultGetNums = "2";
    ctx->settings.NovelConnTimeOut = "4";
    const QList<SiteChapter> site = chaptersOf("/sc", 1, 3);
    serve("/sc", site, false);
    testsupport::FixtureResponse never;
    never.neverAnswer = true;
    server.add(site[0].path, never);
    // Chapter 2 holds its slot a while, so chapter 3 is answered after chapter 1 has timed out; each of the two
    // leaves its own time-out a wide margin on a busy machine.
    testsupport::FixtureResponse slow;
    slow.body = chapterPage("第2章");
    slow.contentType = "text/html; charset=utf-8";
    slow.delayMs = 2400;
    server.add(site[1].path, slow);
    testsupport::FixtureResponse scripted = slow;
    scripted.body = "<html><body><div id=content><script src=\"t3.txt\"></script></div></body></html>";
    server.add(site[2].path, scripted);
    server.addBytes("/sc/t3.txt", "document.write('第3章的正文在脚本里。');", "text/plain; charset=utf-8");
    addNovel("000033", url("/sc/list.htm"));
    update("000033");

    EXPECT_EQ(server.hits("/sc/t3.txt"), 1);
    EXPECT_EQ(count("NovelID='000033' and WordNums>0"), 2);
    EXPECT_EQ(count("NovelID='000033' and WordNums is null"), 1);
    const QString third =
        core::charset::fromGbk(data.read("chm/000033/" + QString::number(idOf("000033", "第3章")) + ".htm"));
    EXPECT_TRUE(third.contains("第3章的正文在脚本里。")) << third.toStdString();
}

// A request that times out is abandoned at once: the site sees its connection closed, not at the program's end. An
// answer that never comes and one whose body never ends are both cut at the time-out.
TEST_F(DownloadRunTest, ATimedOutRequestClosesItsConnection)
{
    ctx->settings.MultGetNums = "2";
    ctx->settings.NovelConnTimeOut = "2"; // the contents page comes within it on a busy machine too
    // The contents page ends with its connection, so only the chapters' could be left open.
    testsupport::FixtureResponse list;
    list.body = "<html><body><!--LIST START--><a href=\"/to/c1.htm\">第1章</a><a href=\"/to/c2.htm\">第2章</a>"
                "<!--LIST END--></body></html>";
    list.contentType = "text/html; charset=utf-8";
    list.closeConnection = true;
    server.add("/to/list.htm", list);
    testsupport::FixtureResponse never;
    never.neverAnswer = true;
    server.add("/to/c1.htm", never);
    testsupport::FixtureResponse endless;
    endless.endlessBody = true;
    endless.body = "<html><body><div id=content>";
    server.add("/to/c2.htm", endless);
    addNovel("000034", url("/to/list.htm"));
    update("000034");
    EXPECT_EQ(count("NovelID='000034' and WordNums is null"), 2);
    QElapsedTimer clock;
    clock.start();
    while (server.openConnections() > 0 && clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(server.openConnections(), 0);
}

} // namespace
