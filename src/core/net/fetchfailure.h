// Why a fetch failed, as a kind the user can act on: the site could not be reached, it did not answer in time, its
// certificate is not trusted, it answered with an error status, its answer was cut off, malformed or too large, or
// its content could not be decoded. Every failed chapter, picture and contents page keeps one, and the progress page
// and the failure lists show its text.
#pragma once

#include "core/net/fetchresult.h"

#include <QString>

namespace update {

struct FetchFailure
{
    enum class Kind {
        None,         // the fetch succeeded
        Stopped,      // ended by Stop
        Unreachable,  // no connection, refused, unknown host, closed before any answer
        Untrusted,    // https: the site's certificate is not one the system trusts (or not the site's)
        TimedOut,     // no complete answer within the time-out
        CutOff,       // the site began its answer, and the connection ended before the answer was whole
        HttpStatus,   // the site answered with a status of 300 or above
        RedirectLoop, // the site sent the request from address to address without end
        Malformed,    // the site answered, but not with a well-formed HTTP answer
        TooLarge,     // the answer passed its size cap
        Undecodable,  // the body's compression or charset could not be decoded
        Refused       // an address we do not fetch (not a web address, a local file outside the novel's folder)
    };
    Kind kind = Kind::None;
    int httpStatus = 0;
    QString detail; // the network layer's or our own words, shown after the kind
    bool proxyAnswered = false; // FetchResult::proxyAnswered
    bool noLocation = false;    // a redirect that named no address to go to

    bool failed() const { return kind != Kind::None; }

    // The failure of a fetch's result (None for one that succeeded).
    static FetchFailure of(const FetchResult& result);
    // A page whose bytes came but could not be read in any charset.
    static FetchFailure undecodable(const QString& detail);

    // The user's words: `page` names what failed ("网页", "目录页", "图片"), as in "目录页不存在（HTTP 404）". Only
    // a failure where the network is the cause asks to check the network connection.
    QString text(const QString& page = QStringLiteral("网页")) const;

    // The network layer's words for a failure (the strict reader's, the client's for a connection) as the user reads
    // them: in Chinese, a name they carry kept; words no table holds and that are not Chinese already give "".
    static QString inWords(const QString& detail);

    // A fetch that succeeded with nothing in it (a 204, an empty body), in the same words on every path.
    static QString emptyText(const QString& page = QStringLiteral("网页")) { return page + QStringLiteral("内容为空"); }
};

} // namespace update
