#include "core/net/leanhttpclient.h"

#include "core/net/httpanswer.h"
#include "core/net/httpfetcher.h"

#include <QLocale>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSslSocket>
#include <QTcpSocket>

#include <sys/socket.h>

#include <cerrno>

namespace update {

struct LeanHttpClient::Request
{
    Request(qint64 max) : reader(max) {}
    quint64 id = 0;
    QUrl url;
    HttpRoute route;
    QByteArray wire;
    qint64 maxBytes = 0;
    Done done;
    HttpAnswerReader reader;
    bool retried = false;
};

struct LeanHttpClient::Connection
{
    quint64 serial = 0;
    std::unique_ptr<QTcpSocket> socket; // a QSslSocket for https
    QString host;
    int port = 80;
    bool tls = false;
    QList<QSslError> certificateErrors; // why the site's certificate was not trusted (https)
    bool reused = false;                // an answer came on it before: the server may have closed it meanwhile
    HttpRoute route;                    // straight to the site, or through a proxy
    std::unique_ptr<HttpAnswerReader> tunnel; // the proxy's answer to CONNECT, while the tunnel is being opened
    std::unique_ptr<Request> request;
};

namespace {

// A connection that failed, in the words of connectionWords.
QString socketErrorText(const QTcpSocket& socket, const QString& host, const HttpRoute& route)
{
    return LeanHttpClient::connectionWords(socket.error(), host, route.direct() ? QString() : route.host);
}

QByteArray basicCredentials(const QString& user, const QString& password)
{
    return "Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64();
}

bool isTls(const QUrl& url)
{
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

// The address's host as the Host header names it: the port only where it is not the scheme's own (always, with
// `withPort`, as CONNECT names it).
QByteArray hostHeader(const QUrl& url, bool withPort = false)
{
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    const int standard = isTls(url) ? 443 : 80;
    if (withPort || (url.port() != -1 && url.port() != standard))
        host += ':' + QByteArray::number(url.port(standard));
    return host;
}

// The failure of an answer whose status is no page: an error status, or one that is neither a page nor followed.
void failOnStatus(FetchResult& res, const QUrl& url, int status, const QByteArray& reason)
{
    res.failed = true;
    if (status >= 400)
        res.replyError = QStringLiteral("Error transferring %1 - server replied: %2")
                             .arg(url.toString(), QString::fromLatin1(reason));
    else
        res.replyError = QStringLiteral("HTTP %1 %2").arg(status).arg(QString::fromLatin1(reason));
}

// The socket's descriptor is its connection's own: through a SOCKS proxy it is not, and is never written or read.
bool ownDescriptor(const QTcpSocket& socket)
{
    return socket.proxy().type() == QNetworkProxy::NoProxy;
}

// An idle kept-alive connection may be asked again only while nothing has come on it since its last answer: stray
// bytes (or the server's close) would otherwise be read as the next answer.
bool quietSince(QTcpSocket& socket)
{
    if (socket.bytesAvailable() > 0)
        return false;
    if (!ownDescriptor(socket))
        return true; // through a SOCKS proxy only what its engine has taken can be seen
    char byte;
    const ssize_t n = ::recv(int(socket.socketDescriptor()), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

// Holds a manager's lean client as its child: found again by the manager, and gone with it.
class LeanHolder : public QObject
{
public:
    using QObject::QObject;
    LeanHttpClient client;
};

} // namespace

LeanHttpClient& LeanHttpClient::of(QNetworkAccessManager& nam)
{
    // Found by its name: a holder has no meta-object of its own to be told apart by.
    static const QString kName = QStringLiteral("pelvora-lean-http");
    auto* holder = static_cast<LeanHolder*>(nam.findChild<QObject*>(kName, Qt::FindDirectChildrenOnly));
    if (!holder) {
        holder = new LeanHolder(&nam);
        holder->setObjectName(kName);
    }
    holder->client.setCookieJar(nam.cookieJar());
    return holder->client;
}

QString LeanHttpClient::malformedText(const char* why)
{
    return QLatin1String(kMalformed) + QLatin1String(why);
}

bool LeanHttpClient::isMalformed(const FetchResult& result)
{
    return result.replyError.startsWith(QLatin1String(kMalformed));
}

// Never the socket's own text, which is in whatever language its catalogue has: FetchFailure puts these in the
// user's words. Through a proxy, what never reached it says so: the site was not the one that refused.
QString LeanHttpClient::connectionWords(QAbstractSocket::SocketError error, const QString& host,
                                        const QString& proxyHost)
{
    const bool proxied = !proxyHost.isEmpty();
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return proxied ? QStringLiteral("Proxy connection refused") : QStringLiteral("Connection refused");
    case QAbstractSocket::HostNotFoundError:
        return proxied ? QStringLiteral("Proxy host %1 not found").arg(proxyHost)
                       : QStringLiteral("Host %1 not found").arg(host);
    case QAbstractSocket::RemoteHostClosedError:
        return QStringLiteral("Connection closed");
    case QAbstractSocket::SocketTimeoutError:
        return QStringLiteral("Connection timed out");
    case QAbstractSocket::NetworkError:
        return QStringLiteral("Network unreachable");
    case QAbstractSocket::TemporaryError:
        return QStringLiteral("Temporary network failure");
    case QAbstractSocket::SocketAccessError:
        return QStringLiteral("Socket access denied");
    case QAbstractSocket::SocketResourceError:
        return QStringLiteral("Socket resources exhausted");
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return QStringLiteral("TLS handshake failed");
    case QAbstractSocket::ProxyAuthenticationRequiredError:
        return QStringLiteral("Proxy authentication required");
    case QAbstractSocket::ProxyConnectionRefusedError:
        return QStringLiteral("Proxy connection refused");
    case QAbstractSocket::ProxyConnectionClosedError:
        return QStringLiteral("Proxy connection closed");
    case QAbstractSocket::ProxyConnectionTimeoutError:
        return QStringLiteral("Proxy connection timed out");
    case QAbstractSocket::ProxyNotFoundError:
        return QStringLiteral("Proxy host %1 not found").arg(proxyHost);
    case QAbstractSocket::ProxyProtocolError:
        return QStringLiteral("Proxy protocol error");
    default:
        return QStringLiteral("Socket error");
    }
}

QString LeanHttpClient::certificateWords(QSslError::SslError error)
{
    switch (error) {
    case QSslError::SelfSignedCertificate:
    case QSslError::SelfSignedCertificateInChain:
        return QStringLiteral("证书是自签名的");
    case QSslError::CertificateExpired:
    case QSslError::InvalidNotAfterField:
        return QStringLiteral("证书已过期");
    case QSslError::CertificateNotYetValid:
    case QSslError::InvalidNotBeforeField:
        return QStringLiteral("证书尚未生效");
    case QSslError::HostNameMismatch:
        return QStringLiteral("证书不是这个网站的");
    case QSslError::CertificateRevoked:
    case QSslError::CertificateBlacklisted:
        return QStringLiteral("证书已被吊销");
    case QSslError::UnableToGetIssuerCertificate:
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate:
    case QSslError::CertificateUntrusted:
    case QSslError::InvalidCaCertificate:
        return QStringLiteral("证书的颁发者不受信任");
    case QSslError::NoPeerCertificate:
        return QStringLiteral("网站没有出示证书");
    default:
        return QStringLiteral("证书无法验证");
    }
}

LeanHttpClient::LeanHttpClient() = default;

LeanHttpClient::~LeanHttpClient()
{
    abortAll();
}

bool LeanHttpClient::isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

QByteArray LeanHttpClient::acceptLanguage()
{
    static const QByteArray value = []() -> QByteArray {
        QString locale = QLocale::system().name();
        locale.replace(QLatin1Char('_'), QLatin1Char('-'));
        if (locale == QLatin1String("C"))
            return QByteArray("en,*");
        if (locale.startsWith(QLatin1String("en-")))
            return locale.toLatin1() + ",*";
        return locale.toLatin1() + ",en,*";
    }();
    return value;
}

QByteArray LeanHttpClient::wireOf(const QUrl& url, const QString& referer, const HttpRoute& route) const
{
    QByteArray path = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (path.isEmpty())
        path = "/";
    const QByteArray host = hostHeader(url);
    // An http proxy is asked for the whole address (never its user name); https goes through its tunnel, as direct.
    const bool absolute = route.via == HttpRoute::Via::HttpProxy && !isTls(url);
    QByteArray wire;
    wire.reserve(512 + path.size());
    wire += "GET " + (absolute ? "http://" + host + path : path) + " HTTP/1.1\r\nHost: " + host +
            (referer.isEmpty() ? QByteArray() : "\r\nReferer: " + referer.toUtf8()) +
            "\r\nUser-Agent: " + HttpFetcher::userAgent() +
            "\r\nConnection: Keep-Alive\r\nAccept-Encoding: gzip, deflate\r\nAccept-Language: " + acceptLanguage() +
            "\r\n";
    // Credentials in the address go with the request, once: a challenge after them is the answer's failure.
    if (!url.userName().isEmpty())
        wire += "Authorization: " + basicCredentials(url.userName(), url.password()) + "\r\n";
    if (absolute && !route.user.isEmpty())
        wire += "Proxy-Authorization: " + basicCredentials(route.user, route.password) + "\r\n";
    if (jar_) {
        QByteArray cookies;
        for (const QNetworkCookie& c : jar_->cookiesForUrl(url)) {
            if (!cookies.isEmpty())
                cookies += "; ";
            cookies += c.toRawForm(QNetworkCookie::NameAndValueOnly);
        }
        if (!cookies.isEmpty())
            wire += "Cookie: " + cookies + "\r\n";
    }
    wire += "\r\n";
    return wire;
}

quint64 LeanHttpClient::get(const QUrl& url, const QString& referer, qint64 maxBytes, Done done)
{
    return get(url, referer, maxBytes, std::move(done), HttpRoute::of(url));
}

quint64 LeanHttpClient::get(const QUrl& url, const QString& referer, qint64 maxBytes, Done done, const HttpRoute& route)
{
    auto request = std::make_unique<Request>(maxBytes);
    request->id = ++lastId_;
    request->url = url;
    request->route = route;
    request->wire = wireOf(url, referer, route);
    request->maxBytes = maxBytes;
    request->done = std::move(done);
    const quint64 id = request->id;
    Connection* c = connectionFor(url, route);
    c->request = std::move(request);
    if (ready(*c))
        send(*c);
    return id;
}

bool LeanHttpClient::ready(const Connection& c)
{
    return c.socket->state() == QAbstractSocket::ConnectedState &&
           (!c.tls || static_cast<const QSslSocket*>(c.socket.get())->isEncrypted());
}

LeanHttpClient::Connection* LeanHttpClient::connectionFor(const QUrl& url, const HttpRoute& route)
{
    const QString host = url.host();
    const bool tls = isTls(url);
    const int port = url.port(tls ? 443 : 80);
    for (std::size_t i = 0; i < connections_.size();) {
        Connection* idle = connections_[i].get();
        if (idle->request || idle->port != port || idle->host != host || idle->tls != tls || !(idle->route == route) ||
            !ready(*idle)) {
            ++i;
            continue;
        }
        if (quietSince(*idle->socket))
            return idle;
        drop(idle); // out of step with its server: never asked again
    }
    auto owned = std::make_unique<Connection>();
    Connection* c = owned.get();
    c->serial = ++lastSerial_;
    c->host = host;
    c->port = port;
    c->tls = tls;
    c->route = route;
    if (tls) {
        // Qt's socket carries TLS and checks the certificate against the system's authorities; the answer is ours.
        auto* ssl = new QSslSocket;
        c->socket.reset(ssl);
        QObject::connect(ssl, &QSslSocket::sslErrors, ssl,
                         [c](const QList<QSslError>& errors) { c->certificateErrors = errors; });
        QObject::connect(ssl, &QSslSocket::encrypted, ssl, [this, c] {
            if (c->request)
                send(*c);
        });
    } else {
        c->socket = std::make_unique<QTcpSocket>();
    }
    QTcpSocket* s = c->socket.get();
    // An http proxy is spoken to by this client itself; a SOCKS proxy only carries the bytes, as Qt's socket does.
    if (route.via == HttpRoute::Via::Socks5)
        s->setProxy(QNetworkProxy(QNetworkProxy::Socks5Proxy, route.host, route.port, route.user, route.password));
    else
        s->setProxy(QNetworkProxy::NoProxy);
    // A long page is taken in pieces of this size as they come, each into the answer's body: the socket's own buffer
    // stays small and its memory is used again, where taking all that has come at once holds each megabyte twice.
    s->setReadBufferSize(64 * 1024);
    QObject::connect(s, &QTcpSocket::connected, s, [this, c] {
        c->socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        if (c->tls && c->route.via == HttpRoute::Via::HttpProxy)
            openTunnel(*c);
        else if (c->request && ready(*c))
            send(*c);
    });
    QObject::connect(s, &QTcpSocket::readyRead, s, [this, c] { readable(c); });
    QObject::connect(s, &QTcpSocket::errorOccurred, s, [this, c] { broken(c); });
    QObject::connect(s, &QTcpSocket::disconnected, s, [this, c] { broken(c); });
    connections_.push_back(std::move(owned));
    // Connected from the next turn, so a refused connection is reported after get() has returned.
    QMetaObject::invokeMethod(
        s,
        [this, alive = std::weak_ptr<const bool>(alive_), serial = c->serial] {
            if (alive.expired())
                return;
            Connection* now = bySerial(serial);
            if (!now)
                return;
            const HttpRoute& route = now->route;
            // A SOCKS proxy finds the site by its name; the table answers for the names this client resolves.
            const QString address = route.via == HttpRoute::Via::Socks5 ? now->host : addressOf(now->host);
            if (route.via == HttpRoute::Via::HttpProxy) // plain: https opens its tunnel first
                now->socket->connectToHost(addressOf(route.host), route.port);
            else if (now->tls)
                static_cast<QSslSocket*>(now->socket.get())
                    ->connectToHostEncrypted(address, quint16(now->port), now->host);
            else
                now->socket->connectToHost(address, quint16(now->port));
        },
        Qt::QueuedConnection);
    return c;
}

LeanHttpClient::Connection* LeanHttpClient::bySerial(quint64 serial) const
{
    for (const auto& c : connections_)
        if (c->serial == serial)
            return c.get();
    return nullptr; // dropped meanwhile
}

void LeanHttpClient::send(Connection& c)
{
    // A request fits the socket's empty buffer: written straight to it, with no turn of the event loop between.
    // What does not go at once (or fails) is left to the socket, which reports errors from its own turn, never
    // from inside get().
    const QByteArray& wire = c.request->wire;
    qsizetype sent = 0;
    if (!c.tls && c.socket->bytesToWrite() == 0 && ownDescriptor(*c.socket)) {
        const ssize_t n = ::send(int(c.socket->socketDescriptor()), wire.constData(), size_t(wire.size()),
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        sent = n > 0 ? qsizetype(n) : 0;
    }
    if (sent < wire.size())
        c.socket->write(wire.constData() + sent, wire.size() - sent);
}

void LeanHttpClient::openTunnel(Connection& c)
{
    c.tunnel = std::make_unique<HttpAnswerReader>(0, true);
    QUrl site;
    site.setScheme(QStringLiteral("https"));
    site.setHost(c.host);
    site.setPort(c.port);
    const QByteArray target = hostHeader(site, true);
    QByteArray wire =
        "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\nUser-Agent: " + HttpFetcher::userAgent() + "\r\n";
    if (!c.route.user.isEmpty())
        wire += "Proxy-Authorization: " + basicCredentials(c.route.user, c.route.password) + "\r\n";
    c.socket->write(wire + "\r\n");
}

bool LeanHttpClient::tunnelRead(Connection* c, const QByteArray& bytes)
{
    if (!c->tunnel)
        return false;
    HttpAnswerReader& proxy = *c->tunnel;
    if (proxy.feed(bytes) == HttpAnswerReader::State::Reading)
        return true;
    const int status = proxy.status();
    if (proxy.state() == HttpAnswerReader::State::Done && status >= 200 && status < 300 && proxy.leftover().isEmpty()) {
        // The tunnel stands: TLS with the site over it, the certificate checked against the site's name.
        c->tunnel.reset();
        auto* ssl = static_cast<QSslSocket*>(c->socket.get());
        ssl->setPeerVerifyName(c->host);
        ssl->startClientEncryption();
        return true;
    }
    // The proxy refused the tunnel (a login it wants, a site it cannot reach) or answered out of step: that answer
    // is the request's, never a page of the site and never followed.
    std::unique_ptr<Request> r = std::move(c->request);
    Answer a;
    FetchResult& res = a.result;
    res.failed = true;
    if (proxy.state() != HttpAnswerReader::State::Done) {
        res.replyError = malformedText(proxy.error());
    } else if (status >= 200 && status < 300) {
        res.replyError = malformedText("bytes after the proxy's answer to CONNECT");
    } else { // its body, if any, is no concern: the connection goes
        res.httpStatus = status;
        res.proxyAnswered = true;
        res.contentType = QString::fromLatin1(proxy.header("Content-Type"));
        if (r)
            failOnStatus(res, r->url, status, proxy.reason());
    }
    drop(c);
    if (r) {
        a.id = r->id;
        res.finalUrl = r->url.toString();
        r->done(std::move(a));
    }
    return true;
}

void LeanHttpClient::readable(Connection* c)
{
    const QByteArray bytes = c->socket->readAll();
    if (tunnelRead(c, bytes))
        return;
    if (!c->request) {
        drop(c); // bytes nobody asked for: the connection is no longer in step
        return;
    }
    if (c->request->reader.feed(bytes) != HttpAnswerReader::State::Reading)
        complete(c);
}

void LeanHttpClient::broken(Connection* c)
{
    if (!c->request) {
        drop(c);
        return;
    }
    if (c->tunnel && c->socket->bytesAvailable() > 0) {
        const quint64 serial = c->serial;
        tunnelRead(c, c->socket->readAll());
        if (!bySerial(serial))
            return; // the proxy's answer ended the request
    }
    Request& r = *c->request;
    if (c->socket->bytesAvailable() > 0 && r.reader.feed(c->socket->readAll()) != HttpAnswerReader::State::Reading) {
        complete(c);
        return;
    }
    // A kept-alive connection the server closed before this request reached it: once more on a new one.
    if (!r.reader.begun() && c->reused && !r.retried) {
        std::unique_ptr<Request> again = std::move(c->request);
        again->retried = true;
        const QUrl url = again->url;
        drop(c);
        Connection* fresh = connectionFor(url, again->route);
        fresh->request = std::move(again);
        if (ready(*fresh))
            send(*fresh);
        return;
    }
    r.reader.closed();
    complete(c, true);
}

void LeanHttpClient::complete(Connection* c, bool closed)
{
    std::unique_ptr<Request> r = std::move(c->request);
    const bool keep = r->reader.state() == HttpAnswerReader::State::Done && r->reader.keepAlive() &&
                      r->reader.leftover().isEmpty() && c->socket->state() == QAbstractSocket::ConnectedState;
    // A connection that failed or ended early is told in the words of socketErrorText; a certificate the system does
    // not trust, by what is wrong with it.
    QString failure;
    int networkError = 0;
    if (closed && r->reader.state() == HttpAnswerReader::State::Failed && !r->reader.tooLarge()) {
        if (!c->certificateErrors.isEmpty()) {
            QStringList why;
            for (const QSslError& e : std::as_const(c->certificateErrors))
                if (!why.contains(certificateWords(e.error())))
                    why.append(certificateWords(e.error()));
            failure = why.join(QStringLiteral("；"));
            networkError = int(QNetworkReply::SslHandshakeFailedError);
        } else {
            failure = socketErrorText(*c->socket, c->host, c->route);
            if (failure.startsWith(QLatin1String("Proxy ")))
                networkError = int(QNetworkReply::ProxyConnectionRefusedError); // the site was never reached
        }
    }
    if (keep)
        c->reused = true;
    else
        drop(c);
    Answer a = answerOf(*r);
    a.id = r->id;
    if (!failure.isEmpty()) {
        a.result.replyError = failure;
        a.result.networkError = networkError;
    }
    // Handed over from a turn of its own, never from inside the socket's signal that completed it: what the caller
    // does with the answer (open a dialog and wait in its loop, start the next request) then never runs while a
    // socket's own code is still on the stack, so a connection the server closes meanwhile can be freed safely.
    const quint64 id = r->id;
    delivering_.insert(id);
    QMetaObject::invokeMethod(
        &deliverer_,
        [this, id, done = std::move(r->done), a = std::move(a)]() mutable {
            if (delivering_.remove(id))
                done(std::move(a));
        },
        Qt::QueuedConnection);
}

LeanHttpClient::Answer LeanHttpClient::answerOf(Request& r)
{
    const HttpAnswerReader& reader = r.reader;
    Answer a;
    FetchResult& res = a.result;
    if (jar_ && reader.status() != 0) {
        const QList<QNetworkCookie> cookies = QNetworkCookie::parseCookies(reader.headerLines("Set-Cookie"));
        if (!cookies.isEmpty())
            jar_->setCookiesFromUrl(cookies, r.url);
    }
    const int status = reader.status();
    if (reader.state() == HttpAnswerReader::State::Done && isRedirect(status)) {
        const QByteArray location = reader.header("Location").trimmed();
        const QUrl target = r.url.resolved(QUrl::fromEncoded(location));
        const QString scheme = target.scheme().toLower();
        if (!location.isEmpty() && target.isValid() && !target.host().isEmpty() &&
            (scheme == QLatin1String("http") || scheme == QLatin1String("https"))) {
            a.redirectTo = target;
            a.redirectStatus = status;
            return a;
        }
        // Sent to no web address (file:, javascript:, none at all): the redirect fails with its status below.
    }
    res.httpStatus = status;
    res.location = QString::fromUtf8(reader.header("Location")).trimmed();
    // Plain http through an http proxy is answered by the proxy; https through its tunnel, by the site.
    res.proxyAnswered = r.route.via == HttpRoute::Via::HttpProxy && !isTls(r.url);
    res.contentType = QString::fromLatin1(reader.header("Content-Type"));
    res.charset = HttpFetcher::charsetOfContentType(res.contentType);
    res.finalUrl = r.url.toString();
    if (reader.tooLarge()) {
        res.failed = true;
        res.errorText = HttpFetcher::sizeCapMessage(r.maxBytes);
    } else if (reader.state() != HttpAnswerReader::State::Done) {
        res.failed = true;
        res.replyError = malformedText(reader.error());
    } else if (status < 200 || status >= 300) {
        failOnStatus(res, r.url, status, reader.reason());
    } else {
        res.bytes = reader.body();
    }
    return a;
}

void LeanHttpClient::drop(Connection* c)
{
    QTcpSocket* s = c->socket.release();
    QObject::disconnect(s, nullptr, s, nullptr);
    s->abort();
    s->deleteLater();
    for (auto it = connections_.begin(); it != connections_.end(); ++it) {
        if (it->get() == c) {
            connections_.erase(it);
            break;
        }
    }
}

void LeanHttpClient::abort(quint64 id)
{
    if (delivering_.remove(id))
        return; // read already, not yet handed over: it never is
    for (const auto& c : connections_) {
        if (c->request && c->request->id == id) {
            c->request.reset();
            drop(c.get());
            return;
        }
    }
}

void LeanHttpClient::abortAll()
{
    delivering_.clear();
    while (!connections_.empty()) {
        connections_.back()->request.reset();
        drop(connections_.back().get());
    }
}

} // namespace update
