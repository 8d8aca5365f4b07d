#include "core/net/httpfetcher.h"
#include "core/net/leanhttpclient.h"
#include "core/programcontext.h"
#include "download/fetchlanes.h"
#include "support/fixtureserver.h"
#include "support/oddanswers.h"
#include "support/relayproxy.h"
#include "support/tempdatadir.h"
#include "support/waitfor.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using download::FetchLanes;
using testsupport::FixtureResponse;
using testsupport::FixtureServer;
using update::FetchResult;
using update::HttpFetcher;
using update::LeanHttpClient;

namespace {

// Runs the event loop until `done` holds or `ms` passed; true when it holds.
template <typename F> bool spin(F done, int ms)
{
    return testsupport::waitFor(done, ms);
}

// Qt's own client, the reference the lean client answers like: the request a fetch sends (Referer, User-Agent, web
// redirects followed, at most ten), its answer read as a FetchResult.
FetchResult fullFetch(QNetworkAccessManager& nam, const QUrl& url, const QString& referer, int timeoutMs)
{
    QNetworkRequest request(url);
    if (!referer.isEmpty())
        request.setRawHeader("Referer", referer.toUtf8());
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(HttpFetcher::userAgent()));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(10);
    QNetworkReply* reply = nam.get(request);
    FetchResult r;
    if (!spin([&] { return reply->isFinished(); }, timeoutMs)) {
        r.timedOut = true;
    } else {
        r.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        r.contentType = QString::fromLatin1(reply->rawHeader("Content-Type"));
        r.charset = HttpFetcher::charsetOfContentType(r.contentType);
        r.finalUrl = reply->url().toString();
        if (reply->error() != QNetworkReply::NoError) {
            r.failed = true;
            r.replyError = reply->errorString();
            r.networkError = int(reply->error());
        } else if (r.httpStatus < 200 || r.httpStatus >= 300) {
            r.failed = true;
            r.replyError = QStringLiteral("HTTP %1 %2").arg(r.httpStatus).arg(QString::fromLatin1(
                reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray()));
        } else {
            r.bytes = reply->readAll();
        }
    }
    if (reply->isRunning())
        reply->abort();
    reply->deleteLater();
    return r;
}

// The lean client's answer, its redirects followed on the lean client too, as the lanes do.
FetchResult leanFetch(LeanHttpClient& lean, QNetworkAccessManager&, const QUrl& url, const QString& referer,
                      int timeoutMs)
{
    QUrl at = url;
    for (int hop = 0; hop <= 10; ++hop) {
        std::optional<LeanHttpClient::Answer> answer;
        const quint64 id = lean.get(at, referer, update::SizeCap::Page, [&](LeanHttpClient::Answer a) { answer = a; });
        if (!spin([&] { return answer.has_value(); }, timeoutMs)) {
            lean.abort(id);
            FetchResult r;
            r.timedOut = true;
            return r;
        }
        if (!answer->redirectTo.isValid())
            return answer->result;
        at = answer->redirectTo;
    }
    FetchResult loop;
    loop.failed = true;
    return loop;
}

QString describe(const FetchResult& r)
{
    return QStringLiteral("status %1 failed %2 timedOut %3 stopped %4 bytes %5 type '%6' charset '%7' error '%8' "
                          "replyError '%9' url %10")
        .arg(r.httpStatus)
        .arg(r.failed)
        .arg(r.timedOut)
        .arg(r.stopped)
        .arg(r.bytes.size())
        .arg(r.contentType, r.charset, r.errorText, r.replyError, r.finalUrl);
}

// Each request as the server saw it: target and headers (names in lower case). The encodings offered are left out:
// the lean client offers only those it decodes, all of them among the full client's.
QStringList seen(const QList<testsupport::FixtureRequest>& requests, qsizetype from, QStringList* encodings)
{
    QStringList out;
    for (qsizetype i = from; i < requests.size(); ++i) {
        QString line = QString::fromLatin1(requests[i].method + ' ' + requests[i].target);
        for (auto it = requests[i].headers.cbegin(); it != requests[i].headers.cend(); ++it) {
            if (it.key() == "accept-encoding")
                *encodings = QString::fromLatin1(it.value()).split(QStringLiteral(", "));
            else
                line += QLatin1Char('|') + QString::fromLatin1(it.key() + ": " + it.value());
        }
        out.append(line);
    }
    return out;
}

