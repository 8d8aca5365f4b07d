/*
 * Listens on a free local port and answers HTTP requests from the thread's event loop. Bytes read
 * from a connection gather in its buffer until a whole head is there; the head is parsed, noted in
 * the request list, shown to the callback, then answered from the registered responses or the
 * folder, else with 404. An answer goes out at once or from a timer. What is kept by socket, the
 * buffer and the bytes owed, goes when the connection does. Responses are looked up as a request
 * arrives, so a test registers them before it asks.
 */
#include "support/fixtureserver.h"
#include "support/testfolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <stdexcept>

namespace testsupport {

namespace {

// The CRC-32 that a gzip trailer carries, taken a byte at a time through a table that the first
// call fills and later calls reuse.
quint32 crc32(const QByteArray& data)
{
    static quint32 table[256];
    static bool ready = false;
    if (!ready) {
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        ready = true;
    }
    quint32 crc = 0xFFFFFFFFu;
    for (char ch : data)
        crc = table[(crc ^ quint8(ch)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Low byte first, as gzip wants its trailer: 0x01020304 is appended as 04 03 02 01.
void appendLe32(QByteArray& out, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

QByteArray contentTypeFor(const QString& file, const QByteArray& charset)
{
    const QString ext = QFileInfo(file).suffix().toLower();
    if (ext == QLatin1String("htm") || ext == QLatin1String("html"))
        return charset.isEmpty() ? QByteArray("text/html") : "text/html; charset=" + charset;
    if (ext == QLatin1String("xml"))
        return "text/xml";
    if (ext == QLatin1String("txt"))
        return "text/plain";
    if (ext == QLatin1String("js"))
        return "application/x-javascript";
    if (ext == QLatin1String("css"))
        return "text/css";
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        return "image/jpeg";
    if (ext == QLatin1String("gif"))
        return "image/gif";
    if (ext == QLatin1String("png"))
        return "image/png";
    return "application/octet-stream";
}

QString pathOf(const QByteArray& target)
{
    // The query is cut off before percent-decoding, so an encoded question mark stays in the path:
    // "/a%3Fb?c=1" gives "/a?b".
    const int q = target.indexOf('?');
    return QUrl::fromPercentEncoding(q < 0 ? target : target.left(q));
}

QString normalisedPath(const QString& path)
{
    return path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
}

// Throws when the file cannot be opened, so a server that lacks its certificate or key fails in
// its constructor and not later in a handshake.
QByteArray fixtureFile(const char* name)
{
    QFile f(testsupport::fixturesDir() + QStringLiteral("/tls/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(std::string("missing TLS fixture ") + name);
    return f.readAll();
}

} // namespace

void FixtureServer::trustTestAuthority()
{
    // The default configuration is handed out as a copy, so the addition counts only once it is
    // set back. TLS sockets made before that keep the authorities they had.
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.addCaCertificates(QSslCertificate::fromData(fixtureFile("authority.pem")));
    QSslConfiguration::setDefaultConfiguration(conf);
}

FixtureServer::FixtureServer(Scheme scheme) : scheme_(scheme)
{
    if (scheme == Scheme::Http) {
        server_ = std::make_unique<QTcpServer>();
    } else {
        const bool trusted = scheme == Scheme::Https;
        if (trusted)
            trustTestAuthority();
        auto tls = std::make_unique<QSslServer>();
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.setLocalCertificate(QSslCertificate(fixtureFile(trusted ? "site.pem" : "stranger.pem")));
        conf.setPrivateKey(QSslKey(fixtureFile(trusted ? "site.key" : "stranger.key"), QSsl::Ec));
        // Concerns the client's certificate, which the server does not ask for; whether the client
        // accepts the server's is the client's own check.
        conf.setPeerVerifyMode(QSslSocket::VerifyNone);
        tls->setSslConfiguration(conf);
        // Qt's five seconds are not meant for a server whose client runs on a busy machine or under valgrind: a
        // handshake cut off there reads as a site that closed the connection.
        tls->setHandshakeTimeout(120000);
        server_ = std::move(tls);
    }
    if (scheme == Scheme::Http)
        connect(server_.get(), &QTcpServer::newConnection, this, &FixtureServer::onNewConnection);
    else // a TLS connection is handed over once its handshake is done
        connect(server_.get(), &QTcpServer::pendingConnectionAvailable, this, &FixtureServer::onNewConnection);
    // Port 0 lets the system pick a free port, so servers can run side by side; port() and the
    // addresses built from it mean something only after this call.
    if (!server_->listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("fixture server cannot listen on 127.0.0.1");
}

FixtureServer::~FixtureServer()
{
    server_->close();
    const auto sockets = buffers_.keys();
    for (QTcpSocket* s : sockets) {
        // Cut off first: abort() emits disconnected, and the handler for it would change buffers_
        // and owed_ while the server is being taken down.
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
}

QString FixtureServer::root() const
{
    return QStringLiteral("%1://127.0.0.1:%2")
        .arg(scheme_ == Scheme::Http ? QStringLiteral("http") : QStringLiteral("https"))
        .arg(port());
}

QString FixtureServer::url(const QString& path) const
{
    return root() + normalisedPath(path);
}

QString FixtureServer::hostPort() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port());
}

void FixtureServer::add(const QString& path, const FixtureResponse& response)
{
    responses_.insert(normalisedPath(path), response);
}

void FixtureServer::addBytes(const QString& path, const QByteArray& body, const QByteArray& contentType)
{
    FixtureResponse r;
    r.body = body;
    r.contentType = contentType;
    add(path, r);
}

void FixtureServer::addRedirect(const QString& path, const QByteArray& location, int status)
{
    FixtureResponse r;
    r.status = status;
    r.body = "<html><body>moved</body></html>";
    r.headers.append({"Location", location});
    add(path, r);
}

void FixtureServer::addStatus(const QString& path, int status)
{
    FixtureResponse r;
    r.status = status;
    r.body = "<html><body>error " + QByteArray::number(status) + "</body></html>";
    add(path, r);
}

void FixtureServer::addPageStillLoading(const QString& path, int lateMs)
{
    // For "/p.html" the picture is "/p.html.late.png". Its answer has an empty body, so the page
    // ends its load without an image to show; only the delay matters.
    const QString picture = path + QStringLiteral(".late.png");
    addBytes(path, "<html><body>loading<img src=\"" + picture.toUtf8() + "\"></body></html>");
    FixtureResponse late;
    late.contentType = "image/png";
    late.delayMs = lateMs;
    add(picture, late);
}

void FixtureServer::serveFolder(const QString& folder, const QByteArray& charset)
{
    folder_ = folder;
    folderCharset_ = charset;
}

int FixtureServer::answered(const QString& path) const
{
    return answered_.value(normalisedPath(path));
}

int FixtureServer::hits(const QString& path) const
{
    // Counts requests as they were read, so those answered with 404, dropped or never answered
    // count here, though the last two do not count in answered().
    const QString p = normalisedPath(path);
    int n = 0;
    for (const FixtureRequest& r : requests_)
        if (pathOf(r.target) == p)
            ++n;
    return n;
}

QByteArray FixtureServer::gzipStored(const QByteArray& bytes)
{
    QByteArray out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
    qsizetype pos = 0;
    // A stored block holds its length in 16 bits, hence 65535 bytes at most, behind five bytes:
    // the last-block flag, the length and its complement. 70000 bytes make a block of 65535 with
    // flag 0 and one of 4465 with flag 1. The loop runs once even for empty input, since the
    // stream needs a last block.
    do {
        const qsizetype len = qMin<qsizetype>(65535, bytes.size() - pos);
        const bool last = pos + len >= bytes.size();
        out.append(char(last ? 1 : 0));
        out.append(char(len & 0xFF));
        out.append(char((len >> 8) & 0xFF));
        out.append(char(~len & 0xFF));
        out.append(char((~len >> 8) & 0xFF));
        out.append(bytes.mid(pos, len));
        pos += len;
    } while (pos < bytes.size());
    appendLe32(out, crc32(bytes));
    // The size field is 32 bits wide and holds the length of the unpacked bytes modulo 2^32.
    appendLe32(out, quint32(bytes.size()));
    return out;
}

void FixtureServer::onNewConnection()
{
    // One signal may stand for several waiting connections, so the queue is emptied each time.
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        // Entered before a byte has arrived, because openConnections() counts these entries.
        buffers_.insert(socket, QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            buffers_.remove(socket);
            owed_.remove(socket);
            socket->deleteLater();
        });
    }
}

FixtureRequest FixtureRequest::parse(const QByteArray& head)
{
    const QList<QByteArray> lines = head.split('\n');
    FixtureRequest request;
    // value() gives an empty array for a missing part, so a malformed request line leaves method
    // or target empty instead of reading past the list. trimmed() also takes off the carriage
    // return left by the split.
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        // Lines without a colon, or with nothing before it, are passed over. When a name comes
        // twice, the later value replaces the earlier one.
        if (colon > 0)
            request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    return request;
}

void FixtureServer::waitIdle(QTcpSocket* socket)
{
    if (idleCloseMs_ <= 0)
        return;
    // A connection has one idle timer, found again by its name; starting it anew after a further
    // answer restarts the full wait.
    auto* idle = socket->findChild<QTimer*>(QStringLiteral("idle"), Qt::FindDirectChildrenOnly);
    if (!idle) {
        idle = new QTimer(socket); // ends with the connection
        idle->setObjectName(QStringLiteral("idle"));
        idle->setSingleShot(true);
        connect(idle, &QTimer::timeout, this, [this, socket] {
            // A connection that is already closing is not counted, so idleCloses() holds only the
            // closes begun here.
            if (socket->state() != QAbstractSocket::ConnectedState)
                return;
            ++idleCloses_;
            socket->disconnectFromHost();
        });
    }
    idle->start(idleCloseMs_);
}

void FixtureServer::onReadyRead(QTcpSocket* socket)
{
    QByteArray& buffer = buffers_[socket];
    buffer.append(socket->readAll());
    for (;;) {
        // A head may come in pieces, and several requests may come in one read: an unfinished head
        // stays in the buffer for the next readyRead, and the loop goes on while complete ones are
        // left.
        const int end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const FixtureRequest request = FixtureRequest::parse(buffer.left(end));
        buffer.remove(0, end + 4);
        // Requests of the engine carry no body; a Content-Length body is skipped.
        const int bodyLength = request.headers.value("content-length").toInt();
        if (bodyLength > 0)
            buffer.remove(0, qMin<qsizetype>(bodyLength, buffer.size()));
        // Noted before the callback runs, so a callback that looks at requests() finds this
        // request as the last one.
        requests_.append(request);
        if (auto* idle = socket->findChild<QTimer*>(QStringLiteral("idle"), Qt::FindDirectChildrenOnly))
            idle->stop(); // busy until its answer is written
        if (onRequest)
            onRequest(request);
        answer(socket, request);
    }
}

bool FixtureServer::lookup(const QByteArray& target, FixtureResponse* out) const
{
    // With both "/a" and "/a?x=1" registered, a request for "/a?x=1" gets the second answer and
    // "/a?x=2" falls back to the first.
    const QString whole = QUrl::fromPercentEncoding(target);
    auto it = responses_.constFind(whole);
    if (it == responses_.constEnd())
        it = responses_.constFind(pathOf(target));
    if (it != responses_.constEnd()) {
        *out = it.value();
        return true;
    }
    if (folder_.isEmpty())
        return false;
    const QString rel = pathOf(target);
    // Dots that cancel out are resolved first, so "/a/../b.htm" is read as "/b.htm". A path that
    // still contains two dots in a row gets no file.
    const QString clean = QDir::cleanPath(rel);
    if (clean.contains(QLatin1String("..")))
        return false;
    QFile f(folder_ + clean);
    if (!QFileInfo(f).isFile() || !f.open(QIODevice::ReadOnly))
        return false;
    out->status = 200;
    out->body = f.readAll();
    out->contentType = contentTypeFor(clean, folderCharset_);
    return true;
}

void FixtureServer::answer(QTcpSocket* socket, const FixtureRequest& request)
{
    FixtureResponse response;
    if (!lookup(request.target, &response)) {
        response = FixtureResponse();
        response.status = 404;
        response.body = "<html><body>not found</body></html>";
    }
    // The order decides when several fields are set: neverAnswer wins over dropConnection, and
    // both win over delayMs, so a dropped connection is closed without the delay.
    if (response.neverAnswer)
        return;
    if (response.dropConnection) {
        socket->disconnectFromHost();
        return;
    }
    const bool headOnly = request.method == "HEAD";
    const QString path = pathOf(request.target);
    if (response.delayMs > 0) {
        // The socket may be deleted during the wait, which clears the guard. The response is
        // captured as a copy, so registering another for the same path meanwhile does not change
        // this one.
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(response.delayMs, this, [this, guard, response, headOnly, path] {
            if (guard && guard->state() == QAbstractSocket::ConnectedState) {
                ++answered_[path];
                write(guard, response, headOnly);
            }
        });
        return;
    }
    ++answered_[path];
    write(socket, response, headOnly);
}

void FixtureServer::write(QTcpSocket* socket, const FixtureResponse& response, bool headOnly)
{
    // What the last answer on this connection left behind goes first.
    if (const QByteArray owed = owed_.take(socket); !owed.isEmpty())
        socket->write(owed);
    // Stored after the earlier bytes were taken out, so these wait for the next answer and do not
    // go out with this one.
    if (!response.owed.isEmpty())
        owed_.insert(socket, response.owed);
    // Raw bytes replace status line, headers and body alike; of the other fields only owed and
    // closeConnection still have an effect here.
    if (!response.raw.isEmpty()) {
        socket->write(response.raw);
        if (response.closeConnection)
            socket->disconnectFromHost();
        else
            waitIdle(socket);
        return;
    }
    // Packed before the head is built, because Content-Length has to count the bytes as sent.
    const QByteArray body = response.gzip ? gzipStored(response.body) : response.body;
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    if (!response.contentType.isEmpty())
        out += "Content-Type: " + response.contentType + "\r\n";
    if (response.gzip)
        out += "Content-Encoding: gzip\r\n";
    for (const auto& h : response.headers)
        out += h.first + ": " + h.second + "\r\n";
    if (response.endlessBody) {
        out += "Transfer-Encoding: chunked\r\n\r\n";
        // A chunk of size zero would end the body, so an empty body writes no chunk. Sizes are in
        // hexadecimal: 26 bytes are announced as "1a".
        if (!body.isEmpty())
            out += QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n";
        socket->write(out);
        auto* trickle = new QTimer(socket); // ends with the connection
        connect(trickle, &QTimer::timeout, socket, [socket] { socket->write("1\r\nx\r\n"); });
        trickle->start(50);
        return;
    }
    // A HEAD request gets the same headers as a GET, with the length of the body it is not sent.
    if (response.closeConnection)
        out += "Connection: close\r\n";
    else
        out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "\r\n";
    // A long body goes after the head as it is, shared with the registered answer: copied behind the head, each
    // answer of a 20 MB picture cost the server a fresh 20 MB (a tenth of a second on a busy virtual machine).
    constexpr qsizetype kApart = 256 * 1024;
    if (!headOnly && body.size() < kApart)
        out += body;
    socket->write(out);
    if (!headOnly && body.size() >= kApart)
        socket->write(body);
    // disconnectFromHost() lets the socket send what it still holds before it closes, so a long
    // body is not cut short.
    if (response.closeConnection)
        socket->disconnectFromHost();
    else
        waitIdle(socket);
}

} // namespace testsupport
