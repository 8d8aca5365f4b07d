#include "core/text/charsetdecision.h"

#include "core/text/stringroutines.h"
#include "core/text/charset.h"

#include <QStringList>
#include <QtAlgorithms>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

bool isControlUnit(char16_t u);

// A stray control character in a text (a NUL a site let slip in) shows nothing: it is dropped, never taken to mean
// the text is something else. Tab, line ends, form feed and escape are text.
void dropControls(QString& text)
{
    const auto control = [](QChar c) { return c.unicode() < 0x80 && isControlUnit(c.unicode()); };
    // Every page is asked: eight units at a time, only those below a space or DEL looked at one by one (a line's
    // end among them).
    const auto* p = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    const __m128i space = _mm_set1_epi16(0x1F);
    const __m128i del = _mm_set1_epi16(0x7F);
    const __m128i zero = _mm_setzero_si128();
    qsizetype i = 0;
    bool found = false;
    for (; i + 8 <= n && !found; i += 8) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i low = _mm_cmpeq_epi16(_mm_subs_epu16(x, space), zero);
        if (_mm_movemask_epi8(_mm_or_si128(low, _mm_cmpeq_epi16(x, del))))
            found = std::any_of(text.cbegin() + i, text.cbegin() + i + 8, control);
    }
    if (!found && std::none_of(text.cbegin() + std::min(i, n), text.cend(), control))
        return;
    text.removeIf(control);
}

