// An HTTP/1.1 server on 127.0.0.1 inside the test process, serving fixture sites: files from a folder and answers
// registered by path (any bytes, charset in the header or only in the page, slow answers, answers that never come
// or never end, error statuses, redirects, gzip, connection close), over plain http or over TLS. It runs on the
// thread's event loop, so the code under test must wait on events (a local QEventLoop) for the answers to be written.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTcpServer>

#include <functional>
#include <memory>

class QTcpSocket;

namespace testsupport {

struct FixtureResponse
{
    int status = 200;
    QByteArray body;
    // The whole Content-Type value ("text/html; charset=GBK"); empty sends no Content-Type header.
    QByteArray contentType = "text/html";
    QList<QPair<QByteArray, QByteArray>> headers; // further headers, sent as given
    int delayMs = 0;                              // the answer is written this long after the request arrived
    bool neverAnswer = false;                     // the request is read and never answered (the connection stays open)
    bool gzip = false;                            // body sent with Content-Encoding: gzip
    bool closeConnection = false; // no Content-Length: the body ends when the server closes the connection
    bool endlessBody = false;     // chunked body: `body`, then a byte every 50 ms for as long as the connection lasts
    QByteArray raw;               // set: written as the whole answer, as given (then closed with closeConnection)
    bool dropConnection = false;  // the request is read and the connection closed without an answer
    // Written on the same connection in front of the next answer it carries, as a server out of step with its client
    // (an answer it meant to send behind this one): a client that asks that connection again reads it first.
    QByteArray owed;
};

// One request as the server read it.
struct FixtureRequest
{
    QByteArray method;
    QByteArray target;                    // path and query as sent
    QMap<QByteArray, QByteArray> headers; // names in lower case

    // The request line and headers of a request's head (up to its blank line).
    static FixtureRequest parse(const QByteArray& head);
};

class FixtureServer : public QObject
{
    Q_OBJECT
public:
    // How the server speaks: plain http; https with a certificate for 127.0.0.1 from the test authority, which the
    // process then trusts (tests/fixtures/tls); or https with a certificate no authority vouches for.
    enum class Scheme { Http, Https, HttpsUntrusted };

    explicit FixtureServer(Scheme scheme = Scheme::Http);
    ~FixtureServer() override;

    quint16 port() const { return server_->serverPort(); }
    // "http://127.0.0.1:<port>" ("https://…" over TLS)
    QString root() const;
    // root() + path ("/" added in front when missing)
    QString url(const QString& path) const;
    // "127.0.0.1:<port>": the host form the site tests of the engine look for in an address.
    QString hostPort() const;

    // Answers for a path (with or without its query; a path with a query is matched first as a whole, then without
    // the query). Registered answers win over the folder.
    void add(const QString& path, const FixtureResponse& response);
    // A 200 answer with these bytes; contentType as in FixtureResponse.
    void addBytes(const QString& path, const QByteArray& body, const QByteArray& contentType = "text/html");
    // A redirect (301, 302, 303, 307) to a location written as given (relative, absolute, another scheme).
    void addRedirect(const QString& path, const QByteArray& location, int status = 302);
    // Error status with a small HTML page as body.
    void addStatus(const QString& path, int status);
    // A page that comes at once and whose picture comes `lateMs` after it is asked: a browser that shows the page
    // stays in its load meanwhile.
    void addPageStillLoading(const QString& path, int lateMs);

    // Serves the files below a folder for paths not registered. Content-Type by extension: .htm/.html as
    // "text/html" followed by "; charset=<charset>" when a charset is given, .xml "text/xml", .txt "text/plain",
    // .js "application/x-javascript", .css "text/css", pictures by type, others "application/octet-stream".
    void serveFolder(const QString& folder, const QByteArray& charset = QByteArray());

    // Requests seen so far, in arrival order.
    const QList<FixtureRequest>& requests() const { return requests_; }
    // Called with each request as it is read, before it is answered.
    std::function<void(const FixtureRequest&)> onRequest;
    // How often a path (without query) was requested.
    int hits(const QString& path) const;
    // How many answers to a path have been written so far (a delayed answer counts once it is sent): tests tell
    // "returned before the slow answer" by order, not by a clock.
    int answered(const QString& path) const;
    // Open connections right now (a client that abandoned its request closes its connection).
    int openConnections() const { return int(buffers_.size()); }
    // Closes a connection that has waited this long for its next request after an answer, as sites close idle
    // kept-alive connections (0, the default: kept until the client closes it). idleCloses() counts the connections
    // closed so: a test waits for the close itself, never for a time.
    void closeIdleAfter(int ms) { idleCloseMs_ = ms; }
    int idleCloses() const { return idleCloses_; }

    // A gzip stream (stored deflate blocks) of the bytes; for tests that check decoding.
    static QByteArray gzipStored(const QByteArray& bytes);
    // Adds the test authority to the authorities every TLS connection of this process trusts.
    static void trustTestAuthority();

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const FixtureRequest& request);
    void write(QTcpSocket* socket, const FixtureResponse& response, bool headOnly);
    bool lookup(const QByteArray& target, FixtureResponse* out) const;
    // The connection waits for its next request from now on: it is closed if none comes within closeIdleAfter().
    void waitIdle(QTcpSocket* socket);

    std::unique_ptr<QTcpServer> server_;
    Scheme scheme_;
    QHash<QString, FixtureResponse> responses_;
    QString folder_;
    QByteArray folderCharset_;
    QList<FixtureRequest> requests_;
    QHash<QTcpSocket*, QByteArray> buffers_;
    QHash<QString, int> answered_;
    QHash<QTcpSocket*, QByteArray> owed_; // what a connection's last answer left for the next one
    int idleCloseMs_ = 0;
    int idleCloses_ = 0;
};

} // namespace testsupport
