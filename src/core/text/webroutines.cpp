#include "core/text/webroutines.h"

#include "core/text/charsetdecision.h"
#include "core/text/charset.h"
#include "core/text/stringroutines.h"

#include <QDir>
#include <QFileInfo>

#include <cstring>

namespace core {

namespace {

const char kHex[] = "0123456789ABCDEF";

void appendPercent(QString& out, uchar byte)
{
    out.append(QLatin1Char('%'));
    out.append(QLatin1Char(kHex[byte >> 4]));
    out.append(QLatin1Char(kHex[byte & 0xF]));
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// Calls `visit` with the GBK bytes of each character of the text (one or two bytes; "?" for a character GBK lacks).
template <typename Visit> void forEachGbkCharacter(const QString& text, Visit visit)
{
    const QByteArray bytes = charset::toGbk(text, charset::Unencodable::Question);
    const uchar* p = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        // Lead bytes of double-byte codes are 0x81 … 0xFE; 0x80 (the euro sign) stands alone.
        const qsizetype width = (p[i] >= 0x81 && p[i] <= 0xFE && i + 1 < n) ? 2 : 1;
        visit(p + i, width);
        i += width;
    }
}

} // namespace

QString CharsetName(const QString& label, const QString& defaultCharset)
{
    QString cs = label;
    cs.replace(QLatin1Char('_'), QLatin1Char('-'));
    // gb2312 in any spelling ("gb2312-80", "GB_2312", "GB2312_1980") is named "gb2312"; "GB2312" keeps its case.
    QString compact = cs;
    compact.remove(QLatin1Char('-'));
    if ((cs.startsWith(QLatin1String("gb2"), Qt::CaseInsensitive) ||
         compact.startsWith(QLatin1String("gb2312"), Qt::CaseInsensitive)) &&
        cs.compare(QLatin1String("gb2312"), Qt::CaseInsensitive) != 0)
        cs = QStringLiteral("gb2312");
    if (label.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
        cs = defaultCharset;
    if (label.size() > 3 && label.startsWith(QLatin1String("utf8"), Qt::CaseInsensitive))
        cs = QStringLiteral("utf-8");
    if (cs.isEmpty() || !charset::isKnown(cs))
        cs = QStringLiteral("gb2312");
    return cs;
}

QString BytesToText(const QByteArray& bytes, QString& charset, const QString& defaultCharset)
{
    if (bytes.isEmpty())
        return QString();
    charset = CharsetName(charset, defaultCharset);
    return charset::decode(bytes, charset);
}

namespace {

bool endsCharsetValue(QChar c)
{
    return c.isSpace() || c == u'"' || c == u'\'' || c == u'/' || c == u';' || c == u'>' || c == u',' || c == u'?';
}

// Where the value after the first "key" (letter case ignored) lies, past blanks and an opening quote; false when the
// key is missing or its value empty.
bool findDeclaredValue(QStringView text, QLatin1StringView key, qsizetype from, qsizetype& start, qsizetype& end)
{
    const qsizetype at = IndexOfNoCase(text, QString(key), from);
    if (at < 0)
        return false;
    start = at + key.size();
    while (start < text.size() && (text[start].isSpace() || text[start] == u'"' || text[start] == u'\''))
        ++start;
    end = start;
    while (end < text.size() && !endsCharsetValue(text[end]))
        ++end;
    return end > start;
}

// Every "charset=" value of the page, and the "encoding=" value of an XML declaration, made to name gb2312.
QString declareGb2312(const QString& text)
{
    QString out;
    qsizetype copied = 0, from = 0, start = 0, end = 0;
    const QLatin1StringView key("charset=");
    while (from < text.size()) {
        const qsizetype at = IndexOfNoCase(text, QString(key), from);
        if (at < 0)
            break;
        if (findDeclaredValue(text, key, at, start, end)) {
            out.append(QStringView(text).mid(copied, start - copied)).append(QLatin1String("gb2312"));
            copied = end;
        }
        from = at + key.size();
    }
    if (text.startsWith(QLatin1String("<?xml"))) {
        const qsizetype close = text.indexOf(QLatin1String("?>"));
        if (findDeclaredValue(text, QLatin1StringView("encoding="), 0, start, end) && (close < 0 || start < close) &&
            start >= copied) {
            out.append(QStringView(text).mid(copied, start - copied)).append(QLatin1String("gb2312"));
            copied = end;
        }
    }
    if (copied == 0)
        return text;
    out.append(QStringView(text).mid(copied));
    return out;
}

} // namespace

PageText DecodePage(const QByteArray& bytes, const QString& headerCharset, const QString& defaultCharset)
{
    PageText page;
    QString header = headerCharset.trimmed();
    if (header.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
        header = defaultCharset;
    if (bytes.isEmpty()) {
        page.charset = CharsetName(header.isEmpty() ? QStringLiteral("gb2312") : header, defaultCharset);
        return page;
    }
    CharsetReading read = CharsetDecision::readDocument(bytes, header);
    // Nothing declared and no UTF-8: the program's own name for the GB family, as the page would have had it.
    const bool undeclared = read.source == CharsetReading::Source::Bytes && !read.lied;
    page.charset = undeclared && charset::iconvName(read.charset) == "GB18030"
                       ? QStringLiteral("gb2312")
                       : CharsetName(read.charset.isEmpty() ? QStringLiteral("gb2312") : read.charset, defaultCharset);
    page.ok = read.readable;
    page.refusal = read.refusal();
    page.broken = read.broken;
    page.text = page.charset.compare(QLatin1String("gb2312"), Qt::CaseInsensitive) == 0 ? std::move(read.text)
                                                                                        : declareGb2312(read.text);
    return page;
}

namespace {

// The parts of an address (RFC 3986, appendix B).
struct UrlParts
{
    QString scheme;
    bool hasAuthority = false;
    QString authority;
    QString path;
    bool hasQuery = false;
    QString query;
    bool hasFragment = false;
    QString fragment;
};

bool isSchemeChar(QChar c, bool first)
{
    const char16_t u = c.unicode();
    const bool alpha = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
    return first ? alpha : alpha || (u >= '0' && u <= '9') || u == '+' || u == '-' || u == '.';
}

// The scheme an address begins with ("http" of ‹http://h/›), or empty: a link ‹第1章:上.htm› has none.
QString schemeOf(QStringView s)
{
    qsizetype i = 0;
    while (i < s.size() && isSchemeChar(s[i], i == 0))
        ++i;
    return (i > 0 && i < s.size() && s[i] == u':') ? s.left(i).toString() : QString();
}

UrlParts parseUrl(QStringView s)
{
    UrlParts p;
    p.scheme = schemeOf(s);
    qsizetype i = p.scheme.isEmpty() ? 0 : p.scheme.size() + 1;
    if (s.mid(i).startsWith(u"//")) {
        qsizetype end = i + 2;
        while (end < s.size() && s[end] != u'/' && s[end] != u'?' && s[end] != u'#')
            ++end;
        p.hasAuthority = true;
        p.authority = s.mid(i + 2, end - i - 2).toString();
        i = end;
    }
    qsizetype end = i;
    while (end < s.size() && s[end] != u'?' && s[end] != u'#')
        ++end;
    p.path = s.mid(i, end - i).toString();
    i = end;
    if (i < s.size() && s[i] == u'?') {
        end = s.indexOf(u'#', i);
        if (end < 0)
            end = s.size();
        p.hasQuery = true;
        p.query = s.mid(i + 1, end - i - 1).toString();
        i = end;
    }
    if (i < s.size() && s[i] == u'#') {
        p.hasFragment = true;
        p.fragment = s.mid(i + 1).toString();
    }
    return p;
}

QString composeUrl(const UrlParts& p)
{
    // One allocation: a long novel's 50,000 links and stored addresses each pass here, several times.
    QString out;
    out.reserve(p.scheme.size() + 1 + (p.hasAuthority ? 2 + p.authority.size() : 0) + p.path.size() +
                (p.hasQuery ? 1 + p.query.size() : 0) + (p.hasFragment ? 1 + p.fragment.size() : 0));
    if (!p.scheme.isEmpty()) {
        out += p.scheme;
        out += QLatin1Char(':');
    }
    if (p.hasAuthority) {
        out += QLatin1String("//");
        out += p.authority;
    }
    out += p.path;
    if (p.hasQuery) {
        out += QLatin1Char('?');
        out += p.query;
    }
    if (p.hasFragment) {
        out += QLatin1Char('#');
        out += p.fragment;
    }
    return out;
}

// True when a segment of the path is "." or "..": without one, removing dot segments leaves the path as it is.
bool hasDotSegment(QStringView path)
{
    // Every address of a long list passes here, several times: a segment is looked at only where it starts with ".".
    const char16_t* p = path.utf16();
    const qsizetype n = path.size();
    for (qsizetype start = 0; start < n;) {
        if (p[start] == u'.') {
            const qsizetype len = (start + 1 < n && p[start + 1] == u'.') ? 2 : 1;
            if (start + len == n || p[start + len] == u'/')
                return true;
        }
        while (start < n && p[start] != u'/')
            ++start;
        ++start;
    }
    return false;
}

// RFC 3986, 5.2.4.
QString removeDotSegments(const QString& path)
{
    // Most paths hold dots only in their names (‹/b/1.htm›): they come back as they are, at the cost of one look.
    if (!hasDotSegment(path))
        return path;
    QString in = path;
    QString out;
    const auto dropLastSegment = [&out] {
        const qsizetype slash = out.lastIndexOf(QLatin1Char('/'));
        out.truncate(slash < 0 ? 0 : slash);
    };
    while (!in.isEmpty()) {
        if (in.startsWith(QLatin1String("../"))) {
            in.remove(0, 3);
        } else if (in.startsWith(QLatin1String("./"))) {
            in.remove(0, 2);
        } else if (in.startsWith(QLatin1String("/./"))) {
            in.remove(0, 2);
        } else if (in == QLatin1String("/.")) {
            in = QStringLiteral("/");
        } else if (in.startsWith(QLatin1String("/../"))) {
            in.remove(0, 3);
            dropLastSegment();
        } else if (in == QLatin1String("/..")) {
            in = QStringLiteral("/");
            dropLastSegment();
        } else if (in == QLatin1String(".") || in == QLatin1String("..")) {
            in.clear();
        } else {
            qsizetype next = in.indexOf(QLatin1Char('/'), in.startsWith(QLatin1Char('/')) ? 1 : 0);
            if (next < 0)
                next = in.size();
            out += in.left(next);
            in.remove(0, next);
        }
    }
    return out;
}

bool isWebScheme(const QString& scheme)
{
    return scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ||
           scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

// Browsers read "\" as "/" in the address part of a web link (not in its query or fragment).
QString slashesForBackslashes(const QString& link)
{
    qsizetype end = link.size();
    for (QChar stop : {QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = link.indexOf(stop);
        if (at >= 0 && at < end)
            end = at;
    }
    // Most links hold none: they are handed back shared, not copied (writing into the copy would detach it).
    const qsizetype first = link.indexOf(QLatin1Char('\\'));
    if (first < 0 || first >= end)
        return link;
    QString out = link;
    for (qsizetype i = first; i < end; ++i)
        if (out.at(i) == u'\\')
            out[i] = u'/';
    return out;
}

// As a browser reads an href: outer blanks and control characters dropped, tabs and line breaks inside removed.
QString cleanLink(const QString& link)
{
    QString t = link.trimmed();
    t.remove(QLatin1Char('\t'));
    t.remove(QLatin1Char('\n'));
    t.remove(QLatin1Char('\r'));
    return t;
}

} // namespace

namespace {

// The base address of a page's links, taken apart once per thread rather than once per link (four strings made and
// freed for each of a long novel's 50,000 links), with what the common links are joined to.
struct BaseAddress
{
    UrlParts parts;
    QString origin;     // scheme and authority as written ("http://h", "file://", "" for a bare path)
    QString folder;     // the path up to its last "/" ("/" for a site without a path)
    bool plainFolder;   // the folder holds no dot segment: a plain link is joined to it as it stands
    bool web;           // an http(s) address with a host
    bool local;         // a path on disk, or a file address
};

const BaseAddress& baseAddress(const QString& base)
{
    thread_local bool parsed = false;
    thread_local QString last;
    thread_local BaseAddress b;
    // The same base is handed in shared for every link of a page: its identity tells before its characters.
    if (!parsed || ((base.constData() != last.constData() || base.size() != last.size()) && base != last)) {
        b.parts = parseUrl(QStringView(base).trimmed());
        UrlParts origin;
        origin.scheme = b.parts.scheme;
        origin.hasAuthority = b.parts.hasAuthority;
        origin.authority = b.parts.authority;
        b.origin = composeUrl(origin);
        b.folder = (b.parts.hasAuthority && b.parts.path.isEmpty())
                       ? QStringLiteral("/")
                       : b.parts.path.left(b.parts.path.lastIndexOf(QLatin1Char('/')) + 1);
        b.plainFolder = !hasDotSegment(b.folder);
        const UrlParts& p = b.parts;
        b.web = isWebScheme(p.scheme) && p.hasAuthority;
        b.local = (p.scheme.compare(QLatin1String("file"), Qt::CaseInsensitive) == 0) ||
                  (p.scheme.isEmpty() && !p.hasAuthority && p.path.startsWith(QLatin1Char('/')));
        last = base;
        parsed = true;
    }
    return b;
}

// Nearly every link of a contents page is a plain one: printable ASCII without blanks or backslashes, no scheme
// but http(s) and no dot segment in its path. Such a link resolves to the base's origin and folder joined to it as
// it stands (or to itself); anything else is taken apart. `resolved` is set when the link was plain.
bool resolvePlainLink(const BaseAddress& b, const QString& link, QString& resolved)
{
    const qsizetype n = link.size();
    if (n == 0)
        return false;
    const char16_t* p = reinterpret_cast<const char16_t*>(link.utf16());
    qsizetype pathEnd = n; // the first "?" or "#"
    bool colon = false;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c <= u' ' || c >= 0x7F || c == u'\\')
            return false;
        if (pathEnd == n && (c == u'?' || c == u'#'))
            pathEnd = i;
        else if (pathEnd == n && c == u':')
            colon = true;
    }
    const QStringView path = QStringView(link).first(pathEnd);
    if (path.isEmpty() || hasDotSegment(path))
        return false;
    if (colon) {
        // An http(s) address with its host is its own resolution.
        for (const QLatin1StringView scheme : {QLatin1StringView("http://"), QLatin1StringView("https://")}) {
            if (path.startsWith(scheme, Qt::CaseInsensitive)) {
                resolved = link;
                return true;
            }
        }
        return false;
    }
    if (path.startsWith(u"//"))
        return false;
    if (path.front() == u'/') {
        resolved = b.origin + link;
        return true;
    }
    if (!b.plainFolder)
        return false;
    // Made at its size and filled: three appends cost more than the copy.
    resolved = QString(b.origin.size() + b.folder.size() + n, Qt::Uninitialized);
    QChar* out = resolved.data();
    for (const QString* part : {&b.origin, &b.folder, &link}) {
        std::memcpy(out, part->constData(), size_t(part->size()) * sizeof(QChar));
        out += part->size();
    }
    return true;
}

} // namespace

QString ResolveUrl(const QString& base, const QString& link)
{
    const BaseAddress& address = baseAddress(base);
    const UrlParts& b = address.parts;
    const bool webBase = address.web;
    if (!webBase && !address.local)
        return QString();
    QString plain;
    if (resolvePlainLink(address, link, plain))
        return plain;

    QString t = cleanLink(link);
    const QString linkScheme = schemeOf(t);
    if (linkScheme.isEmpty() || isWebScheme(linkScheme))
        t = slashesForBackslashes(t);
    UrlParts r = parseUrl(t);
    if (!r.scheme.isEmpty()) {
        if (!isWebScheme(r.scheme))
            return QString();
        // ‹http:12.htm› on an http page is a relative link, as browsers read it.
        if (r.hasAuthority || r.scheme.compare(b.scheme, Qt::CaseInsensitive) != 0) {
            r.path = removeDotSegments(r.path);
            return composeUrl(r);
        }
        r.scheme.clear();
    }

    UrlParts out;
    out.scheme = b.scheme;
    if (r.hasAuthority) {
        if (!webBase)
            return QString(); // no other host is reached from a page on disk
        out.hasAuthority = true;
        out.authority = r.authority;
        out.path = removeDotSegments(r.path);
        out.hasQuery = r.hasQuery;
        out.query = r.query;
    } else {
        out.hasAuthority = b.hasAuthority;
        out.authority = b.authority;
        if (r.path.isEmpty()) {
            // A base written with dot segments names the page without them, as a browser reads its address.
            out.path = hasDotSegment(b.path) ? removeDotSegments(b.path) : b.path;
            out.hasQuery = r.hasQuery || b.hasQuery;
            out.query = r.hasQuery ? r.query : b.query;
        } else {
            if (r.path.startsWith(QLatin1Char('/'))) {
                out.path = removeDotSegments(r.path);
            } else {
                const qsizetype slash = b.path.lastIndexOf(QLatin1Char('/'));
                const QString merged =
                    (b.hasAuthority && b.path.isEmpty()) ? QLatin1Char('/') + r.path : b.path.left(slash + 1) + r.path;
                out.path = removeDotSegments(merged);
            }
            out.hasQuery = r.hasQuery;
            out.query = r.query;
        }
    }
    out.hasFragment = r.hasFragment;
    out.fragment = r.fragment;
    return composeUrl(out);
}

bool IsAddressKey(QStringView s)
{
    // Every stored and linked address of a long novel comes here: read once, character by character.
    const char16_t* p = s.utf16();
    const qsizetype n = s.size();
    // The fixed parts are compared in place (a library call each cost more than the rest of a short address).
    const auto holdsAt = [p, n](qsizetype at, const char* text) {
        for (; *text; ++at, ++text)
            if (at >= n || p[at] != char16_t(*text))
                return false;
        return true;
    };
    const bool https = holdsAt(0, "https://");
    if (!https && !holdsAt(0, "http://"))
        return false;
    qsizetype i = https ? 8 : 7;
    const qsizetype hostStart = i;
    for (; i < n && p[i] != u'/' && p[i] != u'?' && p[i] != u'#'; ++i) {
        const char16_t c = p[i];
        if (c <= 0x20 || c >= 0x80 || (c >= u'A' && c <= u'Z'))
            return false;
    }
    const qsizetype portLength = https ? 4 : 3;
    if (i == hostStart || (i - hostStart >= portLength && holdsAt(i - portLength, https ? ":443" : ":80")))
        return false;
    if (i >= n || p[i] != u'/' || (i + 1 < n && p[i + 1] == u'/'))
        return false;
    const qsizetype pathStart = i;
    for (; i < n && p[i] != u'?' && p[i] != u'#'; ++i)
        if (p[i] == u'\\')
            return false;
    if (hasDotSegment(s.sliced(pathStart, i - pathStart)) || QChar::isSpace(p[n - 1]))
        return false;
    for (; i < n; ++i)
        if (p[i] == u'#')
            return false;
    return true;
}

QString AddressKey(const QString& address)
{
    if (IsAddressKey(address))
        return address;
    UrlParts p = parseUrl(QStringView(address).trimmed());
    p.hasFragment = false;
    p.fragment.clear();
    if (!isWebScheme(p.scheme) || !p.hasAuthority)
        return composeUrl(p);
    p.scheme = p.scheme.toLower();
    p.path = slashesForBackslashes(p.path);
    // ‹http://h//h2/p›: an older join put the site root before a link ‹//h2/p›.
    if (p.path.startsWith(QLatin1String("//"))) {
        const qsizetype end = p.path.indexOf(QLatin1Char('/'), 2);
        const QString host = p.path.mid(2, end < 0 ? -1 : end - 2);
        if (host.contains(QLatin1Char('.')) || host.contains(QLatin1Char(':'))) {
            p.authority = host;
            p.path = end < 0 ? QString() : p.path.mid(end);
        }
    }
    p.authority = p.authority.toLower();
    const QLatin1String defaultPort(p.scheme == QLatin1String("https") ? ":443" : ":80");
    if (p.authority.endsWith(defaultPort))
        p.authority.chop(defaultPort.size());
    p.path = removeDotSegments(p.path);
    if (p.path.isEmpty())
        p.path = QStringLiteral("/");
    return composeUrl(p);
}

void SplitPageUrl(const QString& address, QString& root, QString& directory)
{
    // Directory: the address up to the last "/" of its path; the slash or slashes before the last segment dropped.
    qsizetype end = address.size();
    for (QChar stop : {QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = address.indexOf(stop);
        if (at >= 0 && at < end)
            end = at;
    }
    const qsizetype authority = address.indexOf(QLatin1String("://"));
    const qsizetype pathStart = authority < 0 ? 0 : address.indexOf(QLatin1Char('/'), authority + 3);
    const qsizetype slash = address.lastIndexOf(QLatin1Char('/'), end - 1 < 0 ? 0 : end - 1);
    if (pathStart < 0 || pathStart >= end || slash < pathStart) {
        directory = address.left(end); // "http://host.com" is a site, not a page on one
    } else {
        qsizetype cut = slash;
        while (cut > pathStart && address[cut - 1] == QLatin1Char('/'))
            --cut;
        directory = address.left(cut);
    }

    // Root: scheme and host of the first absolute http(s) address in the text.
    const qsizetype http = address.indexOf(QLatin1String("http://"), 0, Qt::CaseInsensitive);
    const qsizetype https = address.indexOf(QLatin1String("https://"), 0, Qt::CaseInsensitive);
    if (http < 0 && https < 0) {
        root.clear();
        return;
    }
    const bool secure = https >= 0 && (http < 0 || https < http);
    const QString scheme = secure ? QStringLiteral("https://") : QStringLiteral("http://");
    root = scheme + GetBetween(address.mid(secure ? https : http), scheme, QStringLiteral("/"));
    if (!root.endsWith(QLatin1Char('/')))
        root.append(QLatin1Char('/'));
}

QString UrlEncodeAnsi(const QString& text)
{
    QString out;
    out.reserve(text.size() * 6);
    forEachGbkCharacter(text, [&](const uchar* b, qsizetype width) {
        for (qsizetype i = 0; i < width; ++i)
            appendPercent(out, b[i]);
    });
    return out;
}

QString UrlEncodeDbcs(const QString& text)
{
    QString out;
    out.reserve(text.size() * 3);
    forEachGbkCharacter(text, [&](const uchar* b, qsizetype width) {
        if (width == 2) {
            appendPercent(out, b[0]);
            appendPercent(out, b[1]);
        } else if (b[0] == '%') {
            out.append(QLatin1String("%25"));
        } else if (b[0] < 0x80) {
            out.append(QLatin1Char(static_cast<char>(b[0])));
        } else {
            appendPercent(out, b[0]);
        }
    });
    return out;
}

QString UrlEncodeUtf8(const QString& text)
{
    QString out;
    out.reserve(text.size() * 3);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c.unicode() < 0x80) {
            out.append(c);
            continue;
        }
        // One code point: a surrogate pair together, a lone surrogate as U+FFFD.
        const qsizetype width = (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) ? 2 : 1;
        const QByteArray utf8 = QStringView(text).mid(i, width).toUtf8();
        for (char b : utf8)
            appendPercent(out, static_cast<uchar>(b));
        i += width - 1;
    }
    return out;
}

QString UrlDecodeHex(const QString& sixChars)
{
    QString digits = sixChars;
    digits.remove(QLatin1Char('%'));
    if (digits.size() < 4)
        return sixChars;
    int v[4];
    for (int i = 0; i < 4; ++i) {
        v[i] = hexValue(digits[i]);
        if (v[i] < 0)
            return sixChars;
    }
    QByteArray bytes;
    bytes.append(static_cast<char>(v[0] * 16 + v[1]));
    bytes.append(static_cast<char>(v[2] * 16 + v[3]));
    return charset::fromGbk(bytes);
}

QString UrlDecode(const QString& text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype p = text.indexOf(QLatin1Char('%'), i);
        if (p < 0) {
            out.append(QStringView(text).mid(i));
            break;
        }
        out.append(QStringView(text).mid(i, p - i));
        const auto hexAt = [&](qsizetype k) { return k < n && hexValue(text[k]) >= 0; };
        if (p + 3 <= n && text[p + 1] == QLatin1Char('2') && text[p + 2] == QLatin1Char('5')) {
            out.append(QLatin1Char('%')); // "%25", as UrlEncodeDbcs writes a "%" (never a GBK lead byte)
            i = p + 3;
        } else if (p + 6 <= n && hexAt(p + 1) && hexAt(p + 2) && text[p + 3] == QLatin1Char('%') && hexAt(p + 4) &&
                   hexAt(p + 5)) {
            out.append(UrlDecodeHex(text.mid(p, 6)));
            i = p + 6;
        } else {
            out.append(QLatin1Char('%'));
            i = p + 1;
        }
    }
    return out;
}

QString HtmlDecode(const QString& text)
{
    static const struct
    {
        const char16_t* found;
        const char16_t* replacement;
    } steps[] = {
        {u"&quot;", u"\""},       {u"&nbsp;", u" "}, {u"&lt;", u"<"},        {u"&gt;", u">"},
        {u"<br>", u"\r\n"},       {u"&#91;", u"["},  {u"&#93;", u"]"},       {u"&amp;", u"&"},
        {u"&#13;&#10;", u"\r\n"}, {u"&#39;", u"'"},  {u"&#183;", u"\u00B7"},
    };
    QString out = text;
    if (!out.contains(QLatin1Char('&')) && !out.contains(QLatin1Char('<')))
        return out;
    for (const auto& step : steps)
        out.replace(QString::fromUtf16(step.found), QString::fromUtf16(step.replacement), Qt::CaseSensitive);
    return out;
}

QString HtmlEncode(const QString& value)
{
    if (value.isNull())
        return QString();
    QString out;
    out.reserve(value.size() + value.size() / 4);
    for (QChar c : value) {
        switch (c.unicode()) {
        case '<':
            out.append(QLatin1String("&lt;"));
            break;
        case '>':
            out.append(QLatin1String("&gt;"));
            break;
        case '\r':
            out.append(QLatin1String("<br>"));
            break;
        case ' ':
            out.append(QLatin1String("&nbsp;"));
            break;
        default:
            out.append(c);
        }
    }
    return out;
}

QString PlainTextToHtml(const QString& text)
{
    if (text.isNull())
        return QString();
    QString out;
    out.reserve(text.size() + text.size() / 4);
    AppendPlainTextAsHtml(out, text);
    return out;
}

void AppendPlainTextAsHtml(QString& out, QStringView text)
{
    // Each line end (CR LF, LF or CR) becomes "<br>" and a line feed, which keeps the page's source in lines.
    AppendReplacing(out, text, [](QStringView t, qsizetype i) {
        switch (t[i].unicode()) {
        case ' ':
            return QLatin1StringView("&nbsp;");
        case '\r':
            return QLatin1StringView("<br>\n");
        case '\n':
            return i > 0 && t[i - 1] == u'\r' ? QLatin1StringView("") : QLatin1StringView("<br>\n");
        default:
            return MarkupEntity(t[i]);
        }
    });
}

} // namespace core