QStringList cookieList(QNetworkCookieJar* jar, const QUrl& url)
{
    QStringList out;
    for (const QNetworkCookie& c : jar->cookiesForUrl(url))
        out.append(QString::fromLatin1(c.toRawForm()));
    out.sort();
    return out;
}

class FetchLanesTest : public ::testing::Test
{
protected:
    FixtureServer server;

    void TearDown() override
    {
        // Replies let go are freed while their managers still run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        spin([] { return false; }, 30);
    }
};

} // namespace

// The lean client and the full client give the same result for the same answer, send the same request headers
// (cookies included) and put the same cookies in their jar.
TEST_F(FetchLanesTest, LeanAndFullClientsAgreeOnEveryKindOfAnswer)
{
    const QByteArray page = "<html><body>第一章 正文</body></html>";
    server.addBytes("/plain.htm", page, "text/html; charset=GBK");
    FixtureResponse chunked;
    chunked.raw = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nTransfer-Encoding: chunked\r\n\r\n"
                  "6\r\n<html>\r\n7;ext=1\r\n</html>\r\n0\r\n\r\n";
    server.add("/chunked.htm", chunked);
    FixtureResponse gzip;
    gzip.body = page;
    gzip.gzip = true;
    server.add("/gzip.htm", gzip);
    FixtureResponse deflate;
    const QByteArray zlib = qCompress(page).mid(4);
    deflate.raw = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Encoding: deflate\r\nContent-Length: " +
                  QByteArray::number(zlib.size()) + "\r\n\r\n" + zlib;
    server.add("/deflate.htm", deflate);
    FixtureResponse old;
    old.raw = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n" + page;
    old.closeConnection = true;
    server.add("/old.htm", old);
    server.addStatus("/missing.htm", 404);
    server.addStatus("/error.htm", 500);
    server.addRedirect("/moved.htm", "/plain.htm", 301);
    server.addRedirect("/far.htm", server.url("/missing.htm").toUtf8(), 302);
    FixtureResponse cookies;
    cookies.body = page;
    cookies.headers = {{"Set-Cookie", "session=abc; Path=/"}, {"Set-Cookie", "lang=zh; Path=/book"}};
    server.add("/book/cookies.htm", cookies);
    FixtureResponse cut;
    cut.raw = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 100\r\n\r\n<html>cut";
    cut.closeConnection = true;
    server.add("/cut.htm", cut);
    FixtureResponse slow;
    slow.body = page;
    slow.delayMs = 3000;
    server.add("/slow.htm", slow);
    FixtureResponse empty;
    empty.body = "";
    server.add("/empty.htm", empty);

    QNetworkAccessManager fullNam;
    QNetworkAccessManager leanNam; // the lean side's hand-overs
    LeanHttpClient lean;
    lean.setCookieJar(leanNam.cookieJar());
    // Both jars start with a cookie, so every request carries one.
    QNetworkCookie seed("seen", "1");
    seed.setDomain(QStringLiteral("127.0.0.1"));
    seed.setPath(QStringLiteral("/"));
    fullNam.cookieJar()->insertCookie(seed);
    leanNam.cookieJar()->insertCookie(seed);

    for (const char* path : {"/plain.htm", "/chunked.htm", "/gzip.htm", "/deflate.htm", "/old.htm", "/missing.htm",
                             "/error.htm", "/moved.htm", "/far.htm", "/book/cookies.htm", "/cut.htm", "/slow.htm",
                             "/empty.htm", "/none.htm?q=%E4%B8%AD&p=1"}) {
        const QString address = server.url(QString::fromLatin1(path));
        const QUrl url(address);
        const int timeoutMs = QByteArray(path) == "/slow.htm" ? 400 : 5000;
        qsizetype from = server.requests().size();
        const FetchResult full = fullFetch(fullNam, url, address, timeoutMs);
        QStringList fullEncodings;
        QStringList mineEncodings;
        QStringList fullSeen = seen(server.requests(), from, &fullEncodings);
        from = server.requests().size();
        const FetchResult mine = leanFetch(lean, leanNam, url, address, timeoutMs);
        QStringList mineSeen = seen(server.requests(), from, &mineEncodings);
        // A request whose reused connection breaks before its answer is sent once more on a new one (on a loaded
        // machine a kept-alive connection can break so; both clients do it), and the server then saw it twice in a
        // row.
        fullSeen.erase(std::unique(fullSeen.begin(), fullSeen.end()), fullSeen.end());
        mineSeen.erase(std::unique(mineSeen.begin(), mineSeen.end()), mineSeen.end());

        SCOPED_TRACE(path);
        EXPECT_EQ(describe(mine).toStdString(), describe(full).toStdString());
        EXPECT_EQ(mine.bytes, full.bytes);
        EXPECT_EQ(mine.ok(), full.ok());
        EXPECT_EQ(mineSeen.join(QLatin1Char('\n')).toStdString(), fullSeen.join(QLatin1Char('\n')).toStdString());
        EXPECT_EQ(cookieList(leanNam.cookieJar(), url), cookieList(fullNam.cookieJar(), url));
        EXPECT_TRUE(mineEncodings.contains(QStringLiteral("gzip")));
        for (const QString& e : mineEncodings)
            EXPECT_TRUE(fullEncodings.contains(e)) << e.toStdString();
    }
}

