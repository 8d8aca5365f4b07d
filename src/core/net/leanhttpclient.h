// A small HTTP/1.1 client for many page requests to a few hosts, http and https: kept-alive connections per host,
// reused across requests, read in large blocks, every answer by the one strict reader (Qt's TLS socket only carries
// the bytes of https). It asks and answers like the full client (Qt Network): the same request headers, the same
// cookie jar, the same FetchResult. A redirect to a web address comes back as that address, for the caller to count
// and ask again; anything else (an authentication challenge, a redirect to no web address) is the answer's failure,
// never a second asking. Time-outs are the caller's: abort() ends a request and closes its connection at once.
// Through the desktop's proxy too: plain http asks an http proxy for the whole address, https opens a tunnel through
// it (CONNECT, the proxy's answer read by the same reader) and speaks TLS with the site over it; a SOCKS proxy only
// carries the bytes. An address carrying a user name sends it, as Basic, with its one request.
#pragma once

#include "core/net/fetchresult.h"
#include "core/net/httproute.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QSslError>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

class QNetworkAccessManager;
class QNetworkCookieJar;
class QTcpSocket;

namespace update {

class HttpAnswerReader;

class LeanHttpClient
{
public:
    struct Answer
    {
        quint64 id = 0; // get()'s number for the request
        FetchResult result;
        QUrl redirectTo;        // set: the answer sends the request on to this http or https address (result is empty)
        int redirectStatus = 0; // the status of that redirect, else 0
    };
    using Done = std::function<void(Answer)>;

    LeanHttpClient();
    ~LeanHttpClient();
    LeanHttpClient(const LeanHttpClient&) = delete;
    LeanHttpClient& operator=(const LeanHttpClient&) = delete;

    // The jar whose cookies requests carry and into which answers' cookies go (not owned; may be none).
    void setCookieJar(QNetworkCookieJar* jar) { jar_ = jar; }

    // The client that takes the requests of a full client (a manager): made on first use, on the manager's thread,
    // sharing its cookie jar, and gone with it. Every page fetch of the program asks it first, so one slot reads its
    // answers as strictly as several.
    static LeanHttpClient& of(QNetworkAccessManager& nam);

    // Names this client connects to at the address the table gives, not the system resolver's (tests name their
    // loopback sites so, since a loopback address is never sent through a proxy); https still checks the certificate
    // against the name. Empty in the program.
    void setHostAddresses(const QHash<QString, QString>& table) { hostAddresses_ = table; }
    const QHash<QString, QString>& hostAddresses() const { return hostAddresses_; }

    // The statuses that send a request on to their Location.
    static bool isRedirect(int status);

    // Starts a GET; `done` is called later on this thread, from a turn of the event loop of its own (never from
    // inside get(), nor from inside a socket's signal: a handler may open a dialog, whose loop may free the
    // connection), unless the request is aborted first. The answer's body is limited to `maxBytes`. An empty
    // referer sends no Referer. The request goes by `route`, by default the one the desktop's proxy settings give
    // the address (HttpRoute::of).
    quint64 get(const QUrl& url, const QString& referer, qint64 maxBytes, Done done);
    quint64 get(const QUrl& url, const QString& referer, qint64 maxBytes, Done done, const HttpRoute& route);
    // Ends a request now and closes its connection; its `done` is not called.
    void abort(quint64 id);
    void abortAll();

    // Open connections, busy or kept alive.
    int connectionCount() const { return int(connections_.size()); }

    // A server that answered, but not as HTTP/1.1 allows (a broken head, conflicting lengths, a coding we cannot
    // read, a chunk line past its limit): its result fails with replyError "Malformed answer: <why>", so it can
    // be told from a site that could not be reached, a time-out, a status or a size cap.
    static constexpr const char* kMalformed = "Malformed answer: ";
    static QString malformedText(const char* why);
    static bool isMalformed(const FetchResult& result);

    // The words a failed connection gives (FetchResult::replyError), one fixed phrase for each way a socket fails;
    // through a proxy (`proxyHost` not empty) a failure that never reached the site names the proxy.
    static QString connectionWords(QAbstractSocket::SocketError error, const QString& host, const QString& proxyHost);
    // What is wrong with a certificate the system does not trust, in the user's words.
    static QString certificateWords(QSslError::SslError error);

    // The headers the full client sends with every request that this client sends too.
    static QByteArray acceptLanguage();

private:
    struct Request;
    struct Connection;
    void send(Connection& c);
    // Connected, and for https past the handshake: a request may go out.
    static bool ready(const Connection& c);
    void readable(Connection* c);
    void broken(Connection* c);
    void complete(Connection* c, bool closed = false);
    void drop(Connection* c);
    Connection* connectionFor(const QUrl& url, const HttpRoute& route);
    Connection* bySerial(quint64 serial) const;
    Answer answerOf(Request& r);
    QByteArray wireOf(const QUrl& url, const QString& referer, const HttpRoute& route) const;
    // The tunnel of https through an http proxy: CONNECT sent once the proxy is reached, its answer read; TLS with
    // the site starts over it only when the proxy answered 2xx and nothing more.
    void openTunnel(Connection& c);
    // Takes the bytes of the proxy's answer to CONNECT; false when the tunnel is not being opened.
    bool tunnelRead(Connection* c, const QByteArray& bytes);
    QString addressOf(const QString& host) const { return hostAddresses_.value(host.toLower(), host); }

    QNetworkCookieJar* jar_ = nullptr;
    QHash<QString, QString> hostAddresses_;
    // Answers read and not yet handed over: their `done` runs from the event loop, once the socket's signal that
    // completed them has returned; an abort in between takes the request out of this set.
    QObject deliverer_;
    QSet<quint64> delivering_;
    // Held by what the client posts to a later turn: a dropped socket lives on until its deferred delete, after
    // anything posted before it, and may outlive the client.
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
    std::vector<std::unique_ptr<Connection>> connections_;
    quint64 lastId_ = 0;
    quint64 lastSerial_ = 0;
};

} // namespace update
