// A small HTTP proxy on 127.0.0.1 inside the test process, in front of the fixture servers: it relays GETs asked in
// absolute form and opens CONNECT tunnels, every host name taken for 127.0.0.1, and passes each site's answer back
// byte for byte (an odd answer reaches the program as the site wrote it). It closes a client's connection when the
// site closes its own. It can ask for a login, as a proxy with users does (407). It speaks SOCKS 5 too, to a client
// whose first byte says so (no login), and then only carries the bytes.
#pragma once

#include "support/fixtureserver.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QTcpSocket;

namespace testsupport {

// The host name the tests give their loopback sites: never a loopback address, so a proxy is asked for it.
inline const QString kSiteName = QStringLiteral("novel.test");

// The address with its host named kSiteName.
inline QString named(const QString& url)
{
    QString out = url;
    out.replace(QStringLiteral("://127.0.0.1:"), QStringLiteral("://") + kSiteName + QLatin1Char(':'));
    return out;
}

class RelayProxy : public QObject
{
public:
    RelayProxy();
    ~RelayProxy() override;

    quint16 port() const { return server_.serverPort(); }
    // "http://127.0.0.1:<port>", as http_proxy names it.
    QString address() const;

    // Every request must then carry these credentials (Proxy-Authorization: Basic), else it is answered 407.
    void requireLogin(const QByteArray& user, const QByteArray& password);
    // Requests as the proxy read them: "GET http://…", "CONNECT host:port" or "SOCKS host:port", headers in lower
    // case.
    const QList<FixtureRequest>& requests() const { return requests_; }
    // Client connections open now.
    int openConnections() const { return int(links_.size()); }

private:
    struct Link;
    void accepted();
    void clientRead(Link* link);
    // Reads the SOCKS greeting and request as far as they have come, and opens the tunnel once they are whole.
    void socks(Link* link);
    // Relays the client's bytes to the site's port and back once `established` has told the client so.
    void openTunnel(Link* link, quint16 port, const QByteArray& established);
    void handle(Link* link, const FixtureRequest& request, const QByteArray& head);
    QTcpSocket* upstreamTo(Link* link, quint16 port);
    void close(Link* link);

    QTcpServer server_;
    QByteArray login_; // "Basic …" wanted; empty: none
    QList<FixtureRequest> requests_;
    std::vector<std::unique_ptr<Link>> links_;
};

// Sets proxy variables for a test and puts the earlier values back at its end.
class ProxyEnvironment
{
public:
    ProxyEnvironment() = default;
    ~ProxyEnvironment();
    ProxyEnvironment(const ProxyEnvironment&) = delete;
    ProxyEnvironment& operator=(const ProxyEnvironment&) = delete;

    // Sets (an empty value: unsets) the variable.
    void set(const char* name, const QByteArray& value);
    // Unsets every proxy variable, lower and upper case: the test starts from none.
    void clear();

private:
    std::vector<std::pair<QByteArray, std::optional<QByteArray>>> saved_;
};

} // namespace testsupport
