#include "core/text/charset.h"
#include "core/net/httpfetcher.h"
#include "core/net/pagerequest.h"
#include "core/programcontext.h"
#include "support/fixtureserver.h"
#include "support/scopedhook.h"
#include "support/tempdatadir.h"
#include "support/waitfor.h"
#include "update/pagedecoder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTimer>
#include <gtest/gtest.h>

#include <optional>

using namespace update;
using testsupport::FixtureResponse;
using testsupport::FixtureServer;

namespace {

class HttpFetcherTest : public ::testing::Test
{
protected:
    testsupport::TempDataDir dir;
    core::ProgramContext ctx{dir.path()};
    FetchState state;
    QNetworkAccessManager nam;
    SiteHosts hosts;
    FixtureServer server;
    HttpFetcher fetcher{ctx, state, nam, hosts};

    void SetUp() override { ctx.settings.NovelConnTimeOut = QStringLiteral("5"); }
    // Replies the fetcher let go are deleted while the manager and its network thread still run: deleted with the
    // manager, their last messages to that thread may arrive after it has stopped, and are never freed.
    void TearDown() override
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QEventLoop settle;
        QTimer::singleShot(50, &settle, &QEventLoop::quit);
        settle.exec();
    }
};

TEST_F(HttpFetcherTest, ReturnsBodySendsRefererAndReadsCharset)
{
    server.addBytes("/list.htm", "<html>ok</html>", "text/html; charset=GBK");
    server.addBytes("/plain.htm", "<html>plain</html>", "text/html");
    server.addBytes("/script.js", "var a;", "application/x-javascript");

    EXPECT_EQ(fetcher.HttpGetBytes(server.url("/list.htm")), QByteArray("<html>ok</html>"));
    EXPECT_FALSE(state.bIsGetFail);
    EXPECT_EQ(state.CurCharset, QStringLiteral("GBK"));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].headers.value("referer"), server.url("/list.htm").toUtf8());

    // A script without a charset keeps the page's charset; a page without one clears it.
    fetcher.HttpGetBytes(server.url("/script.js"));
    EXPECT_EQ(state.CurCharset, QStringLiteral("GBK"));
    fetcher.HttpGetBytes(server.url("/plain.htm"));
    EXPECT_EQ(state.CurCharset, QString());
}

TEST_F(HttpFetcherTest, StatusFromFourHundredIsAFailure)
{
    for (int status : {404, 403, 500}) {
        server.addStatus("/err", status);
        state.bIsGetFail = false;
        EXPECT_TRUE(fetcher.HttpGetBytes(server.url("/err")).isEmpty()) << status;
        EXPECT_TRUE(state.bIsGetFail) << status;
    }
}

TEST_F(HttpFetcherTest, FollowsWebRedirectsOnlyAndEndsLoops)
{
    server.addBytes("/target.htm", "target");
    server.addRedirect("/moved", "/target.htm");
    server.addRedirect("/tofile", "file:///etc/passwd");
    server.addRedirect("/toftp", "ftp://127.0.0.1/x");
    server.addRedirect("/loop-a", "/loop-b");
    server.addRedirect("/loop-b", "/loop-a");

    EXPECT_EQ(fetcher.HttpGetBytes(server.url("/moved")), QByteArray("target"));
    EXPECT_FALSE(state.bIsGetFail);
    for (const char* path : {"/tofile", "/toftp", "/loop-a"}) {
        state.bIsGetFail = false;
        EXPECT_TRUE(fetcher.HttpGetBytes(server.url(path)).isEmpty()) << path;
        EXPECT_TRUE(state.bIsGetFail) << path;
    }
    EXPECT_LT(server.hits("/loop-a") + server.hits("/loop-b"), 50); // bounded, not endless
}

TEST_F(HttpFetcherTest, RequestsOfTheParallelQueuesFollowWebRedirectsOnly)
{
    server.addBytes("/target.htm", "target");
    server.addRedirect("/moved", "/target.htm");
    server.addRedirect("/tofile", "file:///etc/passwd");
    // A PageRequest, as the parallel fetches (chapters, a page's text, pictures) make theirs.
    const auto fetch = [&](const QString& path) {
        QEventLoop loop;
        QTimer::singleShot(3000, &loop, &QEventLoop::quit);
        update::PageRequest request(nam);
        std::optional<update::FetchResult> got;
        QObject::connect(&request, &update::PageRequest::finished, [&](const update::FetchResult& r) {
            got = r;
            loop.quit();
        });
        request.start(server.url(path), 0);
        loop.exec();
        return !got ? QByteArray("waiting") : got->ok() ? got->bytes : QByteArray("failed");
    };
    EXPECT_EQ(fetch("/moved"), QByteArray("target"));
    EXPECT_EQ(fetch("/tofile"), QByteArray("failed"));
}

