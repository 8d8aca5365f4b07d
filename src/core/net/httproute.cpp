/*
 * Picks the route of one address in a fixed order, where the first rule that decides wins. An
 * empty host, a loopback host or one exempted by no_proxy goes direct before any proxy is looked
 * up. Next the system's proxy list is walked for an entry that can be used, and only when it
 * yields none are the upper-case variables tried. Both sources are turned into a route by the same
 * conversion, so a proxy type it doesn't handle, or one without a host, ends as a direct route.
 */
#include "core/net/httproute.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QUrl>

namespace update {

namespace {

// A variable in lower case, else in upper case; `upper` says which one it was.
QByteArray variable(const char* lower, const char* upperName, bool* upper = nullptr)
{
    QByteArray value = qgetenv(lower).trimmed();
    if (upper)
        *upper = false;
    // A value of blanks alone counts as unset, so the upper-case name is still tried.
    if (value.isEmpty()) {
        value = qgetenv(upperName).trimmed();
        if (upper)
            *upper = !value.isEmpty();
    }
    return value;
}

bool loopback(const QString& host)
{
    const QString name = host.toLower();
    if (name == QLatin1String("localhost") || name.endsWith(QLatin1String(".localhost")))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

HttpRoute routeOf(const QNetworkProxy& proxy)
{
    HttpRoute route;
    switch (proxy.type()) {
    case QNetworkProxy::HttpProxy:
    case QNetworkProxy::HttpCachingProxy:
        route.via = HttpRoute::Via::HttpProxy;
        break;
    case QNetworkProxy::Socks5Proxy:
        route.via = HttpRoute::Via::Socks5;
        break;
    default:
        return route;
    }
    // The kind is already set by now, so a fresh route is returned: a proxy without a host must
    // not pass for a usable one.
    if (proxy.hostName().isEmpty())
        return HttpRoute();
    route.host = proxy.hostName();
    route.port = proxy.port();
    route.user = proxy.user();
    route.password = proxy.password();
    return route;
}

// A proxy variable's value: "[scheme://][user[:password]@]host[:port]".
HttpRoute routeOfVariable(const QByteArray& value)
{
    const QString text = QString::fromLocal8Bit(value);
    // Without a scheme in front, "proxy:3128" would be parsed with "proxy" as its scheme.
    const QUrl url(text.contains(QLatin1String("://")) ? text : QStringLiteral("http://") + text);
    const QString scheme = url.scheme().toLower();
    const bool socks = scheme == QLatin1String("socks5") || scheme == QLatin1String("socks5h");
    if (!socks && scheme != QLatin1String("http"))
        return HttpRoute();
    return routeOf(QNetworkProxy(socks ? QNetworkProxy::Socks5Proxy : QNetworkProxy::HttpProxy, url.host(),
                                 quint16(url.port(socks ? 1080 : 8080)), url.userName(), url.password()));
}

} // namespace

bool HttpRoute::exempt(const QString& noProxy, const QString& host, int port)
{
    const QString name = host.toLower();
    for (QString entry : noProxy.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        entry = entry.trimmed().toLower();
        if (entry == QLatin1String("*"))
            return true;
        // "name:port" holds for that port only; an IPv6 address keeps its colons.
        const int colon = entry.lastIndexOf(QLatin1Char(':'));
        // One colon only marks a port: "site.org:8080" is compared by port and cut to "site.org",
        // while "::1" stays whole.
        if (colon > 0 && entry.indexOf(QLatin1Char(':')) == colon) {
            bool ok = false;
            const int only = entry.mid(colon + 1).toInt(&ok);
            if (!ok || only != port)
                continue;
            entry.truncate(colon);
        }
        if (entry.startsWith(QLatin1Char('[')) && entry.endsWith(QLatin1Char(']')))
            entry = entry.mid(1, entry.size() - 2);
        // Only the star goes here, the dot in the next step: "*.site.org" ends as "site.org".
        if (entry.startsWith(QLatin1String("*.")))
            entry.remove(0, 1);
        if (entry.startsWith(QLatin1Char('.')))
            entry.remove(0, 1);
        if (entry.endsWith(QLatin1Char('.')))
            entry.chop(1);
        if (entry.isEmpty())
            continue;
        if (name == entry || name.endsWith(QLatin1Char('.') + entry))
            return true;
    }
    return false;
}

HttpRoute HttpRoute::of(const QUrl& url)
{
    const QString host = url.host();
    const bool tls = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    if (host.isEmpty() || loopback(host) ||
        exempt(QString::fromLocal8Bit(variable("no_proxy", "NO_PROXY")), host, url.port(tls ? 443 : 80)))
        return HttpRoute();
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url));
    for (const QNetworkProxy& proxy : proxies) {
        // Direct access listed ahead of a proxy ends the walk, but the variables below are still
        // read.
        if (proxy.type() == QNetworkProxy::NoProxy || proxy.type() == QNetworkProxy::DefaultProxy)
            break;
        const HttpRoute route = routeOf(proxy);
        if (!route.direct())
            return route;
    }
    // Qt's own reading of the environment, where the desktop has no proxy library, knows only the lower-case names.
    bool upper = false;
    QByteArray value = tls ? variable("https_proxy", "HTTPS_PROXY", &upper) : QByteArray();
    if (value.isEmpty())
        value = variable("http_proxy", "HTTP_PROXY", &upper);
    // A lower-case value is not used here, even when it is set: the lookup above has had its say
    // on it.
    return upper ? routeOfVariable(value) : HttpRoute();
}

} // namespace update
