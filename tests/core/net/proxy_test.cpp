// Fetches through the desktop's proxy: the route its settings give each address, and every answer read by the one
// strict reader as it is read without a proxy, plain http asked in absolute form, https through a CONNECT tunnel.
// The sites are named (a loopback address never goes through a proxy): the relay proxy takes the name for
// 127.0.0.1, and so does the lean client's host table where a request goes straight.
#include "core/net/fetchfailure.h"
#include "core/net/httproute.h"
#include "core/net/leanhttpclient.h"
#include "core/net/pagerequest.h"
#include "support/fixtureserver.h"
#include "support/oddanswers.h"
#include "support/relayproxy.h"
#include "support/waitfor.h"

#include <QNetworkAccessManager>
#include <QTcpServer>
#include <gtest/gtest.h>

#include <optional>

using testsupport::FixtureServer;
using testsupport::named;
using update::FetchFailure;
using update::FetchResult;
using update::HttpRoute;
using update::PageRequest;

namespace {

class ProxyTest : public ::testing::Test
{
protected:
    testsupport::ProxyEnvironment env;
    QNetworkAccessManager nam;
    FixtureServer server;
    FixtureServer tls{FixtureServer::Scheme::Https};
    testsupport::RelayProxy relay;

    void SetUp() override
    {
        env.clear();
        update::LeanHttpClient::of(nam).setHostAddresses({{testsupport::kSiteName, QStringLiteral("127.0.0.1")}});
    }
    void throughRelay() { env.set("http_proxy", relay.address().toLatin1()); }

    // A fresh request each time: a request looks its route up once per host.
    FetchResult fetch(const QString& address, int timeoutMs = 30000)
    {
        PageRequest request(nam);
        std::optional<FetchResult> got;
        QObject::connect(&request, &PageRequest::finished, [&](const FetchResult& r) { got = r; });
        request.start(address, timeoutMs);
        EXPECT_TRUE(testsupport::waitFor([&] { return got.has_value(); }, timeoutMs + 5000)) << address.toStdString();
        return got.value_or(FetchResult());
    }
    QStringList relayed(qsizetype from = 0) const
    {
        QStringList out;
        for (qsizetype i = from; i < relay.requests().size(); ++i)
            out << QString::fromLatin1(relay.requests()[i].method + ' ' + relay.requests()[i].target);
        return out;
    }
};

} // namespace

