// How a request reaches its site: straight, or through the proxy the desktop names for it. The lean client opens its
// connections by it, so every answer, through a proxy too, is read by the one strict reader.
#pragma once

#include <QString>

class QUrl;

namespace update {

struct HttpRoute
{
    enum class Via { Direct, HttpProxy, Socks5 };
    Via via = Via::Direct;
    // The proxy's address and the credentials its address carried (none: none are sent).
    QString host;
    quint16 port = 0;
    QString user;
    QString password;

    bool direct() const { return via == Via::Direct; }
    bool operator==(const HttpRoute&) const = default;

    // The route the desktop's proxy settings give an address, as Qt reads them (environment, desktop settings),
    // the variables read in upper case too where Qt's reading has none: http_proxy for http, https_proxy (else
    // http_proxy) for https. An address no_proxy names, and a loopback address, never go through a proxy.
    static HttpRoute of(const QUrl& url);
    // True when the list (no_proxy's form: names, ".suffix", "*.suffix", "name:port", addresses, "*" for all) names
    // the host: the name itself or any name below it.
    static bool exempt(const QString& noProxy, const QString& host, int port);
};

} // namespace update
