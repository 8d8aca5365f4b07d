#include "core/platform/fetchfailure.h"

#include <QNetworkReply>

namespace update {

namespace {

// The socket-level words of both clients for a connection that never carried an answer.
bool isConnectionFailure(const QString& words)
{
    static const char* const kStarts[] = {"Connection refused", "Host ", "Connection closed", "Network ",
                                          "Socket ",           "Remote host closed", "Connection reset",
                                          "Connection timed out", "Temporary network failure"};
    for (const char* start : kStarts)
        if (words.startsWith(QLatin1String(start)))
            return true;
    return false;
}

// The message of an answer cut off at its size cap (HttpFetcher::sizeCapMessage).
bool isSizeCap(const QString& words)
{
    return words.startsWith(QStringLiteral("网页内容超过")) && words.endsWith(QStringLiteral("已停止下载"));
}

bool mentionsDecompression(const QString& words)
{
    return words.contains(QLatin1String("compress"), Qt::CaseInsensitive);
}

} // namespace

FetchFailure FetchFailure::of(const FetchResult& r)
{
    FetchFailure f;
    if (r.ok())
        return f;
    f.httpStatus = r.httpStatus;
    f.proxyAnswered = r.proxyAnswered;
    if (r.stopped) {
        f.kind = Kind::Stopped;
        return f;
    }
    if (r.timedOut) {
        f.kind = Kind::TimedOut;
        return f;
    }
    if (!r.errorText.isEmpty()) {
        // Our own words: the size cap, or an address that is not fetched.
        f.detail = r.errorText;
        f.kind = isSizeCap(r.errorText) ? Kind::TooLarge : Kind::Refused;
        return f;
    }
    f.detail = r.replyError.trimmed();
    // The plain-http client's tag for a malformed answer: the kind says as much, the detail keeps the why.
    const QLatin1String malformedTag("Malformed answer: ");
    const bool taggedMalformed = f.detail.startsWith(malformedTag);
    if (taggedMalformed)
        f.detail = f.detail.mid(malformedTag.size()).trimmed();
    while (f.detail.endsWith(QLatin1Char(':')))
        f.detail = f.detail.chopped(1).trimmed(); // "Decompression failed: " with nothing after it
    const int error = r.networkError;
    if (error == QNetworkReply::SslHandshakeFailedError) {
        f.kind = Kind::Untrusted;
        return f;
    }
    if (error == QNetworkReply::TooManyRedirectsError) {
        f.kind = Kind::RedirectLoop;
        f.detail.clear(); // the kind says it all
        return f;
    }
    // A redirect whose own answer is malformed was refused for its framing, not sent anywhere.
    if (r.httpStatus >= 300 && !(taggedMalformed && r.httpStatus < 400) &&
        (error == 0 || (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownServerError) ||
         r.replyError.startsWith(QLatin1String("HTTP ")) ||
         r.replyError.startsWith(QLatin1String("Error transferring")))) {
        f.kind = Kind::HttpStatus;
        return f;
    }
    if (mentionsDecompression(r.replyError)) {
        f.kind = Kind::Undecodable;
        return f;
    }
    if (error == QNetworkReply::TimeoutError) {
        f.kind = Kind::TimedOut;
        return f;
    }
    if (error == QNetworkReply::ProtocolFailure || error == QNetworkReply::ProtocolUnknownError ||
        error == QNetworkReply::ProtocolInvalidOperationError) {
        f.kind = Kind::Malformed;
        return f;
    }
    // The connection failed: before any answer (the site could not be reached), or after its status line came (the
    // answer was cut off; the site was there).
    const bool connectionFailed = (error > 0 && error < QNetworkReply::ContentAccessDenied) ||
                                  error == QNetworkReply::UnknownNetworkError ||
                                  (!taggedMalformed && (r.replyError.isEmpty() || isConnectionFailure(r.replyError)));
    if (connectionFailed) {
        f.kind = r.httpStatus == 0 ? Kind::Unreachable : Kind::CutOff;
        return f;
    }
    // The lean client's reader found the answer malformed.
    f.kind = Kind::Malformed;
    return f;
}

FetchFailure FetchFailure::undecodable(const QString& detail)
{
    FetchFailure f;
    f.kind = Kind::Undecodable;
    f.detail = detail;
    return f;
}

QString FetchFailure::text(const QString& page) const
{
    const QString after = detail.isEmpty() ? QString() : QStringLiteral("（") + detail + QStringLiteral("）");
    switch (kind) {
    case Kind::None:
        return QString();
    case Kind::Stopped:
        return QStringLiteral("已停止");
    case Kind::TimedOut:
        return QStringLiteral("网站没有响应（超时），请查看网络连接");
    case Kind::Untrusted:
        return QStringLiteral("网站的安全证书不受信任") + after;
    case Kind::CutOff:
        return QStringLiteral("网站的回答没有传完就断开了") + after;
    case Kind::Unreachable:
        if (detail.startsWith(QLatin1String("Proxy "))) // the desktop's proxy, not the site, could not be reached
            return QStringLiteral("连接不上代理服务器（") + detail + QStringLiteral("），请查看网络连接");
        if (detail.startsWith(QLatin1String("Connection refused")))
            return QStringLiteral("网站拒绝连接，请查看网络连接");
        if (detail.startsWith(QLatin1String("Host ")))
            return QStringLiteral("找不到网站（") + detail + QStringLiteral("），请查看网络连接");
        if (detail.startsWith(QLatin1String("Connection closed")) ||
            detail.startsWith(QLatin1String("Remote host closed")))
            return QStringLiteral("网站断开了连接（") + detail + QStringLiteral("）"); // it was reached
        if (detail.isEmpty())
            return QStringLiteral("连接不上网站，请查看网络连接");
        return QStringLiteral("连接不上网站（") + detail + QStringLiteral("），请查看网络连接");
    case Kind::HttpStatus:
        if (httpStatus >= 500)
            return QStringLiteral("网站出错（HTTP %1）").arg(httpStatus);
        if (httpStatus == 401)
            return page + QStringLiteral("需要登录才能访问（HTTP 401）");
        if (httpStatus == 407) // a site may answer so too, and then no proxy is to blame
            return proxyAnswered ? QStringLiteral("代理服务器需要登录（HTTP 407）")
                                 : QStringLiteral("网站要求代理认证（HTTP 407）");
        if (httpStatus >= 400)
            return page + QStringLiteral("不存在（HTTP %1）").arg(httpStatus);
        if (httpStatus == 304) // "not modified" to a request that asked nothing of the kind: nothing came
            return emptyText(page) + QStringLiteral("（HTTP 304）");
        return page + QStringLiteral("被转到无效的地址（HTTP %1）").arg(httpStatus);
    case Kind::RedirectLoop:
        return page + QStringLiteral("重定向次数过多，无法打开") + after;
    case Kind::Malformed:
        return QStringLiteral("网站的回答格式错误") + after;
    case Kind::TooLarge:
    case Kind::Refused:
        return detail;
    case Kind::Undecodable:
        return detail.isEmpty() || mentionsDecompression(detail) ? page + QStringLiteral("内容无法解码") + after
                                                                 : detail;
    }
    return detail;
}

} // namespace update
