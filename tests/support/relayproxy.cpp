/*
 * Relays a client's traffic to sites on this machine, over plain HTTP requests, CONNECT tunnels
 * and SOCKS, and records each request it parses. Each accepted client gets a Link; clientRead()
 * collects its bytes until a request is whole, then handle() or socks() answers it or opens an
 * upstream through upstreamTo(). From then on the sockets' signals carry bytes back to the client,
 * and close() ends both sides. The requested host is never resolved: just its port picks the site.
 * ProxyEnvironment separately changes proxy variables and puts them back when destroyed.
 */
#include "support/relayproxy.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QUrl>

namespace testsupport {

struct RelayProxy::Link
{
    QTcpSocket* client = nullptr;
    QTcpSocket* upstream = nullptr; // the site this client's requests go to now
    quint16 upstreamPort = 0;
    QByteArray pending;   // the client's bytes not yet read as a request
    bool tunnel = false;  // past CONNECT: bytes pass both ways untouched
    bool greeted = false; // SOCKS: the greeting is answered, the request comes next
};

namespace {

constexpr const char* kVariables[] = {"http_proxy", "https_proxy", "all_proxy", "no_proxy",
                                      "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY"};

// `lines` holds extra header lines, each with its own "\r\n". The length counts the HTML wrapper
// too: "502 Bad Gateway" gives 12 + 15 + 14 = 41.
QByteArray answer(const QByteArray& status, const QByteArray& lines = QByteArray())
{
    const QByteArray body = "<html><body>" + status + "</body></html>";
    return "HTTP/1.1 " + status + "\r\n" + lines +
           "Content-Type: text/html\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

void dispose(QTcpSocket* socket)
{
    if (!socket)
        return;
    // Signals are cut first, or abort() could emit `disconnected` and run close() again. Deletion
    // is deferred because the caller may be inside a signal of this very socket.
    socket->disconnect();
    socket->abort();
    socket->deleteLater();
}

} // namespace

RelayProxy::RelayProxy()
{
    connect(&server_, &QTcpServer::newConnection, this, &RelayProxy::accepted);
    // Port 0 lets the system pick a free port.
    server_.listen(QHostAddress::LocalHost, 0);
}

RelayProxy::~RelayProxy()
{
    while (!links_.empty())
        close(links_.back().get());
}

QString RelayProxy::address() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void RelayProxy::requireLogin(const QByteArray& user, const QByteArray& password)
{
    login_ = "Basic " + (user + ':' + password).toBase64();
}

void RelayProxy::accepted()
{
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        auto link = std::make_unique<Link>();
        // The handlers keep this raw pointer. It stays valid when links_ grows, since the Link
        // itself is on the heap, and until close() erases it.
        Link* l = link.get();
        l->client = socket;
        connect(socket, &QTcpSocket::readyRead, this, [this, l] { clientRead(l); });
        connect(socket, &QTcpSocket::disconnected, this, [this, l] { close(l); });
        links_.push_back(std::move(link));
    }
}

void RelayProxy::clientRead(Link* link)
{
    const QByteArray bytes = link->client->readAll();
    if (link->tunnel) {
        link->upstream->write(bytes);
        return;
    }
    link->pending += bytes;
    if (link->greeted || link->pending.startsWith('\x05')) {
        socks(link);
        return;
    }
    // The program sends GETs without a body, and CONNECT: each request is its head.
    for (qsizetype end; !link->tunnel && (end = link->pending.indexOf("\r\n\r\n")) >= 0;) {
        // Keeps the "\r\n" of the last header line and drops the blank line. Several requests in
        // one read are taken in turn; after CONNECT the loop stops, as the remaining bytes belong
        // to the tunnel.
        const QByteArray head = link->pending.left(end + 2);
        link->pending.remove(0, end + 4);
        const FixtureRequest request = FixtureRequest::parse(head);
        // Recorded before handle() decides, so a request answered with 407 or 400 is in the list
        // too.
        requests_.append(request);
        handle(link, request, head);
    }
}

void RelayProxy::socks(Link* link)
{
    QByteArray& in = link->pending;
    if (!link->greeted) {
        if (in.size() < 2 || in.size() < 2 + quint8(in[1]))
            return;
        in.remove(0, 2 + quint8(in[1]));
        link->greeted = true;
        // The explicit length keeps the zero byte, which a plain C string would end at.
        link->client->write(QByteArray("\x05\x00", 2)); // no login
    }
    if (in.size() < 5)
        return;
    const quint8 type = quint8(in[3]);
    // A name is preceded by its length byte, hence the + 1. For a name of 7 characters nameSize is
    // 8, the name starts at 5, the port is at 12 and 13, and the request takes 14 bytes.
    const qsizetype nameSize = type == 1 ? 4 : type == 4 ? 16 : quint8(in[4]) + 1;
    if (in.size() < 4 + nameSize + 2)
        return;
    const QByteArray name = type == 3 ? in.mid(5, nameSize - 1) : QByteArray("address");
    // The port comes high byte first: 0x1F 0x90 is 8080.
    const quint16 port = quint16((quint8(in[4 + nameSize]) << 8) | quint8(in[4 + nameSize + 1]));
    in.remove(0, 4 + nameSize + 2);
    FixtureRequest request;
    request.method = "SOCKS";
    request.target = name + ':' + QByteArray::number(port);
    requests_.append(request);
    link->greeted = false;
    openTunnel(link, port, QByteArray("\x05\x00\x00\x01\x00\x00\x00\x00\x00\x00", 10));
}

void RelayProxy::openTunnel(Link* link, quint16 port, const QByteArray& established)
{
    // The client hears `established` only once the site has accepted the connection; bytes that
    // were already pending follow then.
    QTcpSocket* site = upstreamTo(link, port);
    link->tunnel = true;
    connect(site, &QTcpSocket::connected, this, [link, established] {
        link->client->write(established);
        if (!link->pending.isEmpty())
            link->upstream->write(std::exchange(link->pending, QByteArray()));
    });
}

void RelayProxy::handle(Link* link, const FixtureRequest& request, const QByteArray& head)
{
    // An empty login_ means no login is asked for. The connection stays open after a 407, so the
    // client can repeat the request on it with credentials.
    if (!login_.isEmpty() && request.headers.value("proxy-authorization") != login_) {
        link->client->write(
            answer("407 Proxy Authentication Required", "Proxy-Authenticate: Basic realm=\"relay\"\r\n"));
        return;
    }
    if (request.method == "CONNECT") {
        const quint16 port = quint16(request.target.mid(request.target.lastIndexOf(':') + 1).toUInt());
        openTunnel(link, port, "HTTP/1.1 200 Connection established\r\n\r\n");
        return;
    }
    const QUrl url = QUrl::fromEncoded(request.target);
    if (request.method != "GET" || url.scheme() != QLatin1String("http") || url.host().isEmpty()) {
        link->client->write(answer("400 Bad Request"));
        return;
    }
    QByteArray path = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (path.isEmpty())
        path = "/";
    QByteArray forward = "GET " + path + " HTTP/1.1\r\n";
    const QList<QByteArray> lines = head.split('\n');
    // Starts at 1 to skip the request line, already rewritten above. The two proxy headers concern
    // this hop alone and are not passed on.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const QByteArray name = line.left(line.indexOf(':')).trimmed().toLower();
        if (!line.isEmpty() && name != "proxy-authorization" && name != "proxy-connection")
            forward += line + "\r\n";
    }
    const quint16 port = quint16(url.port(80));
    // The port alone decides reuse, as every host leads to this machine. A socket still connecting
    // is reused too.
    QTcpSocket* site =
        link->upstream && link->upstreamPort == port && link->upstream->state() != QAbstractSocket::UnconnectedState
            ? link->upstream
            : upstreamTo(link, port);
    site->write(forward + "\r\n"); // held by the socket until it is connected
}