// The route of an address as the desktop's settings give it: http_proxy for http, https_proxy (else http_proxy) for
// https, the upper-case names too, credentials kept; no_proxy in either case; a loopback address never proxied.
TEST_F(ProxyTest, TheRouteIsTheDesktopsProxySettingsAsQtReadsThem)
{
    const QUrl site(QStringLiteral("http://novel.test/b/1.htm"));
    const QUrl secure(QStringLiteral("https://novel.test/b/1.htm"));
    EXPECT_TRUE(HttpRoute::of(site).direct());

    env.set("http_proxy", "http://walker:se%40cret@127.0.0.1:3128");
    const HttpRoute viaHttp = HttpRoute::of(site);
    EXPECT_EQ(viaHttp.via, HttpRoute::Via::HttpProxy);
    EXPECT_EQ(viaHttp.host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(viaHttp.port, 3128);
    EXPECT_EQ(viaHttp.user, QStringLiteral("walker"));
    EXPECT_EQ(viaHttp.password, QStringLiteral("se@cret"));
    EXPECT_EQ(HttpRoute::of(secure), viaHttp);
    EXPECT_EQ(HttpRoute::of(QUrl(QStringLiteral("http://walker:pw@novel.test/1.htm"))), viaHttp);
    for (const char* loop :
         {"http://127.0.0.1:8080/1.htm", "https://localhost/1.htm", "http://[::1]/1.htm", "http://127.1.2.3/1.htm"})
        EXPECT_TRUE(HttpRoute::of(QUrl(QString::fromLatin1(loop))).direct()) << loop;
    env.set("https_proxy", "http://127.0.0.1:3129");
    EXPECT_EQ(HttpRoute::of(secure).port, 3129);
    env.set("no_proxy", "example.org, novel.test");
    EXPECT_TRUE(HttpRoute::of(site).direct());
    EXPECT_TRUE(HttpRoute::of(QUrl(QStringLiteral("https://www.novel.test/1.htm"))).direct());
    EXPECT_FALSE(HttpRoute::of(QUrl(QStringLiteral("http://anovel.test/1.htm"))).direct());

    env.clear();
    env.set("HTTP_PROXY", "127.0.0.1:3130");
    env.set("HTTPS_PROXY", "http://127.0.0.1:3131");
    EXPECT_EQ(HttpRoute::of(site).via, HttpRoute::Via::HttpProxy);
    EXPECT_EQ(HttpRoute::of(site).port, 3130);
    EXPECT_EQ(HttpRoute::of(secure).port, 3131);
    env.set("NO_PROXY", ".test");
    EXPECT_TRUE(HttpRoute::of(site).direct());

    const struct
    {
        const char* list;
        const char* host;
        int port;
        bool exempt;
    } lists[] = {
        {"*", "novel.test", 80, true},
        {"novel.test", "novel.test", 80, true},
        {"novel.test", "www.novel.test", 80, true},
        {"novel.test", "anovel.test", 80, false},
        {".novel.test", "novel.test", 80, true},
        {"*.novel.test", "www.novel.test", 443, true},
        {" other.test , NOVEL.test ", "novel.test", 80, true},
        {"novel.test:8080", "novel.test", 8080, true},
        {"novel.test:8080", "novel.test", 80, false},
        {"192.0.2.7", "192.0.2.7", 80, true},
        {"[2001:db8::1]", "2001:db8::1", 80, true},
        {"", "novel.test", 80, false},
    };
    for (const auto& c : lists)
        EXPECT_EQ(HttpRoute::exempt(QString::fromLatin1(c.list), QString::fromLatin1(c.host), c.port), c.exempt)
            << c.list << " / " << c.host << ":" << c.port;
}

// Every odd answer, and its second asking behind a redirect, reads through the proxy as it reads without one, over
// http (asked of the proxy in absolute form) and https (through its tunnel, the certificate checked against the
// site's name): the same page or the same words, each address asked as often as the table says.
TEST_F(ProxyTest, EveryOddAnswerReadsThroughTheProxyAsWithoutIt)
{
    const QByteArray page = "<html><body>规则文件</body></html>";
    for (const bool proxied : {false, true}) {
        if (proxied)
            throughRelay();
        for (FixtureServer* site : {&server, &tls}) {
            int n = 0;
            for (const testsupport::OddAnswer& odd : testsupport::oddAnswers(page)) {
                SCOPED_TRACE((proxied ? "proxied " : "direct ") + site->root().toStdString() + " " + odd.name);
                const QString path = QStringLiteral("/%1/odd%2.htm").arg(proxied ? "p" : "d").arg(++n);
                testsupport::serveOdd(*site, path, odd);
                const qsizetype before = relay.requests().size();
                const FetchResult r = fetch(named(site->url(path)), 60000);
                EXPECT_EQ(site->hits(path), odd.asked);
                if (odd.reason.isEmpty() || odd.reason == FetchFailure::emptyText()) {
                    EXPECT_TRUE(r.ok()) << r.replyError.toStdString();
                    EXPECT_EQ(r.bytes, odd.reason.isEmpty() ? page : QByteArray());
                } else {
                    EXPECT_FALSE(r.ok());
                    EXPECT_TRUE(r.bytes.isEmpty());
                    EXPECT_EQ(FetchFailure::of(r).text(),
                              testsupport::reasonFor(odd, QStringLiteral("网页"), proxied && site == &server))
                        << r.replyError.toStdString();
                }
                const QStringList asked = relayed(before);
                if (!proxied) {
                    EXPECT_TRUE(asked.isEmpty()) << asked.join('\n').toStdString();
                } else if (site == &server) {
                    // Each hop asked of the proxy by its whole address, and only so.
                    EXPECT_EQ(asked.size(), odd.asked) << asked.join('\n').toStdString();
                    EXPECT_EQ(asked.value(0), "GET " + named(site->url(path)));
                } else {
                    // Through a tunnel, opened anew or kept from the answer before.
                    for (const QString& line : asked)
                        EXPECT_EQ(line, "CONNECT " + testsupport::kSiteName + ":" + QString::number(tls.port()));
                }
            }
        }
    }
    EXPECT_TRUE(relayed().contains("CONNECT " + testsupport::kSiteName + ":" + QString::number(tls.port())));
}

// A proxy that wants a login: without credentials its 407 is said once, in its own words, and nothing is asked
// again; with the credentials http_proxy names, the page comes, over http and https. A proxy that cannot be reached
// is named as such, never as the site.
TEST_F(ProxyTest, AProxyLoginIsAskedOnceAndAnUnreachableProxyIsNamed)
{
    server.addBytes("/a.htm", "<html>plain</html>", "text/html; charset=utf-8");
    tls.addBytes("/a.htm", "<html>secure</html>", "text/html; charset=utf-8");
    relay.requireLogin("walker", "se@cret");
    throughRelay();
    for (FixtureServer* site : {&server, &tls}) {
        SCOPED_TRACE(site->root().toStdString());
        const qsizetype before = relay.requests().size();
        const FetchResult refused = fetch(named(site->url("/a.htm")));
        EXPECT_FALSE(refused.ok());
        EXPECT_TRUE(refused.bytes.isEmpty());
        EXPECT_EQ(FetchFailure::of(refused).text(), QStringLiteral("代理服务器需要登录（HTTP 407）"));
        EXPECT_EQ(relay.requests().size(), before + 1);
        EXPECT_EQ(site->hits("/a.htm"), 0);
    }

    env.set("http_proxy", "http://walker:se%40cret@127.0.0.1:" + QByteArray::number(relay.port()));
    EXPECT_EQ(fetch(named(server.url("/a.htm"))).bytes, "<html>plain</html>");
    EXPECT_EQ(fetch(named(tls.url("/a.htm"))).bytes, "<html>secure</html>");
    EXPECT_TRUE(relayed().endsWith("CONNECT " + testsupport::kSiteName + ":" + QString::number(tls.port())));
    // The proxy's credentials are the proxy's: the site never sees them.
    for (const testsupport::FixtureRequest& r : server.requests())
        EXPECT_FALSE(r.headers.contains("proxy-authorization"));

    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 nobody = closed.serverPort();
    closed.close();
    env.set("http_proxy", "http://127.0.0.1:" + QByteArray::number(nobody));
    for (FixtureServer* site : {&server, &tls}) {
        const FetchResult r = fetch(named(site->url("/a.htm")));
        EXPECT_EQ(FetchFailure::of(r).text(),
                  QStringLiteral("代理服务器拒绝连接，请查看网络连接"));
    }
}

// no_proxy sends a named site straight to it; an address carrying a user name sends its credentials with the one
// request, straight or through the proxy, and a challenge after them is the fetch's failure, asked once.
TEST_F(ProxyTest, NoProxyGoesStraightAndAUserNameGoesTheSameWay)
{
    server.addBytes("/a.htm", "<html>plain</html>", "text/html; charset=utf-8");
    testsupport::FixtureResponse challenge;
    challenge.status = 401;
    challenge.body = "login";
    challenge.headers = {{"WWW-Authenticate", "Basic realm=\"site\""}};
    server.add("/login.htm", challenge);
    throughRelay();
    env.set("no_proxy", testsupport::kSiteName.toLatin1());
    EXPECT_EQ(fetch(named(server.url("/a.htm"))).bytes, "<html>plain</html>");
    EXPECT_TRUE(relay.requests().isEmpty());

    const QByteArray basic = "Basic " + QByteArray("walker:pw").toBase64();
    for (const bool proxied : {false, true}) {
        SCOPED_TRACE(proxied ? "proxied" : "direct");
        env.set("no_proxy", proxied ? QByteArray() : testsupport::kSiteName.toLatin1());
        const QString withUser = named(server.url("/a.htm")).replace("://", "://walker:pw@");
        const FetchResult page = fetch(withUser);
        EXPECT_EQ(page.bytes, "<html>plain</html>");
        ASSERT_FALSE(server.requests().isEmpty());
        EXPECT_EQ(server.requests().last().headers.value("authorization"), basic);
        EXPECT_EQ(server.requests().last().target, "/a.htm");
        if (proxied) { // the proxy is asked for the address without its user name
            ASSERT_FALSE(relay.requests().isEmpty());
            EXPECT_EQ(relayed().last(), "GET " + named(server.url("/a.htm")));
        }

        const int before = server.hits("/login.htm");
        const FetchResult refused = fetch(named(server.url("/login.htm")).replace("://", "://walker:pw@"));
        EXPECT_EQ(FetchFailure::of(refused).text(), QStringLiteral("网页需要登录才能访问（HTTP 401）"));
        EXPECT_EQ(server.hits("/login.htm"), before + 1);
    }
}

// A SOCKS proxy only carries the bytes: the site is asked by its name, and answers as it answers straight.
TEST_F(ProxyTest, ASocksProxyOnlyCarriesTheBytes)
{
    server.addBytes("/a.htm", "<html>plain</html>", "text/html; charset=utf-8");
    tls.addBytes("/a.htm", "<html>secure</html>", "text/html; charset=utf-8");
    env.set("http_proxy", "socks5://127.0.0.1:" + QByteArray::number(relay.port()));
    EXPECT_EQ(HttpRoute::of(QUrl(named(server.url("/a.htm")))).via, HttpRoute::Via::Socks5);
    const FetchResult plain = fetch(named(server.url("/a.htm")));
    EXPECT_EQ(plain.bytes, "<html>plain</html>") << FetchFailure::of(plain).text().toStdString();
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().last().target, "/a.htm");
    const FetchResult secure = fetch(named(tls.url("/a.htm")));
    EXPECT_EQ(secure.bytes, "<html>secure</html>") << FetchFailure::of(secure).text().toStdString();
    const QString name = "SOCKS " + testsupport::kSiteName + ":";
    EXPECT_EQ(relayed(), QStringList({name + QString::number(server.port()), name + QString::number(tls.port())}));
}
