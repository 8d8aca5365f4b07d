// The plain-http client against a raw server on 127.0.0.1 whose answers the test writes byte for byte, split where
// the split matters: stray bytes after an answer must never be read as the next chapter's page.
#include "core/net/leanhttpclient.h"
#include "support/fixtureserver.h"
#include "support/waitfor.h"

#include <QEventLoop>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

using update::FetchResult;
using update::LeanHttpClient;

namespace {

// Answers each request with the bytes registered for its path, written as given. What a connection still owes
// (`owe`) is written in front of the next answer on that connection, as a server out of step with its client would.
class RawServer
{
public:
    RawServer()
    {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                sockets_.push_back(s);
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { read(s); });
            }
        });
    }
    QUrl url(const char* path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(QLatin1String(path)));
    }
    // The first block is written at once; `later` in the next turn of the event loop.
    void add(const QByteArray& path, const QByteArray& first, const QByteArray& later = QByteArray(),
             const QByteArray& owe = QByteArray())
    {
        answers_[path] = {first, later, owe};
    }
    // Writes bytes now on the connection that carried the last request.
    void writeNow(const QByteArray& bytes)
    {
        last_->write(bytes);
        last_->flush();
    }
    int connections() const { return int(sockets_.size()); }
    // Answers written whole, their later block included.
    int answered() const { return answered_; }
    // Ends every connection once what was written to it has gone.
    void closeAll()
    {
        for (QTcpSocket* s : sockets_)
            s->disconnectFromHost();
    }

private:
    struct Answer
    {
        QByteArray first, later, owe;
    };
    void read(QTcpSocket* s)
    {
        QByteArray& in = input_[s];
        in += s->readAll();
        for (qsizetype end; (end = in.indexOf("\r\n\r\n")) >= 0; in.remove(0, end + 4)) {
            const QByteArray path = in.left(in.indexOf("\r\n")).split(' ').value(1);
            const Answer a = answers_[path];
            last_ = s;
            s->write(owed_[s] + a.first);
            s->flush();
            owed_[s] = a.owe;
            if (a.later.isEmpty()) {
                ++answered_;
            } else {
                QPointer<QTcpSocket> alive(s);
                QTimer::singleShot(0, s, [this, alive, later = a.later] {
                    if (alive) {
                        alive->write(later);
                        alive->flush();
                        ++answered_;
                    }
                });
            }
        }
    }

    QTcpServer server_;
    std::vector<QTcpSocket*> sockets_;
    std::map<QTcpSocket*, QByteArray> input_;
    std::map<QTcpSocket*, QByteArray> owed_;
    std::map<QByteArray, Answer> answers_;
    QTcpSocket* last_ = nullptr;
    int answered_ = 0;
};

FetchResult fetch(LeanHttpClient& lean, const QUrl& url)
{
    std::optional<FetchResult> result;
    const quint64 id = lean.get(url, url.toString(), 1 << 20, [&](LeanHttpClient::Answer a) { result = a.result; });
    if (!testsupport::waitFor([&] { return result.has_value(); }, 30000)) {
        lean.abort(id);
        FetchResult r;
        r.timedOut = true;
        return r;
    }
    return *result;
}

const QByteArray kNext = "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nchapter b";
const QByteArray kSmuggled = "HTTP/1.1 200 OK\r\nContent-Length: 8\r\n\r\nsmuggled";

} // namespace

// A 204 whose server sends a body anyway, split at every offset; the rest of it arrives in the next turn, or only
// once the next request has come on that connection. The next chapter always gets its own page.
TEST(LeanHttpClient, StrayBytesAfterANoContentAnswerNeverFailTheNextChapter)
{
    const QByteArray head = "HTTP/1.1 204 No Content\r\nContent-Length: 23\r\n\r\n";
    const QByteArray answer = head + "stray bytes, not a page";
    for (qsizetype at = 1; at <= answer.size(); ++at) {
        SCOPED_TRACE(at);
        RawServer server;
        if (at < head.size())
            server.add("/a.htm", answer.left(at), answer.mid(at));
        else
            server.add("/a.htm", answer.left(at), QByteArray(), answer.mid(at));
        server.add("/b.htm", kNext);
        LeanHttpClient lean;
        const FetchResult a = fetch(lean, server.url("/a.htm"));
        EXPECT_EQ(a.httpStatus, 204);
        EXPECT_TRUE(a.bytes.isEmpty());
        const FetchResult b = fetch(lean, server.url("/b.htm"));
        ASSERT_TRUE(b.ok()) << b.replyError.toStdString();
        EXPECT_EQ(b.bytes, QByteArray("chapter b"));
    }
}

