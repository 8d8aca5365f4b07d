// The fetch that answers by a signal: every way a fetch ends reaches the caller once, as a value, and only after
// start() has returned.
#include "core/net/fetchfailure.h"
#include "core/net/pagerequest.h"
#include "support/fixtureserver.h"
#include "support/oddanswers.h"
#include "support/waitfor.h"

#include <QNetworkAccessManager>
#include <gtest/gtest.h>

#include <optional>

using testsupport::FixtureResponse;
using testsupport::FixtureServer;
using update::FetchResult;
using update::PageRequest;

namespace {

class PageRequestTest : public ::testing::Test
{
protected:
    QNetworkAccessManager nam;
    FixtureServer server;
    PageRequest request{nam};
    int answers = 0;
    std::optional<FetchResult> last;

    void SetUp() override
    {
        QObject::connect(&request, &PageRequest::finished, [this](const FetchResult& r) {
            ++answers;
            last = r;
        });
    }
    FetchResult fetch(const QString& address, int timeoutMs = 5000, qint64 cap = update::SizeCap::Page)
    {
        answers = 0;
        last.reset();
        request.start(address, timeoutMs, cap);
        EXPECT_EQ(answers, 0) << "answered from inside start()";
        EXPECT_TRUE(testsupport::waitFor([&] { return answers > 0; }, 30000));
        EXPECT_FALSE(request.isRunning());
        return last.value_or(FetchResult());
    }
};

} // namespace

TEST_F(PageRequestTest, EveryEndIsOneValue)
{
    server.addBytes("/gbk.htm", "<html>ok</html>", "text/html; charset=GBK");
    server.addStatus("/missing.htm", 404);
    server.addRedirect("/moved.htm", "/gbk.htm");
    FixtureResponse big;
    big.body = QByteArray(3 * 1024 * 1024, 'x');
    server.add("/big.htm", big);
    FixtureResponse never;
    never.neverAnswer = true;
    server.add("/never.htm", never);

    FetchResult r = fetch(server.url("/gbk.htm"));
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.bytes, "<html>ok</html>");
    EXPECT_EQ(r.charset, "GBK");
    EXPECT_EQ(r.httpStatus, 200);
    ASSERT_FALSE(server.requests().isEmpty());
    EXPECT_FALSE(server.requests().last().headers.value("user-agent").isEmpty());

    r = fetch(server.url("/moved.htm"));
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.finalUrl, server.url("/gbk.htm"));

    r = fetch(server.url("/missing.htm"));
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.httpStatus, 404);
    EXPECT_TRUE(r.bytes.isEmpty());

    r = fetch(server.url("/big.htm"), 5000, 1024 * 1024);
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.errorText, update::HttpFetcher::sizeCapMessage(1024 * 1024));

    r = fetch(server.url("/never.htm"), 200);
    EXPECT_TRUE(r.timedOut);
    EXPECT_FALSE(r.ok());

    for (const QString& refused :
         {QStringLiteral("ftp://127.0.0.1/x"), QStringLiteral("file:///etc/passwd"), QStringLiteral("http://")}) {
        r = fetch(refused);
        EXPECT_TRUE(r.failed) << qPrintable(refused);
    }
}

TEST_F(PageRequestTest, StopEndsTheFetchAtOnceAndDestroyingDropsIt)
{
    FixtureResponse never;
    never.neverAnswer = true;
    server.add("/never.htm", never);
    request.start(server.url("/never.htm"), 0);
    ASSERT_TRUE(testsupport::waitFor([&] { return server.requests().size() == 1; }, 30000));
    request.stop();
    ASSERT_EQ(answers, 1);
    EXPECT_TRUE(last->stopped);
    request.stop(); // nothing runs: no second answer
    EXPECT_EQ(answers, 1);

    // A request destroyed while it runs closes its connection and says nothing.
    auto dropped = std::make_unique<PageRequest>(nam);
    bool spoke = false;
    QObject::connect(dropped.get(), &PageRequest::finished, [&] { spoke = true; });
    dropped->start(server.url("/never.htm"), 0);
    ASSERT_TRUE(testsupport::waitFor([&] { return server.requests().size() == 2; }, 30000));
    dropped.reset();
    EXPECT_TRUE(testsupport::waitFor([&] { return server.openConnections() == 0; }, 30000));
    EXPECT_FALSE(spoke);

    // One deleted later than its manager (a window's manager gone first): its connections went with the manager,
    // and its own end touches nothing of it. Another manager made in its place works on.
    auto own = std::make_unique<QNetworkAccessManager>();
    auto late = std::make_unique<PageRequest>(*own);
    QObject::connect(late.get(), &PageRequest::finished, [&] { spoke = true; });
    late->start(server.url("/never.htm"), 0);
    ASSERT_TRUE(testsupport::waitFor([&] { return server.requests().size() == 3; }, 30000));
    own.reset();
    auto next = std::make_unique<QNetworkAccessManager>(); // may take the freed place
    late.reset();
    EXPECT_TRUE(testsupport::waitFor([&] { return server.openConnections() == 0; }, 30000));
    EXPECT_FALSE(spoke);
    PageRequest after(*next);
    std::optional<FetchResult> got;
    QObject::connect(&after, &PageRequest::finished, [&](const FetchResult& r) { got = r; });
    FixtureResponse page;
    page.body = "page";
    server.add("/a.htm", page);
    after.start(server.url("/a.htm"), 5000);
    ASSERT_TRUE(testsupport::waitFor([&] { return got.has_value(); }, 30000));
    EXPECT_TRUE(got->ok()) << got->replyError.toStdString();
}

