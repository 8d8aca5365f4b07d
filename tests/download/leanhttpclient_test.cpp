// The plain-http client against a raw server on 127.0.0.1 whose answers the test writes byte for byte, split where
// the split matters: stray bytes after an answer must never be read as the next chapter's page.
#include "core/platform/leanhttpclient.h"
#include "support/waitfor.h"

#include <QPointer>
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
            if (!a.later.isEmpty()) {
                QPointer<QTcpSocket> alive(s);
                QTimer::singleShot(0, s, [alive, later = a.later] {
                    if (alive) {
                        alive->write(later);
                        alive->flush();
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
};

FetchResult fetch(LeanHttpClient& lean, const QUrl& url)
{
    std::optional<FetchResult> result;
    const quint64 id = lean.get(url, url.toString(), 1 << 20, [&](LeanHttpClient::Answer a) { result = a.result; });
    if (!testsupport::waitFor([&] { return result.has_value(); }, 5000)) {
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
