/*
 * Drives HttpAnswerReader with literal HTTP answers, without a socket. Bytes go in through feed,
 * closed stands for the server ending the connection, and the tests then look at the state, the
 * body, the error and whether the connection may be reused. The tables pair an answer with its
 * expected result and replay it under different block splits, because the outcome must not depend
 * on how the network cut the bytes. A reader serves one answer only, so a fresh one is made for
 * each replay. The limit given to its constructor bounds the body, while the head has a limit of
 * its own.
 */
#include "core/net/httpanswer.h"
#include "support/fixtureserver.h"

#include <gtest/gtest.h>

using update::HttpAnswerReader;
using State = HttpAnswerReader::State;

namespace {

// A zlib stream, and the same without its wrapper (raw deflate), as servers send "deflate".
QByteArray zlibOf(const QByteArray& bytes)
{
    // The length is four bytes that Qt adds for qUncompress; what remains is a standard zlib
    // stream, as HTTP's "deflate" coding defines it.
    return qCompress(bytes).mid(4); // qCompress puts the length in front
}
QByteArray rawDeflateOf(const QByteArray& bytes)
{
    // Drops the two-byte zlib header and the four-byte Adler-32 checksum at the end, so a stream
    // of n bytes becomes n - 6 bytes of bare deflate data.
    return zlibOf(bytes).mid(2).chopped(4);
}

// Feeds an answer in blocks of `block` bytes (0: all at once), then ends the connection when `close`.
HttpAnswerReader read(const QByteArray& answer, qsizetype block, qint64 max, bool close)
{
    // Here max is the body limit in bytes. Callers choose it either well above the bodies they
    // send or low enough to be exceeded.
    HttpAnswerReader r(max);
    if (block <= 0)
        r.feed(answer);
    // The test on block keeps a zero step from looping forever after the whole answer was fed
    // above. mid clips the last piece: 10 bytes in blocks of 7 arrive as 7 and 3.
    for (qsizetype at = 0; block > 0 && at < answer.size(); at += block)
        r.feed(answer.mid(at, block));
    // A body with neither a length nor chunks has no other end than this call, so without it such
    // an answer would stay unfinished.
    if (close)
        r.closed();
    return r;
}

} // namespace

TEST(HttpAnswerReader, ReadsEveryBodyFormInAnyBlocks)
{
    const QByteArray text = "第一章 正文 " + QByteArray(3000, 'x');
    struct Case
    {
        const char* name;
        QByteArray answer;
        // Set just for the rows whose body runs until the connection ends. The others must reach
        // Done from their framing alone, with no close to help them.
        bool close; // the server ends the connection after it
        int status;
        QByteArray body;
        // Whether another request may follow on the same connection. It is false after a body read
        // to the close, and also for the 204 and 304 rows and for the row with both a length and
        // chunks, although these are HTTP/1.1 and carry no "Connection: close".
        bool keepAlive;
    } cases[] = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", false, 200, "hello", true},
        {"chunked with extension and trailer",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;x=y\r\nhello\r\n6\r\n world\r\n0\r\nX-Sum: 1\r\n\r\n",
         false, 200, "hello world", true},
        {"read to close", "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\nto the end", true, 200, "to the end",
         false},
        {"HTTP/1.0", "HTTP/1.0 200 OK\r\n\r\nold server", true, 200, "old server", false},
        {"HTTP/1.0 kept alive", "HTTP/1.0 200 OK\r\nConnection: Keep-Alive\r\nContent-Length: 2\r\n\r\nok", false, 200,
         "ok", true},
        {"connection close", "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 2\r\n\r\nok", false, 200, "ok",
         false},
        {"kept alive by one Connection header, closed by the next",
         "HTTP/1.0 200 OK\r\nConnection: keep-alive\r\nConnection: TE, close\r\nContent-Length: 2\r\n\r\nok", false,
         200, "ok", false},
        {"gzip",
         "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " +
             QByteArray::number(testsupport::FixtureServer::gzipStored(text).size()) + "\r\n\r\n" +
             testsupport::FixtureServer::gzipStored(text),
         false, 200, text, true},
        {"deflate",
         "HTTP/1.1 200 OK\r\nContent-Encoding: deflate\r\nContent-Length: " + QByteArray::number(zlibOf(text).size()) +
             "\r\n\r\n" + zlibOf(text),
         false, 200, text, true},
        {"raw deflate", "HTTP/1.1 200 OK\r\nContent-Encoding: deflate\r\n\r\n" + rawDeflateOf(text), true, 200, text,
         false},
        {"interim answer first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", false,
         200, "ok", true},
        {"no content", "HTTP/1.1 204 No Content\r\n\r\n", false, 204, "", false},
        {"not modified, with a length it has no body for", "HTTP/1.1 304 Not Modified\r\nContent-Length: 20\r\n\r\n",
         false, 304, "", false},
        {"the same length twice", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\ncontent-length: 5, 5\r\n\r\nhello", false,
         200, "hello", true},
        {"identity coding", "HTTP/1.1 200 OK\r\nContent-Encoding: identity\r\nContent-Length: 2\r\n\r\nok", false,
         200, "ok", true},
        {"chunks win over a length, and the connection goes",
         "HTTP/1.1 200 OK\r\nContent-Length: 99\r\nTransfer-Encoding: Chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n", false, 200,
         "ok", false},
        {"bare line ends", "HTTP/1.1 404 Not Found\nContent-Length: 4\n\ngone", false, 404, "gone", true},
    };
    for (const Case& c : cases) {
        // Blocks of 1 cut inside every line end, chunk size and multi-byte character; blocks of 7
        // put the cuts at changing places within lines.
        for (qsizetype block : {0, 1, 7, 4096}) {
            const HttpAnswerReader r = read(c.answer, block, 1 << 20, c.close);
            const std::string at = std::string(c.name) + " in blocks of " + std::to_string(block);
            // Stops at the first failure, since the status and body mean little in an unfinished
            // reader. The reason may be null, hence the test before it is printed.
            ASSERT_EQ(r.state(), State::Done) << at << ": " << (r.error() ? r.error() : "");
            EXPECT_EQ(r.status(), c.status) << at;
            EXPECT_EQ(r.body(), c.body) << at;
            EXPECT_EQ(r.keepAlive(), c.keepAlive) << at;
        }
    }
}