// Requests to one host go over one kept-alive connection; one the server closed while idle, or closes on the next
// request before answering, is opened again once.
TEST_F(FetchLanesTest, LeanClientKeepsConnectionsAliveAndReconnectsOnce)
{
    for (int i = 0; i < 5; ++i)
        server.addBytes(QStringLiteral("/c%1.htm").arg(i), "chapter " + QByteArray::number(i));
    FixtureResponse last;
    last.raw = "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nlast";
    last.closeConnection = true; // and then closed while idle
    server.add("/last.htm", last);
    FixtureResponse drop;
    drop.dropConnection = true;
    server.add("/drop.htm", drop);

    LeanHttpClient lean;
    QNetworkAccessManager nam;
    auto fetch = [&](const QString& path) {
        return leanFetch(lean, nam, QUrl(server.url(path)), server.url(path), 5000);
    };
    for (int i = 0; i < 5; ++i) {
        const FetchResult r = fetch(QStringLiteral("/c%1.htm").arg(i));
        EXPECT_TRUE(r.ok()) << describe(r).toStdString();
        EXPECT_EQ(r.bytes, "chapter " + QByteArray::number(i));
        EXPECT_EQ(lean.connectionCount(), 1);
        EXPECT_EQ(server.openConnections(), 1);
    }
    EXPECT_TRUE(fetch(QStringLiteral("/last.htm")).ok());
    const FetchResult after = fetch(QStringLiteral("/c0.htm"));
    EXPECT_TRUE(after.ok()) << describe(after).toStdString();
    EXPECT_EQ(server.hits(QStringLiteral("/c0.htm")), 2);

    // Asked on a kept-alive connection, closed unanswered: once more on a new one, then it fails.
    const FetchResult dropped = fetch(QStringLiteral("/drop.htm"));
    EXPECT_TRUE(dropped.failed);
    EXPECT_EQ(server.hits(QStringLiteral("/drop.htm")), 2);
    // A refused connection fails in the full client's words.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString nowhere = QStringLiteral("http://127.0.0.1:%1/x.htm").arg(closed.serverPort());
    closed.close();
    const FetchResult refused = leanFetch(lean, nam, QUrl(nowhere), nowhere, 5000);
    EXPECT_EQ(describe(refused).toStdString(), describe(fullFetch(nam, QUrl(nowhere), nowhere, 5000)).toStdString());
}

