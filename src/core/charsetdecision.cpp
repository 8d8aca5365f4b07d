#include "core/charsetdecision.h"

#include "core/platform/charset.h"

#include <array>

namespace core {

namespace {

bool isUtf8Label(const QString& label)
{
    return charset::iconvName(label) == "UTF-8";
}

bool isUtf16Label(const QString& label)
{
    const QByteArray name = charset::iconvName(label);
    return name.startsWith("UTF-16") || name.startsWith("UCS-2") || name == "UNICODE" || name == "UNICODEFFFE";
}

// The characters beyond ASCII a reading holds whole: the replacement characters it put in are not counted.
qsizetype wholeCharacters(const QString& text)
{
    qsizetype n = 0;
    for (const QChar c : text)
        n += c.unicode() >= 0x80 && c.unicode() != 0xFFFD && !c.isLowSurrogate();
    return n;
}

CharsetReading readIn(const QByteArray& bytes, const QString& label, CharsetReading::Source source)
{
    CharsetReading r;
    r.charset = label;
    r.source = source;
    r.text = charset::decode(bytes, label, nullptr, &r.broken);
    return r;
}

// Only a reading with more than a few broken sequences can break the bytes throughout: the whole characters are
// counted then alone.
bool breaks(const CharsetReading& r)
{
    return r.broken > CharsetDecision::kFewBroken &&
           CharsetDecision::breaksThroughout(wholeCharacters(r.text), r.broken);
}

// Whether UTF-8 reads the bytes throughout, and convincingly: as text of mostly three- or four-byte characters, as
// Chinese text is, or of many characters. A short GB text is often valid UTF-8 of two-byte ones (路 is C2 B7, "·" in
// UTF-8; one GB character in seven reads so, a few in a row seldom, many never), and stays GB whether it declares so
// or declares nothing, as an older list of the program's own does. The count stops as soon as it cannot.
bool readAsUtf8Throughout(const QByteArray& bytes)
{
    constexpr qsizetype kManyCharacters = 8;
    const charset::Utf8Count c = charset::countUtf8(bytes, CharsetDecision::kFewBroken);
    return c.complete && CharsetDecision::readsThroughout(c.good, c.broken) &&
           (2 * c.wide >= c.good || c.good >= kManyCharacters);
}

// The byte-order mark's charset, or an XML declaration's in UTF-16; empty when the bytes begin with neither.
QString markedCharset(const QByteArray& bytes, bool xmlToo)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QStringLiteral("utf-8");
    if (bytes.startsWith("\xFF\xFE"))
        return QStringLiteral("utf-16le");
    if (bytes.startsWith("\xFE\xFF"))
        return QStringLiteral("utf-16be");
    if (xmlToo && bytes.startsWith(QByteArrayView("<\0?\0", 4)))
        return QStringLiteral("utf-16le");
    if (xmlToo && bytes.startsWith(QByteArrayView("\0<\0?", 4)))
        return QStringLiteral("utf-16be");
    return QString();
}

char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
}

// Where the lower-case ASCII `needle` first stands in bytes [from, to), letter case ignored; -1 when it does not.
qsizetype indexOfNoCase(QByteArrayView bytes, QByteArrayView needle, qsizetype from, qsizetype to)
{
    const qsizetype last = qMin(to, bytes.size()) - needle.size();
    for (qsizetype i = from; i <= last; ++i) {
        qsizetype k = 0;
        while (k < needle.size() && lower(bytes[i + k]) == needle[k])
            ++k;
        if (k == needle.size())
            return i;
    }
    return -1;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

bool isLabelChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == ':';
}

// The value after `key` at `at` ("charset", "encoding"): past blanks, "=", blanks and a quote; empty when no "="
// follows.
QString valueAfter(QByteArrayView bytes, qsizetype at, qsizetype to)
{
    qsizetype i = at;
    while (i < to && isBlank(bytes[i]))
        ++i;
    if (i >= to || bytes[i] != '=')
        return QString();
    ++i;
    while (i < to && (isBlank(bytes[i]) || bytes[i] == '"' || bytes[i] == '\''))
        ++i;
    const qsizetype start = i;
    while (i < to && isLabelChar(bytes[i]))
        ++i;
    return QString::fromLatin1(bytes.sliced(start, i - start));
}