QTcpSocket* RelayProxy::upstreamTo(Link* link, quint16 port)
{
    // The old upstream loses its signals here, so its closing cannot hang up a client that has
    // moved to another port.
    dispose(std::exchange(link->upstream, nullptr));
    auto* site = new QTcpSocket(this);
    link->upstream = site;
    link->upstreamPort = port;
    connect(site, &QTcpSocket::readyRead, this, [link, site] { link->client->write(site->readAll()); });
    // The site closed: so does the proxy, once the client has what came before.
    connect(site, &QTcpSocket::disconnected, this, [link, site] {
        link->client->write(site->readAll());
        link->client->disconnectFromHost();
    });
    connect(site, &QTcpSocket::errorOccurred, this, [link, site](QAbstractSocket::SocketError error) {
        // A refused connection never emits `disconnected`, so the client is answered and closed
        // here.
        if (error == QAbstractSocket::ConnectionRefusedError && link->upstream == site) {
            link->client->write(answer("502 Bad Gateway"));
            link->client->disconnectFromHost();
        }
    });
    site->connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    return site;
}

void RelayProxy::close(Link* link)
{
    for (auto it = links_.begin(); it != links_.end(); ++it) {
        if (it->get() != link)
            continue;
        // Both sockets go before the Link is erased, because their handlers point at it.
        dispose(link->upstream);
        dispose(link->client);
        links_.erase(it);
        return;
    }
}

ProxyEnvironment::~ProxyEnvironment()
{
    // Newest first: where two spellings name one variable, as on Windows, the value saved first is
    // the true original and must be written last.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        if (it->second)
            qputenv(it->first.constData(), *it->second);
        else
            qunsetenv(it->first.constData());
    }
}

void ProxyEnvironment::set(const char* name, const QByteArray& value)
{
    bool saved = false;
    for (const auto& s : saved_)
        saved = saved || s.first == name;
    // Saved at the first change only, so a second set() of a name cannot replace the original;
    // nullopt records that it was unset.
    if (!saved)
        saved_.emplace_back(name,
                            qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt);
    if (value.isEmpty())
        qunsetenv(name);
    else
        qputenv(name, value);
}

void ProxyEnvironment::clear()
{
    for (const char* name : kVariables)
        set(name, QByteArray());
}

} // namespace testsupport
