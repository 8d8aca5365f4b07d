/*
 * Turns downloaded bytes into text, stores bytes on disk, cuts page addresses apart, and converts
 * percent-encoding and a few HTML entities. The functions keep no state between calls and can be
 * used in any order. Both GBK encoders walk their text through forEachGbkCharacter, and UrlDecode
 * hands each "%XX%YY" it finds to UrlDecodeHex. Decoding reads GBK only, so the output of
 * UrlEncodeUtf8 does not come back through UrlDecode.
 */
#include "core/webroutines.h"

#include "core/platform/charset.h"
#include "core/stringroutines.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace core {

namespace {

const char kHex[] = "0123456789ABCDEF";

// The high four bits pick the first digit and the low four the second: 0xD6 gives 13 and 6, so
// "%D6". The byte must be unsigned, or the shift could give a negative index.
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
    // No digit has this value, so callers test and convert with one call.
    return -1;
}

// Calls `visit` with the GBK bytes of each character of the text (one or two bytes; "?" for a character GBK lacks).
template <typename Visit> void forEachGbkCharacter(const QString& text, Visit visit)
{
    // Named so that the bytes outlive the loop: `p` points into them, and visitors get that
    // pointer for the length of the call only.
    const QByteArray bytes = charset::toGbk(text, charset::Unencodable::Question);
    const uchar* p = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    // The bytes D6 D0 61 are visited as one pair and one single byte. A lead byte with nothing
    // after it counts as single, so no visitor reads past the end.
    for (qsizetype i = 0; i < n;) {
        // Lead bytes of double-byte codes are 0x81 … 0xFE; 0x80 (the euro sign) stands alone.
        const qsizetype width = (p[i] >= 0x81 && p[i] <= 0xFE && i + 1 < n) ? 2 : 1;
        visit(p + i, width);
        i += width;
    }
}

} // namespace

QString BytesToText(const QByteArray& bytes, QString& charset, const QString& defaultCharset)
{
    if (bytes.isEmpty())
        return QString();
    // The rewriting is done on a copy: the tests for "none" and "utf8" below still look at the
    // name as the caller gave it.
    QString cs = charset;
    cs.replace(QLatin1Char('_'), QLatin1Char('-'));
    // gb2312 in any spelling ("gb2312-80", "GB_2312", "GB2312_1980") is named "gb2312"; "GB2312" keeps its case.
    QString compact = cs;
    compact.remove(QLatin1Char('-'));
    // "gb2312-80" passes the first test; "GB_2312", by now "GB-2312", passes only the second,
    // without its hyphen.
    if ((cs.startsWith(QLatin1String("gb2"), Qt::CaseInsensitive) ||
         compact.startsWith(QLatin1String("gb2312"), Qt::CaseInsensitive)) &&
        cs.compare(QLatin1String("gb2312"), Qt::CaseInsensitive) != 0)
        cs = QStringLiteral("gb2312");
    if (charset.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
        cs = defaultCharset;
    if (charset.size() > 3 && charset.startsWith(QLatin1String("utf8"), Qt::CaseInsensitive))
        cs = QStringLiteral("utf-8");
    // Comes last so that `defaultCharset` is checked as well. Before "::" only namespaces and
    // types are looked up, so `charset::` is the namespace despite the parameter of that name.
    if (cs.isEmpty() || !charset::isKnown(cs))
        cs = QStringLiteral("gb2312");
    charset = cs;
    return charset::decode(bytes, cs);
}

bool SaveBytesToFile(const QByteArray& bytes, const QString& path, QString* error)
{
    // Counts as success, so true does not prove that the file exists or has changed.
    if (bytes.isEmpty())
        return true;
    QSaveFile file(path);
    // The order matters: commit() is what replaces the target, so a failed open or a short write
    // stops before it and the temporary file is dropped.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

// `directory` is written before `address` is searched for the root, so the two must not be the
// same string.
void SplitPageUrl(const QString& address, QString& root, QString& directory)
{
    // Directory: drop a last segment that names a page ("b.htm", "?page=2"), or the final "/".
    if (address.endsWith(QLatin1Char('/'))) {
        directory = address.left(address.size() - 1);
    } else {
        const qsizetype slash = address.lastIndexOf(QLatin1Char('/'));
        const QStringView segment = QStringView(address).mid(slash + 1);
        if (slash >= 0 && (segment.contains(QLatin1Char('.')) || segment.startsWith(QLatin1Char('?')))) {
            qsizetype end = slash;
            while (end > 0 && address[end - 1] == QLatin1Char('/'))
                --end;
            directory = address.left(end);
            // "http://host.com" is a site, not a page on one.
            if (directory.compare(QLatin1String("http:"), Qt::CaseInsensitive) == 0 ||
                directory.compare(QLatin1String("https:"), Qt::CaseInsensitive) == 0)
                directory = address;
        } else {
            directory = address;
        }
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
    // A double-byte character takes six characters, as in "%D6%D0".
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
        // The second byte may lie in the ASCII range, but is escaped too, because UrlDecode
        // recognises a pair only as "%XX%YY".
        if (width == 2) {
            appendPercent(out, b[0]);
            appendPercent(out, b[1]);
        } else if (b[0] == '%') {
            // Without this a literal "%41%42" would be decoded to "AB"; as "%2541%2542" it comes
            // back as it was.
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
        // The loop adds one itself; this skips the low half of a surrogate pair.
        i += width - 1;
    }
    return out;
}

QString UrlDecodeHex(const QString& sixChars)
{
    QString digits = sixChars;
    digits.remove(QLatin1Char('%'));
    // Guards the four indexes read below.
    if (digits.size() < 4)
        return sixChars;
    int v[4];
    for (int i = 0; i < 4; ++i) {
        v[i] = hexValue(digits[i]);
        if (v[i] < 0)
            return sixChars;
    }
    QByteArray bytes;
    // "D6" is 13 * 16 + 6 = 214. Both bytes go to the converter together, since a lead byte means
    // nothing without its second.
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
        // Tested before the pair, which would otherwise take "%25%41" as two encoded bytes.
        if (p + 3 <= n && text[p + 1] == QLatin1Char('2') && text[p + 2] == QLatin1Char('5')) {
            out.append(QLatin1Char('%')); // "%25", as UrlEncodeDbcs writes a "%" (never a GBK lead byte)
            i = p + 3;
        } else if (p + 6 <= n && hexAt(p + 1) && hexAt(p + 2) && text[p + 3] == QLatin1Char('%') && hexAt(p + 4) &&
                   hexAt(p + 5)) {
            out.append(UrlDecodeHex(text.mid(p, 6)));
            i = p + 6;
        } else {
            // Only the "%" is consumed; what follows is scanned again, so "%41" alone stays as it
            // is.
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
    // Each entry of the table begins with "&" or "<", so other text can skip the passes. An entry
    // beginning otherwise would need its character here.
    if (!out.contains(QLatin1Char('&')) && !out.contains(QLatin1Char('<')))
        return out;
    // Each pass sees the result of the one before: "&amp;lt;" ends as "&lt;", because the "&lt;"
    // pass is already over. "<BR>" is not matched.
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
        // The line feed of a "\r\n" goes through the default branch, so the pair gives one "<br>".
        case '\r':
            out.append(QLatin1String("<br>"));
            break;
        case ' ':
            out.append(QLatin1String("&nbsp;"));
            break;
        // "&" lands here too, so entities already in the text stay intact.
        default:
            out.append(c);
        }
    }
    return out;
}

} // namespace core
