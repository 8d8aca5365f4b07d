// Answers of an odd or hostile site, byte for byte, each with what the program must make of it: the page, or the
// reason the fetch failed. Every fetch path reads them alike (one slot or several, contents pages, chapters,
// pictures, searches, the rule update), since every plain-http answer goes through the one strict reader.
#pragma once

#include "support/fixtureserver.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace testsupport {

struct OddAnswer
{
    const char* name;
    FixtureResponse response;
    // The reason the program gives for the failed fetch (as for a chapter: "网页…"); empty: the page reads whole.
    QString reason;
};

// A whole answer with the given head lines (each ending in CR LF) and body.
inline QByteArray answerOf(const QByteArray& status, const QByteArray& lines, const QByteArray& body)
{
    return status + "\r\n" + lines + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// One chunk holding the bytes, then the last chunk.
inline QByteArray chunked(const QByteArray& bytes)
{
    return QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n0\r\n\r\n";
}

// A 100 and a 103 before the real answer, which carries the body.
inline FixtureResponse afterInterimAnswers(const QByteArray& body, const QByteArray& contentType)
{
    FixtureResponse r;
    r.raw = "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </style.css>; rel=preload\r\n\r\n" +
            answerOf("HTTP/1.1 200 OK", "Content-Type: " + contentType + "\r\n", body);
    return r;
}

// The table, each answer carrying `page` (of type `contentType`) where it carries one.
inline QList<OddAnswer> oddAnswers(const QByteArray& page, const QByteArray& contentType = "text/html; charset=utf-8")
{
    const QByteArray type = "Content-Type: " + contentType + "\r\n";
    const auto raw = [](const QByteArray& bytes, bool close = false) {
        FixtureResponse r;
        r.raw = bytes;
        r.closeConnection = close;
        return r;
    };
    const QByteArray gzipped = FixtureServer::gzipStored(page);
    QList<OddAnswer> table = {
        // Decoded once, the body would still be gzip: its bytes would be stored as the page.
        {"gzip, gzip",
         raw(answerOf("HTTP/1.1 200 OK", type + "Content-Encoding: gzip, gzip\r\n",
                      FixtureServer::gzipStored(gzipped))),
         QStringLiteral("网站的回答格式错误（stacked Content-Encoding）")},
        // Chunks unframed, the body would still be compressed.
        {"Transfer-Encoding gzip and chunked",
         raw("HTTP/1.1 200 OK\r\n" + type + "Transfer-Encoding: gzip, chunked\r\n\r\n" + chunked(gzipped)),
         QStringLiteral("网站的回答格式错误（unsupported Transfer-Encoding）")},
        // Unframed once, the chunk lines of the inner framing would stay in the text.
        {"Transfer-Encoding chunked, chunked",
         raw("HTTP/1.1 200 OK\r\n" + type + "Transfer-Encoding: chunked, chunked\r\n\r\n" + chunked(chunked(page))),
         QStringLiteral("网站的回答格式错误（unsupported Transfer-Encoding）")},
        // Interim answers before the real one: the page is the 200's.
        {"100, then 103, then 200", afterInterimAnswers(page, contentType), QString()},
        // The site answered, only not in HTTP.
        {"a garbage status line", raw("HELLO THERE\r\n\r\n", true),
         QStringLiteral("网站的回答格式错误（not an HTTP answer）")},
        // Read up to the head's limit, never to the end of the time-out.
        {"a 10 MB header",
         raw("HTTP/1.1 200 OK\r\n" + type + "X-Filler: " + QByteArray(10 * 1024 * 1024, 'f') + "\r\n\r\n" + page, true),
         QStringLiteral("网站的回答格式错误（head too large）")},
        // The page sends the request back to itself for ever.
        {"a redirect loop", raw("HTTP/1.1 302 Found\r\nLocation: ?again\r\nContent-Length: 0\r\n\r\n"),
         QStringLiteral("网页重定向次数过多，无法打开")},
    };
    return table;
}

} // namespace testsupport