CharsetReading readIn(const QByteArray& bytes, const QString& label, CharsetReading::Source source)
{
    CharsetReading r;
    r.charset = label;
    r.source = source;
    r.text = charset::decode(bytes, label, nullptr, &r.broken);
    dropControls(r.text);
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
    // A needle that begins with other than a letter ("<meta", "</head") is looked for at each of its first bytes only.
    const bool exactFirst = !needle.isEmpty() && !(needle[0] >= 'a' && needle[0] <= 'z');
    for (qsizetype i = from; i <= last; ++i) {
        if (exactFirst) {
            const void* at = std::memchr(bytes.data() + i, needle[0], size_t(last - i + 1));
            if (!at)
                return -1;
            i = static_cast<const char*>(at) - bytes.data();
        }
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

bool startsWithAt(QByteArrayView bytes, qsizetype at, QByteArrayView magic)
{
    return bytes.size() >= at + magic.size() && bytes.sliced(at, magic.size()) == magic;
}

// The picture the first bytes are, as its extension; empty when they are none.
QString pictureBySignature(QByteArrayView b)
{
    if (startsWithAt(b, 0, "\x89PNG\r\n\x1A\n"))
        return QStringLiteral(".png");
    if (startsWithAt(b, 0, "\xFF\xD8\xFF"))
        return QStringLiteral(".jpg");
    if (startsWithAt(b, 0, "GIF87a") || startsWithAt(b, 0, "GIF89a"))
        return QStringLiteral(".gif");
    if (startsWithAt(b, 0, "RIFF") && startsWithAt(b, 8, "WEBP"))
        return QStringLiteral(".webp");
    if (startsWithAt(b, 0, QByteArrayView("II*\0", 4)) || startsWithAt(b, 0, QByteArrayView("MM\0*", 4)))
        return QStringLiteral(".tif");
    if (startsWithAt(b, 0, QByteArrayView("\0\0\1\0", 4)) && b.size() >= 22)
        return QStringLiteral(".ico");
    // "BM" alone begins words too: a bitmap's reserved bytes are zero.
    if (startsWithAt(b, 0, "BM") && startsWithAt(b, 6, QByteArrayView("\0\0\0\0", 4)) && b.size() >= 26)
        return QStringLiteral(".bmp");
    if (startsWithAt(b, 0, QByteArrayView("8BPS\0\1", 6)))
        return QStringLiteral(".psd");
    // A metafile: the placeable header's key, or the header of a plain one (its type, size and version).
    if (startsWithAt(b, 0, "\xD7\xCD\xC6\x9A") ||
        ((startsWithAt(b, 0, QByteArrayView("\1\0\x09\0", 4)) || startsWithAt(b, 0, QByteArrayView("\2\0\x09\0", 4))) &&
         (startsWithAt(b, 4, QByteArrayView("\0\3", 2)) || startsWithAt(b, 4, QByteArrayView("\0\1", 2)))))
        return QStringLiteral(".wmf");
    if (startsWithAt(b, 0, QByteArrayView("\1\0\0\0", 4)) && startsWithAt(b, 40, " EMF"))
        return QStringLiteral(".emf");
    return QString();
}

// Picture formats that carry no signature a reader can check: only their address names them.
bool unsignedPicture(const QString& extension)
{
    static const QStringList kUnsigned = {QStringLiteral(".tga"), QStringLiteral(".pcx"), QStringLiteral(".pic"),
                                          QStringLiteral(".pix")};
    return kUnsigned.contains(extension);
}

// Compressed data, archives, documents, programs, sound and film: what a site answers when it sends a file.
bool binaryBySignature(QByteArrayView b)
{
    static const struct
    {
        qsizetype at;
        const char* magic;
        qsizetype size;
    } kSignatures[] = {
        {0, "\x1F\x8B", 2},                         // gzip
        {0, "PK\x03\x04", 4},                       // zip (also docx, epub, jar)
        {0, "PK\x05\x06", 4},                       // empty zip
        {0, "%PDF-", 5},                             // PDF
        {0, "7z\xBC\xAF\x27\x1C", 6},                // 7-Zip
        {0, "Rar!\x1A\x07", 6},                      // RAR
        {0, "\xFD" "7zXZ\0", 6},                     // xz
        {0, "\x28\xB5\x2F\xFD", 4},                  // zstd
        {0, "\x7F" "ELF", 4},                        // a program
        {0, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8},  // an old Office document
        {0, "OggS", 4},                              // Ogg
        {0, "fLaC", 4},                              // FLAC
        {4, "ftyp", 4},                              // MP4, MOV, HEIC, AVIF
        {0, "SQLite format 3\0", 16},               // a database
        {0, "\0asm", 4},                             // WebAssembly
    };
    for (const auto& s : kSignatures)
        if (startsWithAt(b, s.at, QByteArrayView(s.magic, s.size)))
            return true;
    // bzip2: "BZh", the block size, then the block's own mark.
    return b.startsWith("BZh") && startsWithAt(b, 4, "1AY&SY");
}

bool isPrivateUse(char16_t u)
{
    return u >= 0xE000 && u <= 0xF8FF;
}

// Whether a code unit of a text stands for a control character no text holds (tab, line ends, form feed and escape
// are text).
bool isControlUnit(char16_t u)
{
    return (u < 0x20 && u != '\t' && u != '\n' && u != '\r' && u != '\f' && u != 0x1B) || (u >= 0x7F && u <= 0x9F);
}

bool isAsciiText(uchar c)
{
    return (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\n' || c == '\r';
}

// "utf-16le" or "utf-16be" when the zero bytes say UTF-16 without a mark, and say it throughout: they stand on one
// side of the code units (more than four times as many there), in (nearly) every part of the bytes, as the markup,
// digits and line ends of a text do; in bytes too few to have parts, the units without a zero are not mostly two
// ASCII characters side by side (a text of one-byte characters with a stray NUL in it). The units read so are
// characters a text holds. One stray NUL, or a few in one place, says nothing. Empty otherwise.
QString utf16ByZeros(QByteArrayView b)
{
    if (b.size() < 4 || !b.contains('\0'))
        return QString();
    qsizetype even = 0, odd = 0;
    for (qsizetype i = 0; i < b.size(); ++i)
        if (b[i] == '\0')
            ++((i & 1) ? odd : even);
    bool le = false;
    if (odd > 4 * even)
        le = true; // the high byte of a little-endian unit is its second
    else if (even <= 4 * odd)
        return QString();
    const qsizetype side = le ? 1 : 0;
    // Every part holds zeros on that side: a part is 512 bytes or more, at most 16 parts, and a quarter of them may
    // lack one (a long paragraph of Chinese holds none).
    const qsizetype parts = std::clamp<qsizetype>(b.size() / 512, 1, 16);
    qsizetype partsWithZeros = 0;
    for (qsizetype p = 0; p < parts; ++p) {
        const qsizetype from = (b.size() * p / parts) & ~qsizetype(1), to = b.size() * (p + 1) / parts;
        bool zero = false;
        for (qsizetype i = from + side; i < to && !zero; i += 2)
            zero = b[i] == '\0';
        partsWithZeros += zero;
    }
    if (4 * partsWithZeros < 3 * parts)
        return QString();
    const auto unitAt = [&](qsizetype i) {
        const char16_t lo = uchar(b[le ? i : i + 1]), hi = uchar(b[le ? i + 1 : i]);
        return char16_t(hi << 8 | lo);
    };
    if (parts == 1) {
        qsizetype zeros = 0, others = 0, asciiPairs = 0;
        for (qsizetype i = 0; i + 1 < b.size(); i += 2) {
            if (b[i + side] == '\0') {
                ++zeros;
                continue;
            }
            ++others;
            asciiPairs += isAsciiText(uchar(b[i])) && isAsciiText(uchar(b[i + 1]));
        }
        if (4 * zeros < others && 3 * asciiPairs > others)
            return QString();
    }
    qsizetype bad = 0, privateUse = 0;
    const qsizetype units = b.size() / 2;
    for (qsizetype i = 0; i + 1 < b.size() && bad <= CharsetDecision::kFewBroken; i += 2) {
        const char16_t u = unitAt(i);
        if (QChar::isHighSurrogate(u)) {
            if (i + 3 < b.size() && QChar::isLowSurrogate(unitAt(i + 2)))
                i += 2;
            else
                ++bad;
        } else if (QChar::isLowSurrogate(u) || isControlUnit(u) || u == 0xFFFE || u == 0xFFFF) {
            ++bad;
        } else {
            privateUse += isPrivateUse(u);
        }
    }
    if (bad > CharsetDecision::kFewBroken || 16 * privateUse > units)
        return QString();
    return le ? QStringLiteral("utf-16le") : QStringLiteral("utf-16be");
}

// The control bytes of bytes read in an ASCII-based charset: no lead or trail byte of GB, UTF-8 or Big5 is one, so
// each is a control character of the text. The DOS end mark at the very end is an old text file's, not counted.
qsizetype controlBytes(QByteArrayView b)
{
    qsizetype n = 0;
    qsizetype i = 0;
#if defined(__SSE2__)
    // Every answer is looked at here, a long contents page's megabytes too: sixteen bytes at a time, a text having
    // none of these controls.
    const uchar* p = reinterpret_cast<const uchar*>(b.data());
    const __m128i highestLow = _mm_set1_epi8(0x1F), del = _mm_set1_epi8(0x7F);
    const __m128i tab = _mm_set1_epi8('\t'), lf = _mm_set1_epi8('\n'), ff = _mm_set1_epi8('\f'),
                  cr = _mm_set1_epi8('\r'), esc = _mm_set1_epi8(0x1B);
    for (; i + 16 <= b.size(); i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i low = _mm_cmpeq_epi8(_mm_max_epu8(v, highestLow), highestLow);
        const __m128i text = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, tab), _mm_cmpeq_epi8(v, lf)),
                                          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, ff), _mm_cmpeq_epi8(v, cr)),
                                                       _mm_cmpeq_epi8(v, esc)));
        const int controls = _mm_movemask_epi8(_mm_or_si128(_mm_andnot_si128(text, low), _mm_cmpeq_epi8(v, del)));
        if (controls)
            n += qPopulationCount(quint32(controls));
    }