TEST_F(HttpFetcherTest, RefusesOtherSchemesWithoutARequest)
{
    for (const char* url : {"ftp://127.0.0.1/a", "javascript:alert(1)", "", "mailto:a@b"}) {
        state.bIsGetFail = false;
        EXPECT_TRUE(fetcher.HttpGetBytes(QString::fromLatin1(url)).isEmpty()) << url;
        EXPECT_TRUE(state.bIsGetFail) << url;
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(HttpFetcherTest, ReadsALocalContentsPageFromDiskInsideItsFolderOnly)
{
    dir.write("book/list.htm", "<html>local</html>");
    dir.write("secret.txt", "secret");
    // No local folder set (a web novel): no local file is read, whatever a page or feed names.
    EXPECT_TRUE(fetcher.HttpGetBytes(dir.file("book/list.htm")).isEmpty());
    EXPECT_TRUE(state.bIsGetFail);

    fetcher.setLocalFolder(dir.file("book"));
    state.bIsGetFail = false;
    state.CurCharset = QStringLiteral("big5");
    EXPECT_EQ(fetcher.HttpGetBytes(dir.file("book/list.htm")), QByteArray("<html>local</html>"));
    EXPECT_EQ(state.CurCharset, QString());
    EXPECT_EQ(fetcher.HttpGetBytes(QStringLiteral("file://") + dir.file("book/list.htm")),
              QByteArray("<html>local</html>"));
    EXPECT_FALSE(state.bIsGetFail);
    for (const QString& outside : {dir.file("book/../secret.txt"), dir.file("secret.txt"),
                                   QStringLiteral("file://") + dir.file("secret.txt"), dir.file("book/missing.htm")}) {
        state.bIsGetFail = false;
        EXPECT_TRUE(fetcher.HttpGetBytes(outside).isEmpty()) << outside.toStdString();
        EXPECT_TRUE(state.bIsGetFail);
    }
}

TEST_F(HttpFetcherTest, GzipAndConnectionCloseBodiesArrive)
{
    const QByteArray big(200000, 'x');
    FixtureResponse gz;
    gz.body = big;
    gz.gzip = true;
    server.add("/gz.htm", gz);
    FixtureResponse close;
    close.body = "closed body";
    close.closeConnection = true;
    server.add("/close.htm", close);
    EXPECT_EQ(fetcher.HttpGetBytes(server.url("/gz.htm")), big);
    EXPECT_EQ(fetcher.HttpGetBytes(server.url("/close.htm")), QByteArray("closed body"));
    EXPECT_FALSE(state.bIsGetFail);
}

// The cap is checked while the answer arrives (announced or not), the fetch fails with a message, and an answer
// within its cap arrives whole.
TEST_F(HttpFetcherTest, AnswersOverTheirCapAreCutOffWhileTheyArrive)
{
    constexpr qint64 kCap = 1024 * 1024;
    FixtureResponse announced;
    announced.body = QByteArray(3 * kCap, 'x');
    FixtureResponse streamed = announced;
    streamed.closeConnection = true;
    server.add("/announced.htm", announced);
    server.add("/streamed.htm", streamed);
    dir.write("local/big.htm", announced.body);
    fetcher.setLocalFolder(dir.file("local"));
    for (const QString& url : {server.url("/announced.htm"), server.url("/streamed.htm"), dir.file("local/big.htm")}) {
        state.bIsGetFail = false;
        EXPECT_TRUE(fetcher.HttpGetBytes(url, kCap).isEmpty()) << qPrintable(url);
        EXPECT_TRUE(state.bIsGetFail) << qPrintable(url);
        EXPECT_EQ(state.failReason, HttpFetcher::sizeCapMessage(kCap)) << qPrintable(url);
    }
    state.bIsGetFail = false;
    EXPECT_EQ(fetcher.HttpGetBytes(server.url("/streamed.htm"), 4 * kCap).size(), 3 * kCap);
    EXPECT_FALSE(state.bIsGetFail);
    EXPECT_TRUE(state.failReason.isEmpty());
    EXPECT_EQ(HttpFetcher::sizeCapMessage(SizeCap::Page), QStringLiteral("网页内容超过 64 MB，已停止下载"));
}

TEST_F(HttpFetcherTest, ServerThatNeverAnswersEndsAtTheTimeOut)
{
    FixtureResponse never;
    never.neverAnswer = true;
    server.add("/never", never);
    ctx.settings.NovelConnTimeOut = QStringLiteral("1");
    EXPECT_TRUE(fetcher.HttpGetBytes(server.url("/never")).isEmpty());
    EXPECT_TRUE(state.bIsGetFail);
}

TEST_F(HttpFetcherTest, StopDuringTheWaitEndsItWithinOneTurn)
{
    FixtureResponse slow;
    slow.delayMs = 60000; // never within the test: an answer here means the wait did not end at the stop
    slow.body = "late";
    server.add("/slow", slow);
    int turns = 0;
    const testsupport::ScopedHook stopAtTheSecondTurn(ctx.yieldHook, [&] {
        if (++turns == 2)
            state.bIsStop = true;
    });
    EXPECT_TRUE(fetcher.HttpGetBytes(server.url("/slow")).isEmpty());
    EXPECT_TRUE(state.bIsStop);
    EXPECT_FALSE(state.bIsGetFail);
    EXPECT_EQ(turns, 2);
    // The abandoned request is cancelled: its connection closes.
    QEventLoop settle;
    QTimer limit;
    limit.setSingleShot(true);
    limit.start(20000);
    while (server.openConnections() > 0 && limit.isActive())
        settle.processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(server.openConnections(), 0);

    // requestStop() ends a wait at once, without waiting for the next turn.
    state.bIsStop = false;
    fetcher.setTurnMilliseconds(30000);
    turns = 0;
    const testsupport::ScopedHook counting(ctx.yieldHook, [&] { ++turns; });
    QObject frame; // the timer goes with this test, fired or not
    QTimer::singleShot(50, &frame, [&] { fetcher.requestStop(); });
    EXPECT_TRUE(fetcher.HttpGetBytes(server.url("/slow")).isEmpty());
    EXPECT_EQ(turns, 0) << "the wait ended before its next turn";
    EXPECT_EQ(server.answered("/slow"), 0);
    ctx.yieldHook = nullptr;
}

TEST_F(HttpFetcherTest, RedirectProbeReturnsTheLocationWithoutFollowingIt)
{
    hosts.RedirectPatterns = {server.hostPort() + QStringLiteral("/chapter.php?")};
    hosts.ScriptRedirectPatternIndex = 0;
    server.addRedirect("/chapter.php?id=1", "/real/1.htm");
    server.addBytes("/real/1.htm", "real chapter");
    server.addBytes("/chapter.php?id=2", "<script>location=\"/real/1.htm\"</script>");

    EXPECT_EQ(fetcher.GetJumpUrl(server.url("/chapter.php?id=1")), server.url("/real/1.htm"));
    EXPECT_EQ(server.hits("/real/1.htm"), 0);
    EXPECT_EQ(fetcher.HttpGetBytes(server.url("/chapter.php?id=1")), QByteArray("real chapter"));
    EXPECT_EQ(fetcher.GetRealDownUrl(server.url("/chapter.php?id=2")), server.url("/real/1.htm"));
    EXPECT_EQ(fetcher.GetRealDownUrl(server.url("/other.htm")), server.url("/other.htm"));

    // A redirecting address whose server gives no target fails.
    hosts.ScriptRedirectPatternIndex = 5;
    state.bIsGetFail = false;
    EXPECT_TRUE(fetcher.HttpGetBytes(server.url("/chapter.php?id=2")).isEmpty());
    EXPECT_TRUE(state.bIsGetFail);
}

TEST(CleanDownloadUrl, AmpersandsAndFragments)
{
    EXPECT_EQ(HttpFetcher::CleanDownloadUrl("a.php?x=1&amp;y=2#top"), QStringLiteral("a.php?x=1&y=2"));
    EXPECT_EQ(HttpFetcher::CleanDownloadUrl("a.php?x=1&AMP;y=2"), QStringLiteral("a.php?x=1&y=2"));
    EXPECT_EQ(HttpFetcher::CleanDownloadUrl("#top"), QString());
    EXPECT_EQ(HttpFetcher::CleanDownloadUrl("a.htm"), QStringLiteral("a.htm"));
}

TEST(DecodeHtml, CharsetFromHeaderOrPage)
{
    const QString text = QStringLiteral("<meta charset=\"utf-8\"><p>镕鬥 UTF-8</p>");
    const QByteArray utf8 = text.toUtf8();

    QString cs; // no Content-Type charset: the page names it
    QString out = DecodeHtml(utf8, cs);
    EXPECT_EQ(cs, QStringLiteral("utf-8"));
    EXPECT_EQ(out, QStringLiteral("<meta charset=\"gb2312\"><p>镕鬥 UTF-8</p>"));

    const QString gbkPage = QStringLiteral("<meta content=\"text/html; charset=GBK\" />镕 gbk GBK");
    const QByteArray gbk = core::charset::encode(gbkPage, QStringLiteral("GB18030"), core::charset::Unencodable::Fail);
    cs = QStringLiteral("GBK");
    out = DecodeHtml(gbk, cs);
    EXPECT_EQ(out, QStringLiteral("<meta content=\"text/html; charset=gb2312\" />镕 gbk GBK"));

    const QString big5Page =
        QStringLiteral("<meta http-equiv=Content-Type content=\"text/html; charset=big5\" />中文書");
    const QByteArray big5 = core::charset::encode(big5Page, QStringLiteral("BIG5"), core::charset::Unencodable::Fail);
    cs.clear();
    out = DecodeHtml(big5, cs);
    EXPECT_TRUE(out.contains(QStringLiteral("中文書")));
    EXPECT_TRUE(out.contains(QStringLiteral("charset=gb2312")));

    cs.clear();
    EXPECT_EQ(DecodeHtml(QByteArray(), cs), QString());
    EXPECT_EQ(cs, QStringLiteral("gb2312"));

    // A page whose declaration lies (says UTF-8, is GBK) is read as what it is.
    const QByteArray liar = "<meta charset=utf-8>" + core::charset::toGbk(QStringLiteral("第一章"));
    cs.clear();
    bool ok = false;
    out = DecodeHtml(liar, cs, QStringLiteral("gb2312"), &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(out, QStringLiteral("<meta charset=gb2312>第一章"));
}

} // namespace

namespace {

// Each fetch hands back how it ended as a value, with the user's words for a failure, and leaves the shared flags
// alone; a fetch that timed out has closed its connection by the time it returns.
TEST_F(HttpFetcherTest, FetchReturnsHowTheAnswerEndedAsAValue)
{
    server.addBytes("/ok.htm", "<html>ok</html>", "text/html; charset=GBK");
    server.addStatus("/missing.htm", 404);
    server.addStatus("/broken.htm", 500);
    FixtureResponse never;
    never.neverAnswer = true;
    server.add("/never.htm", never);
    QTcpServer closed; // a port nothing listens on any more
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString refused = QStringLiteral("http://127.0.0.1:%1/x.htm").arg(closed.serverPort());
    closed.close();
    state.CurCharset = QStringLiteral("big5");

    struct Case
    {
        QString url;
        int status;
        bool ok;
        bool timedOut;
        QString text;
    };
    const Case cases[] = {
        {server.url("/ok.htm"), 200, true, false, QString()},
        {server.url("/missing.htm"), 404, false, false, QStringLiteral("网页不存在（HTTP 404）")},
        {server.url("/broken.htm"), 500, false, false, QStringLiteral("网站出错（HTTP 500）")},
        {refused, 0, false, false, QStringLiteral("网站拒绝连接，请查看网络连接")},
        {server.url("/never.htm"), 0, false, true, QStringLiteral("网站没有响应（超时），请查看网络连接")},
        {QStringLiteral("ftp://127.0.0.1/x"), 0, false, false, QStringLiteral("无效的网址：ftp://127.0.0.1/x")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        // A short limit only where the answer never comes: the others come within a long one on a busy machine.
        ctx.settings.NovelConnTimeOut = c.timedOut ? QStringLiteral("0.3") : QStringLiteral("30");
        const FetchResult r = fetcher.fetch(c.url);
        EXPECT_EQ(r.ok(), c.ok);
        EXPECT_EQ(r.httpStatus, c.status);
        EXPECT_EQ(r.timedOut, c.timedOut);
        EXPECT_FALSE(r.stopped);
        EXPECT_EQ(r.ok() ? QString() : HttpFetcher::failureText(r), c.text);
        EXPECT_EQ(r.bytes.isEmpty(), !c.ok);
    }
    EXPECT_EQ(fetcher.fetch(server.url("/ok.htm")).charset, QStringLiteral("GBK"));
    EXPECT_FALSE(state.bIsGetFail);
    EXPECT_EQ(state.CurCharset, QStringLiteral("big5"));
}

// A request that timed out is aborted and freed when the fetch returns: the site sees its connection close then, not
// when the program ends. The time-out counts the whole answer: a body that keeps coming a byte at a time ends too.
TEST_F(HttpFetcherTest, ATimedOutFetchClosesItsConnection)
{
    FixtureResponse never;
    never.neverAnswer = true;
    server.add("/never.htm", never);
    FixtureResponse endless;
    endless.endlessBody = true;
    endless.body = "<html><body><div id=content>";
    server.add("/endless.htm", endless);
    ctx.settings.NovelConnTimeOut = QStringLiteral("0.3");
    for (const char* path : {"/never.htm", "/endless.htm"}) {
        SCOPED_TRACE(path);
        const FetchResult r = fetcher.fetch(server.url(path));
        EXPECT_TRUE(r.timedOut);
        EXPECT_TRUE(r.bytes.isEmpty());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(nam.findChildren<QNetworkReply*>().isEmpty());
        QElapsedTimer clock;
        clock.start();
        while (server.openConnections() > 0 && clock.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(server.openConnections(), 0);
    }
}

} // namespace