// The fetches that answer by a signal (searches, the rule update, the learner, the chapter search, pictures) read
// every odd answer as an update's slots do, over http and https alike: the same strict reader on every hop, every
// address asked as often as the table says and no more.
TEST_F(PageRequestTest, EveryOddAnswerIsReadAsTheUpdateReadsIt)
{
    const QByteArray page = "<html><body>规则文件</body></html>";
    FixtureServer tls(FixtureServer::Scheme::Https);
    for (FixtureServer* site : {&server, &tls}) {
        int n = 0;
        for (const testsupport::OddAnswer& odd : testsupport::oddAnswers(page)) {
            SCOPED_TRACE(site->root().toStdString() + " " + odd.name);
            const QString path = "/odd" + QString::number(++n) + ".htm";
            testsupport::serveOdd(*site, path, odd);
            const FetchResult r = fetch(site->url(path), 60000);
            EXPECT_EQ(site->hits(path), odd.asked);
            if (odd.reason.isEmpty() || odd.reason == update::FetchFailure::emptyText()) {
                // A page, or nothing at all (what every caller then calls an empty page).
                EXPECT_TRUE(r.ok()) << r.replyError.toStdString();
                EXPECT_EQ(r.bytes, odd.reason.isEmpty() ? page : QByteArray());
            } else {
                EXPECT_FALSE(r.ok());
                EXPECT_TRUE(r.bytes.isEmpty());
                EXPECT_EQ(update::FetchFailure::of(r).text(), odd.reason) << r.replyError.toStdString();
            }
        }
    }
}

// A site whose certificate the system does not trust says so, in its own words and not as a network failure; one
// the system trusts answers its page.
TEST_F(PageRequestTest, AnUntrustedCertificateIsSaidAsSuch)
{
    FixtureServer stranger(FixtureServer::Scheme::HttpsUntrusted);
    stranger.addBytes("/a.htm", "<html>secret</html>");
    const FetchResult refused = fetch(stranger.url("/a.htm"));
    EXPECT_FALSE(refused.ok());
    EXPECT_TRUE(refused.bytes.isEmpty());
    const update::FetchFailure why = update::FetchFailure::of(refused);
    EXPECT_EQ(why.kind, update::FetchFailure::Kind::Untrusted);
    EXPECT_TRUE(why.text().startsWith(QStringLiteral("网站的安全证书不受信任（"))) << why.text().toStdString();
    EXPECT_FALSE(why.text().contains(QStringLiteral("网络"))) << why.text().toStdString();
    EXPECT_EQ(stranger.hits("/a.htm"), 0);

    FixtureServer trusted(FixtureServer::Scheme::Https);
    trusted.addBytes("/a.htm", "<html>open</html>", "text/html; charset=utf-8");
    trusted.addRedirect("/moved.htm", server.url("/plain.htm").toUtf8()); // from https down to http, as sites do
    server.addBytes("/plain.htm", "<html>plain</html>");
    const FetchResult page = fetch(trusted.url("/a.htm"));
    EXPECT_TRUE(page.ok()) << page.replyError.toStdString();
    EXPECT_EQ(page.bytes, "<html>open</html>");
    EXPECT_EQ(page.charset, "utf-8");
    const FetchResult moved = fetch(trusted.url("/moved.htm"));
    EXPECT_EQ(moved.bytes, "<html>plain</html>");
    EXPECT_EQ(moved.finalUrl, server.url("/plain.htm"));
}