#endif
    for (; i < b.size(); ++i)
        n += isControlUnit(uchar(b[i])) && uchar(b[i]) < 0x80;
    if (b.endsWith('\x1A'))
        --n;
    return n;
}

bool tooManyControls(QByteArrayView b)
{
    const qsizetype n = controlBytes(b);
    return n > CharsetDecision::kFewBroken && n * 1000 > b.size();
}

CharsetReading notText(const QString& header)
{
    CharsetReading r;
    r.charset = header;
    r.readable = false;
    r.isText = false;
    return r;
}

// Bytes that are no text, or UTF-16 without a mark: read so (`done` set); else left to the charsets. Bytes that
// declare a charset in ASCII (`declaresInBytes`) are no UTF-16 whatever zeros they hold. Control bytes judge only
// bytes that declare nothing (`declared` false): a declared text is read in its charset, its stray controls dropped.
CharsetReading readByNature(const QByteArray& bytes, const QString& header, bool declaresInBytes, bool declared,
                            bool& done)
{
    done = true;
    if (!pictureBySignature(bytes).isEmpty() || binaryBySignature(bytes))
        return notText(header);
    const QString utf16 = declaresInBytes ? QString() : utf16ByZeros(bytes);
    if (!utf16.isEmpty()) {
        CharsetReading r = readIn(bytes, utf16,
                                  !header.isEmpty() && isUtf16Label(header) ? CharsetReading::Source::Header
                                                                              : CharsetReading::Source::Bytes);
        r.readable = !breaks(r);
        return r;
    }
    if (!declared && tooManyControls(bytes))
        return notText(header);
    done = false;
    return {};
}