// Bytes beyond Content-Length (here a whole second answer) that arrive with the answer, or after it and before the
// next request is asked: the connection is not asked again, so they never become the next chapter's page.
TEST(LeanHttpClient, BytesBeyondTheLengthMakeTheConnectionUnusable)
{
    const QByteArray first = "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nchapter a";
    const QByteArray answer = first + kSmuggled;
    for (qsizetype at = first.size() - 3; at <= answer.size(); ++at) {
        SCOPED_TRACE(at);
        RawServer server;
        const bool late = at >= first.size();
        if (late)
            server.add("/a.htm", answer.left(at));
        else
            server.add("/a.htm", answer.left(at), answer.mid(at));
        server.add("/b.htm", kNext);
        LeanHttpClient lean;
        const FetchResult a = fetch(lean, server.url("/a.htm"));
        ASSERT_TRUE(a.ok());
        EXPECT_EQ(a.bytes, QByteArray("chapter a"));
        if (late && at < answer.size())
            server.writeNow(answer.mid(at)); // arrived before the next chapter is asked
        const FetchResult b = fetch(lean, server.url("/b.htm"));
        ASSERT_TRUE(b.ok()) << b.replyError.toStdString();
        EXPECT_EQ(b.bytes, QByteArray("chapter b"));
    }
}

