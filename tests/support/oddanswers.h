// Answers of an odd or hostile site, byte for byte, each with what the program must make of it: the page, or the
// reason the fetch failed, and how often the site is asked. Every fetch path reads them alike (one slot or several,
// contents pages, chapters, pictures, searches, the rule update, http or https), since every answer, on every hop of
// a redirect chain, goes through the one strict reader; nothing is asked twice.
#pragma once

#include "support/fixtureserver.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <string>
#include <utility>

namespace testsupport {

struct OddAnswer
{
    OddAnswer(std::string name, FixtureResponse response, QString reason,
              std::optional<FixtureResponse> next = std::nullopt, int asked = 1)
        : name(std::move(name)), response(std::move(response)), reason(std::move(reason)), next(std::move(next)),
          asked(asked)
    {}

    std::string name;
    FixtureResponse response;
    // The reason the program gives for the failed fetch (as for a chapter: "网页…"); empty: the page reads whole.
    QString reason;
    // What answers where `response` sends the request on (the same address with the query "?hop").
    std::optional<FixtureResponse> next;
    // Requests the address takes in all, each hop of a redirect chain counted once.
    int asked = 1;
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

// Registers the answer (and where it sends the request on) for an address of the server.
inline void serveOdd(FixtureServer& server, const QString& path, const OddAnswer& odd)
{
    server.add(path, odd.response);
    if (odd.next)
        server.add(path + QStringLiteral("?hop"), *odd.next);
}

// The reason as said of another kind of page ("图片…" where a chapter's says "网页…").
// With `viaHttpProxy` (plain http through an http proxy) a 407 is the proxy's, as far as anyone can tell.
inline QString reasonFor(const OddAnswer& odd, const QString& page, bool viaHttpProxy = false)
{
    if (viaHttpProxy && odd.reason == QStringLiteral("网站要求代理认证（HTTP 407）"))
        return QStringLiteral("代理服务器需要登录（HTTP 407）");
    return odd.reason.startsWith(QStringLiteral("网页")) ? page + odd.reason.mid(2) : odd.reason;
}

// The table, each answer carrying `page` (of type `contentType`) where it carries one: the first asking of an address,
// the same behind a 302 (the second asking), and what must never lead to a second asking (a challenge, a redirect to
// an address that is no web address).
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
    const QList<OddAnswer> first = {
        // Decoded once, the body would still be gzip: its bytes would be stored as the page.
        {"gzip, gzip",
         raw(answerOf("HTTP/1.1 200 OK", type + "Content-Encoding: gzip, gzip\r\n",
                      FixtureServer::gzipStored(gzipped))),
         QStringLiteral("网站的回答格式错误（内容压缩了不止一层）")},
        // The same, declared once: what is left after one decoding is no page.
        {"gzip twice, declared once",
         raw(answerOf("HTTP/1.1 200 OK", type + "Content-Encoding: gzip\r\n", FixtureServer::gzipStored(gzipped))),
         QStringLiteral("网页内容无法解码（内容压缩了两次，却只声明了一次）")},
        // Chunks unframed, the body would still be compressed.
        {"Transfer-Encoding gzip and chunked",
         raw("HTTP/1.1 200 OK\r\n" + type + "Transfer-Encoding: gzip, chunked\r\n\r\n" + chunked(gzipped)),
         QStringLiteral("网站的回答格式错误（不支持的传输编码）")},
        // Unframed once, the chunk lines of the inner framing would stay in the text.
        {"Transfer-Encoding chunked, chunked",
         raw("HTTP/1.1 200 OK\r\n" + type + "Transfer-Encoding: chunked, chunked\r\n\r\n" + chunked(chunked(page))),
         QStringLiteral("网站的回答格式错误（不支持的传输编码）")},
        // Which length holds is anyone's guess.
        {"conflicting Content-Lengths",
         raw("HTTP/1.1 200 OK\r\n" + type + "Content-Length: " + QByteArray::number(page.size()) +
             "\r\nContent-Length: " + QByteArray::number(page.size() + 1) + "\r\n\r\n" + page),
         QStringLiteral("网站的回答格式错误（给出了互相矛盾的内容长度）")},
        // The site answered and closed before the body was whole.
        {"a body cut short",
         raw("HTTP/1.1 200 OK\r\n" + type + "Content-Length: " + QByteArray::number(page.size() + 1000) + "\r\n\r\n" +
                 page,
             true),
         QStringLiteral("网站的回答没有传完就断开了")},
        // Interim answers before the real one: the page is the 200's.
        {"100, then 103, then 200", afterInterimAnswers(page, contentType), QString()},
        // The site answered, only not in HTTP.
        {"a garbage status line", raw("HELLO THERE\r\n\r\n", true),
         QStringLiteral("网站的回答格式错误（回答的开头不是状态行）")},
        // Read up to the head's limit, never to the end of the time-out.
        {"a 10 MB header",
         raw("HTTP/1.1 200 OK\r\n" + type + "X-Filler: " + QByteArray(10 * 1024 * 1024, 'f') + "\r\n\r\n" + page, true),
         QStringLiteral("网站的回答格式错误（回答头过长）")},
        // Nothing in it, said as for any empty page.
        {"a 204", raw("HTTP/1.1 204 No Content\r\n\r\n"), QStringLiteral("网页内容为空")},
        // "Not modified" to a request that asked nothing of the kind: nothing came, and it sent nowhere.
        {"a bare 304", raw("HTTP/1.1 304 Not Modified\r\n\r\n"), QStringLiteral("网页内容为空（HTTP 304）")},
    };
    QList<OddAnswer> table = first;
    // The second asking: each answer behind a redirect reads as it reads at first.
    for (const OddAnswer& odd : first) {
        OddAnswer hop = odd;
        hop.name = "302, then " + odd.name;
        hop.response = raw("HTTP/1.1 302 Found\r\nLocation: ?hop\r\nContent-Length: 0\r\n\r\n");
        hop.next = odd.response;
        hop.asked = 2;
        table.append(hop);
    }
    const QByteArray framedTwice =
        "HTTP/1.1 200 OK\r\n" + type + "Transfer-Encoding: chunked, chunked\r\n\r\n" + chunked(chunked(page));
    const auto redirectTo = [&](const QByteArray& status, const QByteArray& location) {
        return raw("HTTP/1.1 " + status + "\r\nLocation: " + location + "\r\nContent-Length: 0\r\n\r\n");
    };
    table += QList<OddAnswer>{
        // The page sends the request back to itself for ever: ten redirects are followed, the eleventh is refused.
        {"a redirect loop", raw("HTTP/1.1 302 Found\r\nLocation: ?again\r\nContent-Length: 0\r\n\r\n"),
         QStringLiteral("网页重定向次数过多，无法打开"), std::nullopt, 11},
        // A challenge is the fetch's failure: the address is not asked again (where an answer framed twice waits).
        {"a 401, then framed twice",
         raw(answerOf("HTTP/1.1 401 Unauthorized", "WWW-Authenticate: Basic realm=\"site\"\r\n" + type, "login")),
         QStringLiteral("网页需要登录才能访问（HTTP 401）"), raw(framedTwice)},
        {"a 407, then framed twice",
         raw(answerOf("HTTP/1.1 407 Proxy Authentication Required", "Proxy-Authenticate: Basic realm=\"p\"\r\n" + type,
                      "login")),
         QStringLiteral("网站要求代理认证（HTTP 407）"), raw(framedTwice)}, // the site's own, no proxy's
        // A redirect that names no address: nothing to follow, and the site is the one to blame.
        {"a 302 without Location", raw("HTTP/1.1 302 Found\r\nContent-Length: 0\r\n\r\n"),
         QStringLiteral("网站没有给出跳转后的网址（HTTP 302）"), raw(framedTwice)},
        // Sent to an address that is no web address: refused, nothing more is asked.
        {"a 302 to file:", redirectTo("302 Found", "file:///etc/passwd"),
         QStringLiteral("网页被转到无效的地址（HTTP 302）"), raw(framedTwice)},
        {"a 302 to javascript:", redirectTo("302 Found", "javascript:alert(1)"),
         QStringLiteral("网页被转到无效的地址（HTTP 302）"), raw(framedTwice)},
        {"a 301 to ftp:", redirectTo("301 Moved Permanently", "ftp://127.0.0.1/c.htm"),
         QStringLiteral("网页被转到无效的地址（HTTP 301）"), raw(framedTwice)},
    };
    return table;
}

} // namespace testsupport