// A head longer than this is not searched for its end: the declaration is looked for in its first 4 KB.
constexpr qsizetype kLongestHead = 64 * 1024;
constexpr qsizetype kShortHead = 4096;

} // namespace

QString CharsetReading::refusal() const
{
    if (!isText)
        return CharsetDecision::notTextReason();
    return readable ? QString() : CharsetDecision::undecodableReason();
}

QString CharsetDecision::pictureExtension(const QByteArray& bytes, const QString& address)
{
    const QString bySignature = pictureBySignature(bytes);
    if (!bySignature.isEmpty())
        return bySignature;
    if (address.isEmpty())
        return QString();
    // A picture of a format without a signature is known by its address alone, and only for bytes that are no text
    // (an error page is text). The bytes are read last, as every chapter's answer comes here and a chapter's address
    // names no picture.
    QString path = address.trimmed();
    for (const QChar cut : {QLatin1Char('?'), QLatin1Char('#')})
        if (const qsizetype at = path.indexOf(cut); at >= 0)
            path.truncate(at);
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot < path.lastIndexOf(QLatin1Char('/')))
        return QString();
    const QString ext = path.mid(dot).toLower();
    return unsignedPicture(ext) && isNotText(bytes) ? ext : QString();
}

bool CharsetDecision::isNotText(const QByteArray& bytes)
{
    if (bytes.isEmpty() || !markedCharset(bytes, true).isEmpty())
        return false;
    bool done = false;
    const CharsetReading r = readByNature(bytes, QString(), false, false, done);
    return done && !r.isText;
}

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
    } else if (!view.isEmpty()) {
        const QList<Declaration> found = charsetDeclarations(QString::fromLatin1(view.first(qMin(view.size(), kLongestHead))));
        if (!found.isEmpty())
            declared = found.first().label;
    }
    return declared;
}

namespace {

bool isBlankUnit(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || u == '\t' || u == '\r' || u == '\n' || u == '\f';
}


bool startsNoCase(QStringView text, qsizetype at, QLatin1StringView what)
{
    return text.size() - at >= what.size() && text.sliced(at, what.size()).compare(what, Qt::CaseInsensitive) == 0;
}

struct PrescanAttribute
{
    QStringView name;
    qsizetype from = 0; // the value, without its quotes
    qsizetype to = 0;
};

// The attribute at `i` of a tag, as the prescan reads one; false at the tag's end (its ">" or the text's end).
bool prescanAttribute(QStringView t, qsizetype& i, PrescanAttribute& a)
{
    const qsizetype n = t.size();
    while (i < n && (isBlankUnit(t[i]) || t[i] == u'/'))
        ++i;
    if (i >= n || t[i] == u'>')
        return false;
    const qsizetype nameFrom = i;
    if (t[i] == u'=')
        ++i; // a leading "=" is part of the name
    while (i < n && !isBlankUnit(t[i]) && t[i] != u'/' && t[i] != u'>' && t[i] != u'=')
        ++i;
    a.name = t.sliced(nameFrom, i - nameFrom);
    a.from = a.to = i;
    while (i < n && isBlankUnit(t[i]))
        ++i;
    if (i >= n || t[i] != u'=')
        return true;
    ++i;
    while (i < n && isBlankUnit(t[i]))
        ++i;
    if (i < n && (t[i] == u'"' || t[i] == u'\'')) {
        const QChar quote = t[i++];
        a.from = i;
        while (i < n && t[i] != quote)
            ++i;
        a.to = i;
        if (i < n)
            ++i;
        return true;
    }
    a.from = i;
    while (i < n && !isBlankUnit(t[i]) && t[i] != u'>')
        ++i;
    a.to = i;
    return true;
}

// The label a charset attribute's value [from, to) holds: past blanks, its label characters.
std::pair<qsizetype, qsizetype> labelIn(QStringView t, qsizetype from, qsizetype to)
{
    while (from < to && isBlankUnit(t[from]))
        ++from;
    qsizetype end = from;
    while (end < to && t[end].unicode() < 0x80 && isLabelChar(char(t[end].unicode())))
        ++end;
    return {from, end};
}

// The label a content attribute's value [from, to) names after "charset=", as the prescan finds it; empty when none.
std::pair<qsizetype, qsizetype> contentCharset(QStringView t, qsizetype from, qsizetype to)
{
    qsizetype i = from;
    for (;;) {
        const qsizetype key = t.sliced(i, to - i).indexOf(QLatin1StringView("charset"), 0, Qt::CaseInsensitive);
        if (key < 0)
            return {to, to};
        i += key + 7;
        while (i < to && isBlankUnit(t[i]))
            ++i;
        if (i < to && t[i] == u'=')
            break;
    }
    ++i;
    while (i < to && isBlankUnit(t[i]))
        ++i;
    if (i < to && (t[i] == u'"' || t[i] == u'\'')) {
        const qsizetype close = t.sliced(i + 1, to - i - 1).indexOf(t[i]);
        if (close < 0)
            return {to, to};
        return labelIn(t, i + 1, i + 1 + close);
    }
    return labelIn(t, i, to);
}

} // namespace