TEST(HttpAnswerReader, FailsOnBrokenAndOversizedAnswers)
{
    // Zeros compress to a small fraction of their size, so the announced length passes the 65536
    // limit and only the decoded 200000 bytes exceed it.
    const QByteArray zeros(200000, '\0');
    struct Case
    {
        const char* name;
        QByteArray answer;
        bool close;
        // Tells an answer refused for its size from a broken one. Two of the size rows send no
        // body at all: a Content-Length of 2000000, or a chunk size of FFFFF (1048575), must be
        // enough to fail.
        bool tooLarge;
    } cases[] = {
        {"closed mid-body", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort", true, false},
        {"closed mid-chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nabc", true, false},
        {"closed before the head ended", "HTTP/1.1 200 OK\r\nContent-Le", true, false},
        {"not HTTP", "<html><body>hi</body></html>\r\n\r\n", false, false},
        {"bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", false, false},
        {"corrupt gzip", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 4\r\n\r\nabcd", false, false},
        {"announced length over the limit", "HTTP/1.1 200 OK\r\nContent-Length: 2000000\r\n\r\n", false, true},
        {"chunks over the limit", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFF\r\n", false, true},
        {"read to close over the limit", "HTTP/1.1 200 OK\r\n\r\n" + QByteArray(70000, 'a'), true, true},
        {"decoded past the limit",
         "HTTP/1.1 200 OK\r\nContent-Encoding: deflate\r\nContent-Length: " + QByteArray::number(zlibOf(zeros).size()) +
             "\r\n\r\n" + zlibOf(zeros),
         false, true},
    };
    for (const Case& c : cases) {
        for (qsizetype block : {0, 1}) {
            // 65536 lies just under the 70000 bytes of the row read to close and far above the
            // bodies of the broken rows, so those cannot fail for size.
            const HttpAnswerReader r = read(c.answer, block, 65536, c.close);
            EXPECT_EQ(r.state(), State::Failed) << c.name << " in blocks of " << block;
            EXPECT_EQ(r.tooLarge(), c.tooLarge) << c.name;
        }
    }
}

TEST(HttpAnswerReader, AHeadThatNeverEndsIsRefusedWithinItsLimit)
{
    HttpAnswerReader r(1 << 20);
    r.feed("HTTP/1.1 200 OK\r\n");
    // 22 bytes repeated 200 times make 4400 bytes of whole header lines, with never the empty line
    // that would end the head.
    const QByteArray block = QByteArray("X-Filler: abcdefghij\r\n").repeated(200); // ~4 KB
    qsizetype fed = 0;
    // The second condition ends the loop even if the reader accepts header lines without limit;
    // the test then fails on the state instead of hanging.
    while (r.state() == State::Reading && fed < 10 * HttpAnswerReader::kMaxHead) {
        r.feed(block);
        fed += block.size();
    }
    EXPECT_EQ(r.state(), State::Failed);
    // The refusal may come no later than the block that crosses the limit, hence the allowance of
    // one block.
    EXPECT_LE(fed, HttpAnswerReader::kMaxHead + block.size());
}

TEST(HttpAnswerReader, KeepsWhatFollowsTheAnswerAndJoinsRepeatedHeaders)
{
    HttpAnswerReader r(1000);
    // The two cookie headers differ in case yet count as one name, and their values are joined by
    // a newline rather than a comma, which can occur inside a cookie's date. The length of 2 ends
    // the body at "ok".
    r.feed("HTTP/1.1 200 OK\r\nSet-Cookie: a=1\r\nset-cookie: b=2\r\nContent-Length: 2\r\n\r\nokHTTP/1.1 200");
    ASSERT_EQ(r.state(), State::Done);
    EXPECT_EQ(r.headerLines("Set-Cookie"), QByteArray("a=1\nb=2"));
    EXPECT_EQ(r.leftover(), QByteArray("HTTP/1.1 200")); // a connection in this state is not reused
}

// Answers RFC 9112 does not allow a client to read as a page: each fails with its reason, however its bytes are
// split into two blocks, and read byte by byte.
TEST(HttpAnswerReader, RefusesAnswersItCannotFrameOrDecode)
{
    const QByteArray gz = testsupport::FixtureServer::gzipStored("text");
    const QByteArray gzLength = QByteArray::number(gz.size());
    // Gzip data inside gzip: decoding once, as the single header declares, yields bytes that are
    // still compressed and must not pass for a page.
    const QByteArray gzTwice = testsupport::FixtureServer::gzipStored(gz);
    struct Case
    {
        const char* name;
        QByteArray answer;
        // The exact reason expected. The chunk size of 17 digits has the value 2, so it is refused
        // for its form and not for its size.
        const char* error;
    } cases[] = {
        {"two different lengths", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 50\r\n\r\nhello",
         "conflicting Content-Length"},
        {"two lengths in one header", "HTTP/1.1 200 OK\r\nContent-Length: 5, 6\r\n\r\nhello",
         "conflicting Content-Length"},
        {"a signed length", "HTTP/1.1 200 OK\r\nContent-Length: +5\r\n\r\nhello", "bad Content-Length"},
        {"a length with a tail", "HTTP/1.1 200 OK\r\nContent-Length: 5x\r\n\r\nhello", "bad Content-Length"},
        {"gzip twice in one header",
         "HTTP/1.1 200 OK\r\nContent-Encoding: gzip, gzip\r\nContent-Length: " + gzLength + "\r\n\r\n" + gz,
         "stacked Content-Encoding"},
        {"gzip in two headers",
         "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Encoding: deflate\r\nContent-Length: " + gzLength +
             "\r\n\r\n" + gz,
         "stacked Content-Encoding"},
        {"gzip twice, declared once",
         "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " + QByteArray::number(gzTwice.size()) +
             "\r\n\r\n" + gzTwice,
         "compressed twice, declared once"},
        {"a coding not offered", "HTTP/1.1 200 OK\r\nContent-Encoding: br\r\nContent-Length: 4\r\n\r\nabcd",
         "unsupported Content-Encoding"},
        {"gzip as transfer coding",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n" + QByteArray::number(gz.size(), 16) + "\r\n" + gz +
             "\r\n0\r\n\r\n",
         "unsupported Transfer-Encoding"},
        {"chunked twice", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
         "unsupported Transfer-Encoding"},
        {"a chunk-size line past its limit",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2;" + QByteArray(5000, 'x') + "\r\nok\r\n0\r\n\r\n",
         "chunk line too long"},
        {"a chunk size of 17 digits", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n00000000000000002\r\nok\r\n",
         "bad chunk size"},
        {"a chunk size in C notation", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0x2\r\nok\r\n",
         "bad chunk size"},
        {"a garbage status line", "HTTP/1.1 2x0 OK\r\nContent-Length: 2\r\n\r\nok", "not an HTTP answer"},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<QByteArray>> feeds;
        // The bound is inclusive, so an answer of n bytes gives n + 1 splits, among them an empty
        // first block and an empty second one.
        for (qsizetype at = 0; at <= c.answer.size(); ++at)
            feeds.push_back({c.answer.left(at), c.answer.mid(at)});
        std::vector<QByteArray> bytes;
        for (char ch : c.answer)
            bytes.push_back(QByteArray(1, ch));
        feeds.push_back(bytes);
        for (const auto& blocks : feeds) {
            HttpAnswerReader r(1 << 20);
            for (const QByteArray& b : blocks)
                r.feed(b);
            // Blocks fed after a failure, and this close, must leave the first reason in place,
            // because its text is compared below.
            r.closed();
            // A first block of 1 in a message can mean either the split after one byte or the
            // byte-by-byte run.
            const std::string at = std::string(c.name) + ", first block " + std::to_string(blocks.front().size());
            ASSERT_EQ(r.state(), State::Failed) << at;
            ASSERT_STREQ(r.error(), c.error) << at;
            EXPECT_FALSE(r.tooLarge()) << at;
        }
    }
}

// A no-content answer whose server sends a body anyway: the answer is read, the stray bytes are never a next answer.
TEST(HttpAnswerReader, StrayBytesAfterABodilessAnswerLeaveTheConnectionUnused)
{
    const QByteArray answer = "HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\nhello";
    // Splits at or after the end of the head finish the answer in the first feed, so the second
    // one hands bytes to a reader that is already Done and must not change its result.
    for (qsizetype at = 0; at <= answer.size(); ++at) {
        HttpAnswerReader r(1000);
        r.feed(answer.left(at));
        r.feed(answer.mid(at));
        ASSERT_EQ(r.state(), State::Done) << at;
        EXPECT_EQ(r.status(), 204);
        EXPECT_TRUE(r.body().isEmpty());
        EXPECT_FALSE(r.keepAlive()) << at;
    }
}