// An interim answer before the real one: what follows its head is the answer, whatever length it claims (as curl
// reads it). One that claims a length is out of step, and what its server wrote behind the answer (here arriving
// with it, or only once the next request has come on that connection, the worst time) is never taken for the next
// request's answer: the connection is not asked again. One that claims nothing (a 103) keeps its connection.
TEST(LeanHttpClient, AnInterimAnswerClaimingALengthLeavesItsConnectionUnused)
{
    const QByteArray first = "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nchapter a";
    const QByteArray stale = "HTTP/1.1 200 OK\r\nContent-Length: 14\r\n\r\nSTALE chapter.";
    const QByteArray claiming =
        "HTTP/1.1 100 Continue\r\nContent-Length: " + QByteArray::number(first.size()) + "\r\n\r\n";
    struct Case
    {
        const char* name;
        QByteArray answer, owed;
        int connections;
    };
    const QList<Case> cases{
        {"length, the rest with it", claiming + first + stale, {}, 2},
        {"length, the rest later", claiming + first, stale, 2},
        {"chunked, the rest later", "HTTP/1.1 100 Continue\r\nTransfer-Encoding: chunked\r\n\r\n" + first, stale, 2},
        {"a 103 claiming nothing", "HTTP/1.1 103 Early Hints\r\nLink: </a.css>; rel=preload\r\n\r\n" + first, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawServer server;
        server.add("/a.htm", c.answer, QByteArray(), c.owed);
        server.add("/b.htm", kNext);
        LeanHttpClient lean;
        const FetchResult a = fetch(lean, server.url("/a.htm"));
        ASSERT_TRUE(a.ok()) << a.replyError.toStdString();
        EXPECT_EQ(a.bytes, QByteArray("chapter a"));
        const FetchResult b = fetch(lean, server.url("/b.htm"));
        ASSERT_TRUE(b.ok()) << b.replyError.toStdString();
        EXPECT_EQ(b.bytes, QByteArray("chapter b"));
        EXPECT_EQ(server.connections(), c.connections);
    }
}

// A malformed answer fails with a reason that tells it from a site that cannot be reached, and its connection
// goes; the next chapter comes on a new one.
TEST(LeanHttpClient, AMalformedAnswerFailsWithItsReason)
{
    RawServer server;
    server.add("/a.htm", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 9\r\n\r\nhello");
    server.add("/c.htm", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip, gzip\r\nContent-Length: 4\r\n\r\nabcd");
    server.add("/b.htm", kNext);
    LeanHttpClient lean;
    const FetchResult a = fetch(lean, server.url("/a.htm"));
    EXPECT_TRUE(a.failed);
    EXPECT_TRUE(a.bytes.isEmpty());
    EXPECT_TRUE(LeanHttpClient::isMalformed(a));
    EXPECT_EQ(a.replyError, QStringLiteral("Malformed answer: conflicting Content-Length"));
    const FetchResult c = fetch(lean, server.url("/c.htm"));
    EXPECT_TRUE(c.failed);
    EXPECT_EQ(c.replyError, QStringLiteral("Malformed answer: stacked Content-Encoding"));
    const FetchResult b = fetch(lean, server.url("/b.htm"));
    EXPECT_EQ(b.bytes, QByteArray("chapter b"));
    EXPECT_EQ(server.connections(), 3);

    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QUrl nowhere(QStringLiteral("http://127.0.0.1:%1/x.htm").arg(closed.serverPort()));
    closed.close();
    const FetchResult refused = fetch(lean, nowhere);
    EXPECT_TRUE(refused.failed);
    EXPECT_FALSE(LeanHttpClient::isMalformed(refused));
}

// A client that ends while its request waits for the connection to open (a window closed as it asks a page), and a
// new one made in the same place at once: the turn that would have opened the old connection finds its client gone
// and leaves the new one's connection alone.
TEST(LeanHttpClient, AClientEndedBeforeItsConnectionOpensLeavesNothingBehind)
{
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&,
                                                                const QString& text) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            warnings << text;
    });
    RawServer server;
    server.add("/a.htm", kNext);
    bool answered = false;
    std::optional<LeanHttpClient> lean;
    lean.emplace();
    lean->get(server.url("/a.htm"), QString(), 1 << 20, [&](LeanHttpClient::Answer) { answered = true; });
    lean.reset();
    lean.emplace();
    const FetchResult again = fetch(*lean, server.url("/a.htm"));
    qInstallMessageHandler(previous);
    EXPECT_FALSE(answered);
    EXPECT_EQ(again.bytes, QByteArray("chapter b"));
    EXPECT_EQ(server.connections(), 1);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

// A long page arrives in many reads of the socket: every byte in its place, framed by its length, by chunks or by
// the end of the connection.
TEST(LeanHttpClient, ALongPageArrivesWholeHoweverItIsFramed)
{
    QByteArray page;
    for (int i = 0; page.size() < 3 * 1024 * 1024; ++i)
        page += "<dd><a href=\"" + QByteArray::number(1000000 + i) + ".html\">chapter " + QByteArray::number(i) +
                "</a></dd>\n";
    QByteArray chunked;
    for (qsizetype at = 0; at < page.size(); at += 100000) {
        const QByteArray part = page.mid(at, 100000);
        chunked += QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n";
    }
    chunked += "0\r\n\r\n";
    const QList<std::pair<const char*, QByteArray>> forms{
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(page.size()) + "\r\n\r\n" + page},
        {"chunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked},
        {"close", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + page},
    };
    for (const auto& [name, answer] : forms) {
        SCOPED_TRACE(name);
        RawServer server;
        // Half at once, half in the next turn of the server.
        server.add("/list.htm", answer.left(answer.size() / 2), answer.mid(answer.size() / 2));
        LeanHttpClient lean;
        std::optional<FetchResult> result;
        lean.get(server.url("/list.htm"), QString(), 64 << 20, [&](LeanHttpClient::Answer a) { result = a.result; });
        if (QByteArrayView(name) == "close") {
            // The server ends the connection once it has written the answer.
            ASSERT_TRUE(testsupport::waitFor([&] { return server.answered() > 0; }, 30000));
            server.closeAll();
        }
        ASSERT_TRUE(testsupport::waitFor([&] { return result.has_value(); }, 30000));
        ASSERT_TRUE(result->ok()) << result->replyError.toStdString();
        EXPECT_EQ(result->bytes.size(), page.size());
        EXPECT_TRUE(result->bytes == page);
    }
}

// A site closes a kept-alive connection once it has waited idle, while the answer that came on it is still being
// handled in a nested loop (a modal dialog opened over a fetch, as the search opens its chooser): the connection is
// dropped quietly, nothing freed is touched when the handler returns, and the next request gets its own answer on a
// new connection; over http and https.
TEST(LeanHttpClient, ASiteClosingAnIdleConnectionWhileItsAnswerIsStillHandledIsDroppedQuietly)
{
    using Scheme = testsupport::FixtureServer::Scheme;
    for (const Scheme scheme : {Scheme::Http, Scheme::Https}) {
        SCOPED_TRACE(int(scheme));
        testsupport::FixtureServer server(scheme);
        server.closeIdleAfter(50);
        server.addBytes("/a.htm", "chapter a");
        server.addBytes("/b.htm", "chapter b");
        LeanHttpClient lean;
        std::optional<FetchResult> a;
        bool closedMeanwhile = false;
        lean.get(server.url("/a.htm"), QString(), 1 << 20, [&](LeanHttpClient::Answer got) {
            a = got.result;
            // The dialog's own loop runs until the site has closed the idle connection and the client has let it go,
            // and a turn longer, for whatever was freed later to be freed.
            QEventLoop dialog;
            QTimer look;
            QObject::connect(&look, &QTimer::timeout, &dialog, [&] {
                if (server.idleCloses() == 1 && lean.connectionCount() == 0 && !closedMeanwhile) {
                    closedMeanwhile = true;
                    QTimer::singleShot(0, &dialog, &QEventLoop::quit);
                }
            });
            look.start(5);
            QTimer::singleShot(20000, &dialog, &QEventLoop::quit);
            dialog.exec();
        });
        ASSERT_TRUE(testsupport::waitFor([&] { return a.has_value(); }, 30000));
        EXPECT_TRUE(closedMeanwhile) << server.idleCloses() << " " << lean.connectionCount();
        EXPECT_EQ(a->bytes, QByteArray("chapter a"));
        const FetchResult b = fetch(lean, QUrl(server.url("/b.htm")));
        ASSERT_TRUE(b.ok()) << b.replyError.toStdString();
        EXPECT_EQ(b.bytes, QByteArray("chapter b"));
    }
}