QList<CharsetDecision::Declaration> CharsetDecision::charsetDeclarations(QStringView text)
{
    QList<Declaration> found;
    const QStringView t = text.left(kLongestHead);
    const qsizetype n = t.size();
    bool headEnded = false;
    qsizetype i = 0;
    while (!headEnded && (i = t.indexOf(u'<', i)) >= 0) {
        if (startsNoCase(t, i, QLatin1StringView("<!--"))) {
            // The comment's "-->" may share its dashes with the "<!--".
            const qsizetype end = t.indexOf(QLatin1StringView("-->"), i + 2);
            i = end < 0 ? n : end + 3;
        } else if (startsNoCase(t, i, QLatin1StringView("<meta")) && i + 5 < n &&
                   (isBlankUnit(t[i + 5]) || t[i + 5] == u'/')) {
            i += 5;
            PrescanAttribute a;
            std::optional<std::pair<qsizetype, qsizetype>> charset;
            std::optional<std::pair<qsizetype, qsizetype>> content;
            while (prescanAttribute(t, i, a)) {
                if (!charset && a.name.compare(QLatin1StringView("charset"), Qt::CaseInsensitive) == 0)
                    charset = std::pair{a.from, a.to};
                else if (!content && a.name.compare(QLatin1StringView("content"), Qt::CaseInsensitive) == 0)
                    content = std::pair{a.from, a.to};
            }
            const auto [from, to] = charset   ? labelIn(t, charset->first, charset->second)
                                    : content ? contentCharset(t, content->first, content->second)
                                              : std::pair{n, n};
            if (to > from)
                found.append({t.sliced(from, to - from).toString(), from, to});
        } else if (i + 1 < n && (IsAsciiLetter(t[i + 1]) ||
                                 (t[i + 1] == u'/' && i + 2 < n && IsAsciiLetter(t[i + 2])))) {
            const bool end = t[i + 1] == u'/';
            const qsizetype nameFrom = i + (end ? 2 : 1);
            i = nameFrom;
            while (i < n && !isBlankUnit(t[i]) && t[i] != u'>')
                ++i;
            const QStringView name = t.sliced(nameFrom, i - nameFrom);
            headEnded = name.compare(QLatin1StringView(end ? "head" : "body"), Qt::CaseInsensitive) == 0;
            PrescanAttribute a;
            while (prescanAttribute(t, i, a)) {
            }
        } else if (startsNoCase(t, i, QLatin1StringView("<!")) || startsNoCase(t, i, QLatin1StringView("</")) ||
                   startsNoCase(t, i, QLatin1StringView("<?"))) {
            const qsizetype end = t.indexOf(u'>', i + 2);
            i = end < 0 ? n : end + 1;
        } else {
            ++i;
        }
    }
    if (!headEnded)
        found.removeIf([](const Declaration& d) { return d.from >= kShortHead; });
    return found;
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
    bool done = false;
    if (CharsetReading r = readByNature(bytes, QString(), false, false, done); done)
        return r;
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
    // Bytes that name a charset in ASCII are no UTF-16: what they declare outranks any zero among them.
    const QString declared = declaredCharset(bytes);
    const bool declares =
        (!header.isEmpty() && charset::isKnown(header)) || (!declared.isEmpty() && charset::isKnown(declared));
    bool done = false;
    if (CharsetReading r = readByNature(bytes, header, !declared.isEmpty(), declares, done); done)
        return r;

    struct Named
    {
        QString label;
        CharsetReading::Source source;
    };
    std::array<Named, 2> named;
    int count = 0;
    if (!header.isEmpty() && charset::isKnown(header))
        named[count++] = {header, CharsetReading::Source::Header};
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