// A head longer than this is not searched for its end: the declaration is looked for in its first 4 KB.
constexpr qsizetype kLongestHead = 64 * 1024;
constexpr qsizetype kShortHead = 4096;

} // namespace

bool CharsetDecision::breaksThroughout(qsizetype good, qsizetype broken)
{
    return broken > kFewBroken && broken > good;
}

bool CharsetDecision::readsThroughout(qsizetype good, qsizetype broken)
{
    return good > 0 && broken <= kFewBroken && good >= 4 * broken;
}

QString CharsetDecision::declaredCharset(const QByteArray& bytes)
{
    const QByteArrayView view(bytes);
    QString declared;
    if (view.startsWith("<?xml")) {
        const qsizetype end = view.indexOf("?>");
        const qsizetype to = end < 0 ? qMin(view.size(), qsizetype(256)) : end;
        const qsizetype key = indexOfNoCase(view, "encoding", 0, to);
        if (key >= 0)
            declared = valueAfter(view, key + 8, to);
    } else {
        const qsizetype headEnd = indexOfNoCase(view, "</head", 0, kLongestHead);
        const qsizetype to = headEnd >= 0 ? headEnd : qMin(view.size(), kShortHead);
        for (qsizetype meta = indexOfNoCase(view, "<meta", 0, to); meta >= 0 && declared.isEmpty();
             meta = indexOfNoCase(view, "<meta", meta + 5, to)) {
            qsizetype close = view.indexOf('>', meta);
            close = close < 0 || close > to ? to : close;
            const qsizetype key = indexOfNoCase(view, "charset", meta + 5, close);
            if (key >= 0)
                declared = valueAfter(view, key + 7, close);
        }
    }
    return declared;
}

CharsetReading CharsetDecision::readPlainText(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return {};
    const QString marked = markedCharset(bytes, false);
    if (!marked.isEmpty()) {
        CharsetReading r = readIn(bytes, marked, CharsetReading::Source::Mark);
        r.readable = !breaks(r);
        return r;
    }
    if (readAsUtf8Throughout(bytes))
        return readIn(bytes, QStringLiteral("utf-8"), CharsetReading::Source::Bytes);
    CharsetReading r = readIn(bytes, QStringLiteral("gb18030"), CharsetReading::Source::Bytes);
    r.readable = !breaks(r);
    return r;
}

CharsetReading CharsetDecision::readDocument(const QByteArray& bytes, const QString& headerCharset)
{
    const QString header = headerCharset.trimmed();
    if (bytes.isEmpty()) {
        CharsetReading r;
        r.charset = header;
        r.source = header.isEmpty() ? CharsetReading::Source::Bytes : CharsetReading::Source::Header;
        return r;
    }
    const QString marked = markedCharset(bytes, true);
    if (!marked.isEmpty()) {
        CharsetReading r = readIn(bytes, marked, CharsetReading::Source::Mark);
        r.readable = !breaks(r);
        return r;
    }

    struct Named
    {
        QString label;
        CharsetReading::Source source;
    };
    std::array<Named, 2> named;
    int count = 0;
    if (!header.isEmpty() && charset::isKnown(header))
        named[count++] = {header, CharsetReading::Source::Header};
    // Bytes that name a charset in ASCII are no UTF-16.
    const QString declared = declaredCharset(bytes);
    if (!declared.isEmpty() && !isUtf16Label(declared) && charset::isKnown(declared) &&
        (count == 0 || charset::iconvName(declared) != charset::iconvName(header)))
        named[count++] = {declared, CharsetReading::Source::Declaration};

    bool lied = false;
    int utf8Throughout = -1; // not yet counted
    for (int i = 0; i < count; ++i) {
        if (!isUtf8Label(named[i].label)) {
            if (utf8Throughout < 0)
                utf8Throughout = readAsUtf8Throughout(bytes) ? 1 : 0;
            if (utf8Throughout == 1) {
                lied = true;
                continue;
            }
        }
        CharsetReading r = readIn(bytes, named[i].label, named[i].source);
        if (!breaks(r)) {
            r.lied = lied;
            return r;
        }
        lied = true;
    }
    CharsetReading r = readPlainText(bytes);
    r.lied = lied;
    return r;
}

} // namespace core
