#include "core/net/fetchfailure.h"

#include <QNetworkReply>

#include <algorithm>

namespace update {

namespace {

// The socket-level words of both clients for a connection that never carried an answer.
bool isConnectionFailure(const QString& words)
{
    static const char* const kStarts[] = {"Connection refused", "Host ", "Connection closed", "Network ",
                                          "Socket ",           "Remote host closed", "Connection reset",
                                          "Connection timed out", "Temporary network failure", "TLS "};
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

// The network layer's words (the strict reader's, the client's for a connection), each in the user's. Those that
// carry a name ("Host %1 not found") are matched by their start and end.
struct Words
{
    const char* said;
    const char16_t* meant;
};
const Words kWords[] = {
    // The strict reader.
    {"not an HTTP answer", u"回答的开头不是状态行"},
    {"head too large", u"回答头过长"},
    {"unsupported Transfer-Encoding", u"不支持的传输编码"},
    {"bad Content-Length", u"内容长度无效"},
    {"conflicting Content-Length", u"给出了互相矛盾的内容长度"},
    {"stacked Content-Encoding", u"内容压缩了不止一层"},
    {"unsupported Content-Encoding", u"不支持的压缩方式"},
    {"corrupt compressed body", u"压缩的内容已损坏"},
    {"compressed twice, declared once", u"内容压缩了两次，却只声明了一次"},
    {"bad chunk size", u"分块长度无效"},
    {"bad chunk end", u"分块结尾无效"},
    {"chunk line too long", u"分块长度行过长"},
    {"trailer too long", u"回答尾部过长"},
    {"body too large", u"内容过大"},
    {"connection closed", u"回答没有传完连接就断开了"},
    {"bytes after the proxy's answer to CONNECT", u"代理服务器的回答后面多出了数据"},
    // The client, for a connection.
    {"Connection refused", u"网站拒绝连接"},
    {"Connection closed", u"网站断开了连接"},
    {"Remote host closed", u"网站断开了连接"},
    {"Connection timed out", u"连接超时"},
    {"Network unreachable", u"网络不通"},
    {"Temporary network failure", u"网络暂时不通"},
    {"Socket access denied", u"没有建立网络连接的权限"},
    {"Socket resources exhausted", u"系统的网络连接资源已用尽"},
    {"Socket error", u"网络连接出错"},
    {"TLS handshake failed", u"安全连接握手失败"},
    {"Proxy connection refused", u"代理服务器拒绝连接"},
    {"Proxy connection closed", u"代理服务器断开了连接"},
    {"Proxy connection timed out", u"代理服务器没有响应（超时）"},
    {"Proxy authentication required", u"代理服务器需要登录"},
    {"Proxy protocol error", u"代理服务器的回答格式错误"},
    {"Protocol error", u"协议错误"},
    {"Too many redirects", u"重定向次数过多"},
};

// "Host a.example not found" and "Proxy host a.example not found": the name, else null.
QString hostNotFound(const QString& words, bool* proxy)
{
    for (const bool viaProxy : {true, false}) {
        const QLatin1String start = viaProxy ? QLatin1String("Proxy host ") : QLatin1String("Host ");
        if (words.startsWith(start) && words.endsWith(QLatin1String(" not found"))) {
            *proxy = viaProxy;
            return words.mid(start.size(), words.size() - start.size() - 10).trimmed();
        }
    }
    return {};
}

} // namespace

QString FetchFailure::inWords(const QString& detail)
{
    const QString said = detail.trimmed();
    for (const Words& w : kWords)
        if (said == QLatin1String(w.said))
            return QString::fromUtf16(w.meant);
    bool proxy = false;
    if (const QString host = hostNotFound(said, &proxy); !host.isNull())
        return (proxy ? QStringLiteral("找不到代理服务器 ") : QStringLiteral("找不到网站 ")) + host;
    // Words no table holds (a library's, in English where its catalogue has none): the kind says it in Chinese.
    const bool latinWord = std::any_of(said.begin(), said.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    });
    return latinWord ? QString() : said;
}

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
        f.noLocation = r.httpStatus < 400 && r.location.trimmed().isEmpty();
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
    const QString words = inWords(detail);
    const QString after = words.isEmpty() ? QString() : QStringLiteral("（") + words + QStringLiteral("）");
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
        // The connection's end is what the kind says already.
        if (detail.startsWith(QLatin1String("Connection closed"), Qt::CaseInsensitive) ||
            detail.startsWith(QLatin1String("Remote host closed")))
            return QStringLiteral("网站的回答没有传完就断开了");
        return QStringLiteral("网站的回答没有传完就断开了") + after;
    case Kind::Unreachable: {
        bool proxy = false;
        if (!hostNotFound(detail, &proxy).isNull() || detail.startsWith(QLatin1String("Proxy "))) {
            // The desktop's proxy, not the site, could not be reached (or wants a login); or the site's name is
            // known nowhere.
            if (words.isEmpty())
                return QStringLiteral("连接不上代理服务器，请查看网络连接");
            return detail.startsWith(QLatin1String("Proxy authentication")) ? words
                                                                             : words + QStringLiteral("，请查看网络连接");
        }
        if (detail.startsWith(QLatin1String("Connection refused")))
            return QStringLiteral("网站拒绝连接，请查看网络连接");
        if (detail.startsWith(QLatin1String("Connection closed")) ||
            detail.startsWith(QLatin1String("Remote host closed")))
            return QStringLiteral("网站断开了连接"); // it was reached
        if (words.isEmpty())
            return QStringLiteral("连接不上网站，请查看网络连接");
        return QStringLiteral("连接不上网站（") + words + QStringLiteral("），请查看网络连接");
    }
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
        // A redirect that names no address to go to, or one that is no web address.
        if (noLocation)
            return QStringLiteral("网站没有给出跳转后的网址（HTTP %1）").arg(httpStatus);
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
    return words;
}

} // namespace update