TEST_F(FetchLanesTest, LanesAnswerEveryAddressInTheirOwnWay)
{
    for (int i = 0; i < 20; ++i)
        server.addBytes(QStringLiteral("/%1.htm").arg(i), "chapter " + QByteArray::number(i), "text/html; charset=gbk");
    server.addRedirect("/moved.htm", "/3.htm");
    FixtureResponse slow;
    slow.neverAnswer = true;
    server.add("/slow.htm", slow);
    server.addStatus("/gone.htm", 404);

    FetchLanes::Run run;
    for (int i = 0; i < 20; ++i)
        run.addresses.append(server.url(QStringLiteral("/%1.htm").arg(i)));
    run.addresses.append(QString()); // nothing to fetch
    run.addresses.append(QLatin1Char(' ') + server.url(QStringLiteral("/moved.htm")) + QLatin1Char(' '));
    run.addresses.append(server.url(QStringLiteral("/slow.htm")));
    run.addresses.append(server.url(QStringLiteral("/gone.htm")));
    run.slotCount = 3;
    run.timeoutMs = 300;
    QList<FetchLanes::Answer> answers;
    run.answered = [&](const FetchLanes::Answer& a) { answers.append(a); };
    QObject receiver;
    FetchLanes lanes;
    lanes.start(run, &receiver);
    ASSERT_TRUE(spin([&] { return answers.size() == 23; }, 10000)) << answers.size();
    lanes.stop();
    std::sort(answers.begin(), answers.end(), [](const auto& a, const auto& b) { return a.entry < b.entry; });
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(answers[i].entry, i);
        EXPECT_EQ(answers[i].result.bytes, "chapter " + QByteArray::number(i));
        EXPECT_EQ(answers[i].result.charset, QStringLiteral("gbk"));
    }
    EXPECT_EQ(answers[20].entry, 21);
    EXPECT_EQ(answers[20].result.bytes, QByteArray("chapter 3"));
    EXPECT_EQ(answers[20].result.finalUrl, server.url(QStringLiteral("/3.htm")));
    EXPECT_TRUE(answers[21].result.timedOut);
    EXPECT_EQ(answers[22].result.httpStatus, 404);
    EXPECT_TRUE(answers[22].result.failed);
}

TEST_F(FetchLanesTest, StopClosesWhatIsInFlightAtOnce)
{
    FixtureResponse never;
    never.neverAnswer = true;
    server.add("/never.htm", never);
    FetchLanes::Run run;
    run.addresses = {server.url(QStringLiteral("/never.htm")), server.url(QStringLiteral("/never.htm"))};
    run.slotCount = 2;
    int answered = 0;
    run.answered = [&](const FetchLanes::Answer&) { ++answered; };
    QObject receiver;
    FetchLanes lanes;
    lanes.start(run, &receiver);
    ASSERT_TRUE(spin([&] { return server.requests().size() == 2; }, 5000));
    lanes.stop();
    EXPECT_TRUE(spin([&] { return server.openConnections() == 0; }, 2000));
    EXPECT_EQ(answered, 0);
}

