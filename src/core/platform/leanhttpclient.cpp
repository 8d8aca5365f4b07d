#include "core/platform/leanhttpclient.h"

#include "core/platform/httpanswer.h"
#include "core/platform/httpfetcher.h"

#include <QLocale>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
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
    std::unique_ptr<Request> request;
};

namespace {

// The words of the full client for a connection that failed.
QString socketErrorText(const QTcpSocket& socket, const QString& host)
{
    switch (socket.error()) {
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("Connection refused");
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("Host %1 not found").arg(host);
    case QAbstractSocket::RemoteHostClosedError:
        return QStringLiteral("Connection closed");
    default:
        return socket.errorString();
    }
}

// An idle kept-alive connection may be asked again only while nothing has come on it since its last answer: stray
// bytes (or the server's close) would otherwise be read as the next answer.
bool quietSince(QTcpSocket& socket)
{
    if (socket.bytesAvailable() > 0)
        return false;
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

LeanHttpClient::LeanHttpClient() = default;

LeanHttpClient::~LeanHttpClient()
{
    abortAll();
}

bool LeanHttpClient::isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool LeanHttpClient::serves(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty() ||
        !url.userInfo().isEmpty())
        return false;
    // Anything a proxy would carry stays with the full client.
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url));
    for (const QNetworkProxy& p : proxies)
        if (p.type() != QNetworkProxy::NoProxy && p.type() != QNetworkProxy::DefaultProxy)
            return false;
    return true;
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

QByteArray LeanHttpClient::wireOf(const QUrl& url, const QString& referer) const
{
    QByteArray path = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (path.isEmpty())
        path = "/";
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    const int standard = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
    if (url.port() != -1 && url.port() != standard)
        host += ':' + QByteArray::number(url.port());
    QByteArray wire;
    wire.reserve(512 + path.size());
    wire += "GET " + path + " HTTP/1.1\r\nHost: " + host +
            (referer.isEmpty() ? QByteArray() : "\r\nReferer: " + referer.toUtf8()) +
            "\r\nUser-Agent: " + HttpFetcher::userAgent() +
            "\r\nConnection: Keep-Alive\r\nAccept-Encoding: gzip, deflate\r\nAccept-Language: " + acceptLanguage() +
            "\r\n";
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
    auto request = std::make_unique<Request>(maxBytes);
    request->id = ++lastId_;
    request->url = url;
    request->wire = wireOf(url, referer);
    request->maxBytes = maxBytes;
    request->done = std::move(done);
    const quint64 id = request->id;
    Connection* c = connectionFor(url);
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

LeanHttpClient::Connection* LeanHttpClient::connectionFor(const QUrl& url)
{
    const QString host = url.host();
    const bool tls = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    const int port = url.port(tls ? 443 : 80);
    for (std::size_t i = 0; i < connections_.size();) {
        Connection* idle = connections_[i].get();
        if (idle->request || idle->port != port || idle->host != host || idle->tls != tls || !ready(*idle)) {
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
    s->setProxy(QNetworkProxy::NoProxy);
    // A long page is taken in pieces of this size as they come, each into the answer's body: the socket's own buffer
    // stays small and its memory is used again, where taking all that has come at once holds each megabyte twice.
    s->setReadBufferSize(64 * 1024);
    QObject::connect(s, &QTcpSocket::connected, s, [this, c] {
        c->socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        if (c->request && ready(*c))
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
            if (now->tls)
                static_cast<QSslSocket*>(now->socket.get())->connectToHostEncrypted(now->host, quint16(now->port));
            else
                now->socket->connectToHost(now->host, quint16(now->port));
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
    if (!c.tls && c.socket->bytesToWrite() == 0) {
        const ssize_t n = ::send(int(c.socket->socketDescriptor()), wire.constData(), size_t(wire.size()),
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        sent = n > 0 ? qsizetype(n) : 0;
    }
    if (sent < wire.size())
        c.socket->write(wire.constData() + sent, wire.size() - sent);
}

void LeanHttpClient::readable(Connection* c)
{
    const QByteArray bytes = c->socket->readAll();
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
        Connection* fresh = connectionFor(url);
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
    // A connection that failed or ended early is told in the full client's words; a certificate the system does
    // not trust, by what is wrong with it.
    QString failure;
    int networkError = 0;
    if (closed && r->reader.state() == HttpAnswerReader::State::Failed && !r->reader.tooLarge()) {
        if (!c->certificateErrors.isEmpty()) {
            QStringList why;
            for (const QSslError& e : std::as_const(c->certificateErrors))
                if (!why.contains(e.errorString()))
                    why.append(e.errorString());
            failure = why.join(QStringLiteral("; "));
            networkError = int(QNetworkReply::SslHandshakeFailedError);
        } else {
            failure = socketErrorText(*c->socket, c->host);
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
    res.contentType = QString::fromLatin1(reader.header("Content-Type"));
    res.charset = HttpFetcher::charsetOfContentType(res.contentType);
    res.finalUrl = r.url.toString();
    if (reader.tooLarge()) {
        res.failed = true;
        res.errorText = HttpFetcher::sizeCapMessage(r.maxBytes);
    } else if (reader.state() != HttpAnswerReader::State::Done) {
        res.failed = true;
        res.replyError = malformedText(reader.error());
    } else if (status >= 400) {
        res.failed = true;
        res.replyError = QStringLiteral("Error transferring %1 - server replied: %2")
                             .arg(r.url.toString(), QString::fromLatin1(reader.reason()));
    } else if (status < 200 || status >= 300) {
        res.failed = true;
        res.replyError = QStringLiteral("HTTP %1 %2").arg(status).arg(QString::fromLatin1(reader.reason()));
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
