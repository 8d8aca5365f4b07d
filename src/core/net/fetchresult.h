// What one page fetch gave: the body and how the answer ended, as a value the caller keeps, so no fetch reads or
// writes another's state.
#pragma once

#include <QByteArray>
#include <QString>

namespace update {

struct FetchResult
{
    QByteArray bytes;  // the body; empty unless the fetch succeeded
    QString charset;   // the charset the Content-Type named (after its last "charset="), else empty
    QString contentType; // the whole Content-Type value
    int httpStatus = 0;  // 0 when no answer came
    bool failed = false;   // error, status >= 400, refused address, answer over its size cap
    bool timedOut = false; // no complete answer within the time-out
    bool stopped = false;  // ended by a stop
    QString errorText;     // why it failed in our words (size cap, refused address), when there is something to tell
    QString replyError;    // the network layer's words for a failed reply ("HTTP 404 Not Found", a socket error)
    int networkError = 0;  // the full client's QNetworkReply::NetworkError of a failed reply, else 0
    QString finalUrl;      // the address that answered, after redirects
    QString location;      // the answer's Location as it came (a probe's redirect: its target, made absolute)
    // The status came from an http proxy that carried the request (its refusal of a tunnel, or a plain http answer
    // through it), not straight from the site: a 407 then is the proxy's own.
    bool proxyAnswered = false;

    bool redirected = false; // the answer came from where a redirect sent the request
    QString movedTo;         // where a permanent redirect (301, 308) sent it, none temporary before it; else empty

    bool ok() const { return !failed && !timedOut && !stopped; }
};

} // namespace update