// The redirect probe of a redirecting site's address asks through the program's one reader, straight or through the
// desktop's proxy, under the fetch's time-out: whatever keeps it from its target is said in the words of any fetch,
// the same on one slot and on several, and never as an address the program made up (the contents page's
// cache-busting parameter); a redirect whose own answer is malformed is not followed.
TEST_F(FetchLanesTest, TheRedirectProbeSaysWhyItFailedOnOneSlotAndOnSeveral)
{
    testsupport::ProxyEnvironment env;
    env.clear();
    testsupport::RelayProxy relay;
    testsupport::RelayProxy guarded; // wants a login
    guarded.requireLogin("walker", "pw");
    testsupport::TempDataDir dir;
    core::ProgramContext ctx(dir.path());
    update::FetchState state;
    QNetworkAccessManager nam;
    update::SiteHosts hosts;
    hosts.RedirectPatterns = {QStringLiteral("/files/article/")};
    update::HttpFetcher fetcher(ctx, state, nam, hosts);
    LeanHttpClient::of(nam).setHostAddresses({{testsupport::kSiteName, QStringLiteral("127.0.0.1")}});
    server.addBytes("/real/1.htm", "<html>real chapter</html>", "text/html; charset=utf-8");
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QByteArray nobody = "http://127.0.0.1:" + QByteArray::number(closed.serverPort());
    closed.close();
    enum class Via { Straight, Relay, Guarded, Nobody };
    const auto raw = [](const QByteArray& bytes) {
        FixtureResponse r;
        r.raw = bytes;
        r.closeConnection = true;
        return r;
    };
    FixtureResponse silent;
    silent.neverAnswer = true;

    struct Row
    {
        const char* name;
        FixtureResponse probe;
        Via via;
        QString said; // empty: the real chapter comes
    };
    const Row rows[] = {
        {"a proxy that wants a login", raw("HTTP/1.1 302 Found\r\nLocation: /real/1.htm\r\nContent-Length: 0\r\n\r\n"),
         Via::Guarded, QStringLiteral("代理服务器需要登录（HTTP 407）")},
        {"a proxy that cannot be reached", raw("HTTP/1.1 302 Found\r\nLocation: /real/1.htm\r\nContent-Length: 0\r\n\r\n"),
         Via::Nobody, QStringLiteral("代理服务器拒绝连接，请查看网络连接")},
        {"a garbage status line", raw("HELLO THERE\r\n\r\n"), Via::Straight,
         QStringLiteral("网站的回答格式错误（回答的开头不是状态行）")},
        {"a site that never answers", silent, Via::Straight, QStringLiteral("网站没有响应（超时），请查看网络连接")},
        {"a 302 with conflicting lengths",
         raw("HTTP/1.1 302 Found\r\nLocation: /real/1.htm\r\nContent-Length: 0\r\nContent-Length: 7\r\n\r\n"), Via::Straight,
         QStringLiteral("网站的回答格式错误（给出了互相矛盾的内容长度）")},
        {"a 302 chunked twice",
         raw("HTTP/1.1 302 Found\r\nLocation: /real/1.htm\r\nTransfer-Encoding: chunked, chunked\r\n\r\n0\r\n\r\n"),
         Via::Straight, QStringLiteral("网站的回答格式错误（不支持的传输编码）")},
        {"a 200 that names no target", raw(testsupport::answerOf("HTTP/1.1 200 OK", "", "<html></html>")),
         Via::Straight, update::HttpFetcher::noJumpTargetText()},
        {"a 302 to the chapter", raw("HTTP/1.1 302 Found\r\nLocation: /real/1.htm\r\nContent-Length: 0\r\n\r\n"),
         Via::Straight, QString()},
        {"the same through the proxy", raw("HTTP/1.1 302 Found\r\nLocation: /real/1.htm\r\nContent-Length: 0\r\n\r\n"),
         Via::Relay, QString()},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = QStringLiteral("/files/article/%1/index.html").arg(++n);
        server.add(path, row.probe);
        env.set("http_proxy", row.via == Via::Relay     ? relay.address().toLatin1()
                              : row.via == Via::Guarded ? guarded.address().toLatin1()
                              : row.via == Via::Nobody  ? nobody
                                                        : QByteArray());
        // Through a proxy the site is asked by its name: a loopback address never goes through one.
        const QString address = testsupport::named(server.url(path)) + QStringLiteral("?tempafd=11");
        const bool silence = row.probe.neverAnswer;
        ctx.settings.NovelConnTimeOut = silence ? QStringLiteral("0.5") : QStringLiteral("30");
        const int realBefore = server.hits("/real/1.htm");

        const FetchResult one = fetcher.fetch(address);
        FetchLanes::Run run;
        run.addresses = {address};
        run.timeoutMs = silence ? 500 : 30000;
        run.jump = fetcher.jumpRules();
        run.hostAddresses = LeanHttpClient::of(nam).hostAddresses();
        std::optional<FetchLanes::Answer> several;
        run.answered = [&several](const FetchLanes::Answer& a) { several = a; };
        QObject receiver;
        FetchLanes lanes;
        lanes.start(run, &receiver);
        ASSERT_TRUE(spin([&] { return several.has_value(); }, 60000));
        lanes.stop();

        for (const FetchResult& r : {one, several->result}) {
            if (row.said.isEmpty()) {
                EXPECT_TRUE(r.ok()) << describe(r).toStdString();
                EXPECT_EQ(r.bytes, QByteArray("<html>real chapter</html>"));
                continue;
            }
            EXPECT_FALSE(r.ok());
            const QString said = HttpFetcher::failureText(r);
            EXPECT_EQ(said.toStdString(), row.said.toStdString());
            EXPECT_FALSE(said.contains(QStringLiteral("tempafd")));
        }
        // The probe was asked once on each path, the target only when it is the page.
        EXPECT_EQ(server.hits("/real/1.htm") - realBefore, row.said.isEmpty() ? 2 : 0);
        const bool reached = row.via == Via::Straight || row.via == Via::Relay;
        EXPECT_EQ(server.hits(path), reached ? 2 : 0);
    }
}
