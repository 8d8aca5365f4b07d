#include "core/text/stringroutines.h"

#include "core/messagesink.h"
#include "core/text/charset.h"
#include "core/text/regex.h"

#include <QHash>
#include <QVarLengthArray>

#include <algorithm>
#include <gumbo.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace core {

namespace {

// Removes leading and trailing U+0020 only (not tabs, line breaks or U+3000).
QString trimSpaces(QStringView s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && s[b] == QLatin1Char(' '))
        ++b;
    while (e > b && s[e - 1] == QLatin1Char(' '))
        --e;
    return s.mid(b, e - b).toString();
}

// The index in the needle of a character that only itself folds to (an ASCII character other than a letter), or -1;
// -1 also for a needle holding surrogates, whose folding depends on their neighbours.
qsizetype plainCharacterAt(QStringView needle)
{
    // One that markup is full of ("<", "/", a quote, ...) only when the needle has no other: a search hops to
    // every place of it.
    static const QStringView common = u"<>/=\"' \r\n\t";
    qsizetype plain = -1, rare = -1;
    for (qsizetype i = 0; i < needle.size(); ++i) {
        const char16_t c = needle[i].unicode();
        if (QChar::isSurrogate(c))
            return -1;
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        if (c >= 0x80 || letter)
            continue;
        if (plain < 0)
            plain = i;
        if (rare < 0 && !common.contains(QChar(c)))
            rare = i;
    }
    return rare >= 0 ? rare : plain;
}

// Whether the needle stands at `start` of the text, letter case ignored as Qt folds it. Where both characters are
// ASCII they are compared here, and a difference there settles it (ASCII folds only A-Z, one to one); Qt's fold is
// asked only when every such pair agrees. On a page the plain character hops to, most places differ at once.
bool sameNoCaseAt(QStringView text, qsizetype start, QStringView needle)
{
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    const QChar* t = text.data() + start;
    for (qsizetype i = 0; i < needle.size(); ++i) {
        const char16_t a = t[i].unicode(), b = needle[i].unicode();
        if (a != b && a < 0x80 && b < 0x80 && lower(a) != lower(b))
            return false;
    }
    return text.mid(start, needle.size()).compare(needle, Qt::CaseInsensitive) == 0;
}

// The cut shared by the three GetBetween forms, from the start marker found at p1.
QString cutAfter(const QString& source, qsizetype p1, const QString& startMarker, const QString& endMarker,
                 bool trimmedRest, qsizetype* endAt = nullptr)
{
    if (endAt)
        *endAt = -1;
    if (p1 < 0 || endMarker.isEmpty())
        return QString();
    const qsizetype q = p1 + startMarker.size();
    const qsizetype p2 = IndexOfNoCase(source, endMarker, q);
    if (endAt)
        *endAt = p2;
    if (p2 >= 0)
        return source.mid(q, p2 - q);
    return trimmedRest ? trimSpaces(QStringView(source).mid(q)) : QString();
}

QString cutBetween(const QString& source, const QString& startMarker, const QString& endMarker, bool trimmedRest,
                   qsizetype* startAt = nullptr, qsizetype* endAt = nullptr)
{
    const qsizetype p1 = source.isEmpty() ? -1 : IndexOfNoCase(source, startMarker, 0);
    if (startAt)
        *startAt = p1;
    if (source.isEmpty()) {
        if (endAt)
            *endAt = -1;
        return QString();
    }
    return cutAfter(source, p1, startMarker, endMarker, trimmedRest, endAt);
}

// A character outside ASCII without letter case, in the ranges Chinese text is made of: general punctuation, the CJK
// symbols, kana and ideographs, Hangul syllables, the compatibility ideographs and the full-width forms but their
// Latin letters. Every one maps to itself in either direction (the test checks the whole plane against Qt).
bool hasNoCase(char16_t c)
{
    if (c >= 0xFF00 && c <= 0xFFEF)
        return !((c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A));
    return (c >= 0x2000 && c <= 0x206F) || (c >= 0x3000 && c < 0xA000) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF);
}

// The text with its ASCII letters from `from` to `to` shifted by `shift`, or Qt's own mapping when it holds a
// character that may have case.
QString mapCase(const QString& text, char16_t from, char16_t to, int shift, QString (QString::*qt)() const&)
{
    const char16_t* p = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    qsizetype i = 0;
#if defined(__SSE2__)
    // Addresses are ASCII: eight characters at a time, as long as none is outside ASCII or one to map.
    const __m128i below = _mm_set1_epi16(short(from - 1)), above = _mm_set1_epi16(short(to + 1));
    const __m128i wide = _mm_set1_epi16(short(0xFF80)), zero = _mm_setzero_si128();
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i mapped = _mm_and_si128(_mm_cmpgt_epi16(v, below), _mm_cmplt_epi16(v, above));
        const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(v, wide), zero);
        if (_mm_movemask_epi8(mapped) != 0 || _mm_movemask_epi8(ascii) != 0xFFFF)
            break;
    }
#endif
    for (; i < n; ++i) {
        const char16_t c = p[i];
        if (c < 0x80 ? (c >= from && c <= to) : !hasNoCase(c))
            break;
    }
    if (i == n)
        return text;
    if (p[i] >= 0x80)
        return (text.*qt)();
    QString out = text;
    char16_t* q = reinterpret_cast<char16_t*>(out.data());
    for (; i < n; ++i) {
        const char16_t c = q[i];
        if (c < 0x80) {
            if (c >= from && c <= to)
                q[i] = char16_t(c + shift);
        } else if (!hasNoCase(c)) {
            return (text.*qt)();
        }
    }
    return out;
}



} // namespace

qsizetype IndexOfChar(QStringView text, char16_t c, qsizetype from)
{
    if (from < 0 || from >= text.size())
        return -1;
    const char16_t* begin = text.utf16();
    const char16_t* found = QtPrivate::qustrchr(text.sliced(from), c);
    const qsizetype at = found - begin;
    return at < text.size() ? at : -1;
}

qsizetype IndexOfExact(QStringView text, QStringView needle, qsizetype from)
{
    // The places of its first character are found by Qt's vectorised search for one character and only there the
    // rest is compared: several times faster than Qt's search for a short needle.
    if (needle.isEmpty())
        return from >= 0 && from <= text.size() ? from : -1;
    const qsizetype last = text.size() - needle.size();
    const char16_t first = needle.front().unicode();
    const QStringView rest = needle.sliced(1);
    for (qsizetype at = IndexOfChar(text, first, from); at >= 0 && at <= last; at = IndexOfChar(text, first, at + 1))
        if (text.sliced(at + 1, rest.size()) == rest)
            return at;
    return -1;
}

qsizetype IndexOfNoCase(QStringView text, QStringView needle, qsizetype from)
{
    // Qt compares every character folded; hopping between the exact places of one character no other folds to, and
    // comparing only there, is several times faster over a long page.
    const qsizetype k = plainCharacterAt(needle);
    if (k < 0 || from < 0 || from > text.size())
        return text.indexOf(needle, from, Qt::CaseInsensitive);
    const char16_t c = needle[k].unicode();
    qsizetype at = IndexOfChar(text, c, from + k);
    while (at >= 0) {
        const qsizetype start = at - k;
        if (start + needle.size() > text.size())
            return -1;
        if (sameNoCaseAt(text, start, needle))
            return start;
        at = IndexOfChar(text, c, at + 1);
    }
    return -1;
}

qsizetype LastIndexOfNoCase(QStringView text, QStringView needle)
{
    const qsizetype k = plainCharacterAt(needle);
    if (k < 0 || needle.size() > text.size())
        return text.lastIndexOf(needle, -1, Qt::CaseInsensitive);
    const QChar c = needle[k];
    qsizetype at = text.lastIndexOf(c, text.size() - needle.size() + k);
    while (at >= k) {
        const qsizetype start = at - k;
        if (sameNoCaseAt(text, start, needle))
            return start;
        if (at == 0)
            break;
        at = text.lastIndexOf(c, at - 1);
    }
    return -1;
}

QString ReplaceAll(const QString& text, QStringView before, QStringView after, Qt::CaseSensitivity cs)
{
    if (before.isEmpty())
        return text;
    const auto find = [&](qsizetype from) {
        return cs == Qt::CaseSensitive ? IndexOfExact(text, before, from) : text.indexOf(before, from, cs);
    };
    qsizetype at = find(0);
    if (at < 0)
        return text;
    QString out;
    out.reserve(after.size() > before.size() ? text.size() + text.size() / 2 : text.size());
    qsizetype from = 0;
    while (at >= 0) {
        out.append(QStringView(text).mid(from, at - from));
        out.append(after);
        from = at + before.size();
        at = find(from);
    }
    out.append(QStringView(text).mid(from));
    return out;
}

QString ReplaceEach(const QString& text, std::initializer_list<Replacement> pairs)
{
    const char16_t* p = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    // The places a pair may begin: its first unit, looked for eight places at a time; there its second unit (a
    // `before` of one unit takes any) tells most places no pair begins from those where one may.
    struct Start
    {
        char16_t first;
        char16_t second;
        bool one;
    };
    QVarLengthArray<Start, 8> starts;
    QVarLengthArray<char16_t, 8> firsts;
    for (const Replacement& r : pairs) {
        if (r.before.isEmpty())
            continue;
        starts.append({r.before[0].unicode(), r.before.size() > 1 ? r.before[1].unicode() : u'\0', r.before.size() == 1});
        if (!firsts.contains(r.before[0].unicode()))
            firsts.append(r.before[0].unicode());
    }
#if defined(__SSE2__)
    // Wrapped: the vector type's alignment attribute does not carry into a template argument.
    struct Lane
    {
        __m128i v;
    };
    QVarLengthArray<Lane, 8> wanted;
    for (const char16_t c : firsts)
        wanted.append({_mm_set1_epi16(short(c))});
#endif
    const auto nextPlace = [&](qsizetype i) {
        if (firsts.isEmpty())
            return n;
#if defined(__SSE2__)
        for (; i + 8 <= n; i += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            __m128i hit = _mm_cmpeq_epi16(v, wanted[0].v);
            for (qsizetype k = 1; k < wanted.size(); ++k)
                hit = _mm_or_si128(hit, _mm_cmpeq_epi16(v, wanted[k].v));
            if (const int mask = _mm_movemask_epi8(hit))
                return i + qCountTrailingZeroBits(unsigned(mask)) / 2;
        }
#endif
        for (; i < n; ++i)
            if (firsts.contains(p[i]))
                return i;
        return n;
    };
    const auto mayBegin = [&](qsizetype at) {
        const char16_t second = at + 1 < n ? p[at + 1] : u'\0';
        for (const Start& s : starts)
            if (s.first == p[at] && (s.one || (at + 1 < n && s.second == second)))
                return true;
        return false;
    };
    const auto standsAt = [&](QStringView before, qsizetype at) {
        if (before.isEmpty() || before.size() > n - at)
            return false;
        const char16_t* b = reinterpret_cast<const char16_t*>(before.utf16());
        for (qsizetype k = 0; k < before.size(); ++k)
            if (p[at + k] != b[k])
                return false;
        return true;
    };
    QString out;
    qsizetype copied = 0;
    for (qsizetype at = nextPlace(0); at < n; at = nextPlace(at)) {
        const Replacement* found = nullptr;
        if (mayBegin(at))
            for (const Replacement& r : pairs)
                if (standsAt(r.before, at)) {
                    found = &r;
                    break;
                }
        if (!found) {
            ++at;
            continue;
        }
        if (out.isNull())
            out.reserve(text.size() + text.size() / 4);
        out.append(QStringView(p + copied, at - copied));
        out.append(found->after);
        at += found->before.size();
        copied = at;
    }
    if (out.isNull())
        return text;
    out.append(QStringView(p + copied, n - copied));
    return out;
}

bool ContainsLowerCase(QStringView text, QStringView lowerNeedle)
{
    // Qt lowers each character on its own; the one character that grows (U+0130) lowers to a combining mark no ASCII
    // needle holds. So the needle is in the lowered text where a window of the text, each character lowered alone,
    // equals it. Only the places of a character nothing else lowers to are looked at.
    const qsizetype k = plainCharacterAt(lowerNeedle);
    if (k < 0)
        return text.toString().toLower().contains(lowerNeedle);
    const auto lowered = [](char16_t c) {
        if (c < 0x80)
            return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
        return QChar::isSurrogate(c) ? c : QChar(c).toLower().unicode();
    };
    const qsizetype n = lowerNeedle.size();
    for (qsizetype at = text.indexOf(lowerNeedle[k], k); at >= 0; at = text.indexOf(lowerNeedle[k], at + 1)) {
        const qsizetype start = at - k;
        if (start + n > text.size())
            return false;
        qsizetype i = 0;
        while (i < n && lowered(text[start + i].unicode()) == lowerNeedle[i].unicode())
            ++i;
        if (i == n)
            return true;
    }
    return false;
}

QString LowerCase(const QString& text)
{
    return mapCase(text, u'A', u'Z', 'a' - 'A', &QString::toLower);
}

QString UpperCase(const QString& text)
{
    return mapCase(text, u'a', u'z', 'A' - 'a', &QString::toUpper);
}

QString GetBetween(const QString& source, const QString& startMarker, const QString& endMarker)
{
    return cutBetween(source, startMarker, endMarker, true);
}

QString GetBetween(const QString& source, const QString& startMarker, const QString& endMarker, qsizetype& startAt,
                   qsizetype& endAt)
{
    return cutBetween(source, startMarker, endMarker, true, &startAt, &endAt);
}

QString GetBetweenStrict(const QString& source, const QString& startMarker, const QString& endMarker)
{
    return cutBetween(source, startMarker, endMarker, false);
}

QString GetBetweenLast(const QString& source, const QString& startMarker, const QString& endMarker)
{
    if (source.isEmpty() || startMarker.isEmpty())
        return QString();
    return cutAfter(source, LastIndexOfNoCase(source, startMarker), startMarker, endMarker, true);
}

QString AfterLast(const QString& source, const QString& mark)
{
    if (mark.isEmpty())
        return QString();
    const qsizetype p = LastIndexOfNoCase(source, mark);
    return p < 0 ? QString() : source.mid(p + mark.size());
}

QString BeforeFirst(const QString& source, const QString& mark)
{
    if (mark.isEmpty())
        return QString();
    const qsizetype p = IndexOfNoCase(source, mark, 0);
    return p < 0 ? QString() : source.left(p);
}

QString RegExpMatchList(const QString& source, const QString& pattern)
{
    const auto re = Regex::cached(pattern);
    QString out;
    const Regex::Status status = re->forEachMatch(source, [&](const Regex::Match& m) {
        out.append(m.capturedView());
        out.append(QLatin1String("||"));
        return true;
    });
    return status == Regex::Status::Ok ? out : QString();
}

QString RegExpReplace(const QString& pattern, const QString& text, const QString& replacement, bool* ok)
{
    Regex::Status status = Regex::Status::Ok;
    QString out = Regex::cached(pattern)->replace(text, replacement, &status);
    if (ok)
        *ok = status == Regex::Status::Ok;
    return out;
}

QString RegExpRemove(const QString& pattern, const QString& text, bool* ok)
{
    return RegExpReplace(pattern, text, QString(), ok);
}

QString RegExpEscape(const QString& text)
{
    static const QString special = QStringLiteral("()[]?^$*+{}|.");
    QString out;
    out.reserve(text.size() + 8);
    for (QChar c : text) {
        if (special.contains(c))
            out.append(QLatin1Char('\\'));
        out.append(c);
    }
    return out;
}

bool CheckName(const QString& value, const QString& caption, MessageSink& sink)
{
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|',&");
    for (QChar c : forbidden) {
        if (value.contains(c)) {
            sink.message(QLatin1Char('"') + caption + QStringLiteral("\"中不能包括以下字符：") + forbidden,
                         MessageIcon::Exclamation);
            return false;
        }
    }
    return true;
}

QString SafeFileName(const QString& name)
{
    static const QString unsafe = QStringLiteral("\\/:*?\"<>|");
    QString out = name;
    for (QChar& c : out) {
        if (unsafe.contains(c) || c.unicode() < 0x20)
            c = QLatin1Char('_');
    }
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const bool pair = out[i].isHighSurrogate() && i + 1 < out.size() && out[i + 1].isLowSurrogate();
        const char16_t u = out[i].unicode();
        const int width = pair ? 4 : (u < 0x80 ? 1 : (u < 0x800 ? 2 : 3));
        if (bytes + width > MaxFileNameBytes) {
            out.truncate(i);
            break;
        }
        bytes += width;
        if (pair)
            ++i;
    }
    if (out == QLatin1String(".") || out == QLatin1String(".."))
        return QStringLiteral("_");
    return out;
}

QString NormalizeText(const QString& text, const QString& charsetSetting)
{
    if (charsetSetting == QLatin1String("big5"))
        return text;
    QString out = text;
    out.remove(QChar(0));
    return out;
}

namespace {

void appendTextOf(const GumboNode* node, QByteArray& out)
{
    if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE) {
        out.append(node->v.text.text);
        return;
    }
    if (node->type != GUMBO_NODE_ELEMENT)
        return;
    const GumboVector& children = node->v.element.children;
    for (unsigned i = 0; i < children.length; ++i)
        appendTextOf(static_cast<const GumboNode*>(children.data[i]), out);
}

// One reference ("&" and what follows it up to its ";" or the end of its name) as the HTML parser reads it in text.
QString decodeReference(const QString& reference)
{
    thread_local QHash<QString, QString> known;
    const auto it = known.constFind(reference);
    if (it != known.constEnd())
        return *it;
    const QByteArray html = QByteArrayLiteral("<body>") + reference.toUtf8();
    GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, html.constData(), size_t(html.size()));
    QByteArray text;
    appendTextOf(output->root, text);
    gumbo_destroy_output(&kGumboDefaultOptions, output);
    // "&#65279;" is U+FEFF, a character: QString::fromUtf8 would drop it as a byte-order mark.
    const QString decoded = charset::utf8Text(text);
    if (known.size() < 4096)
        known.insert(reference, decoded);
    return decoded;
}

bool isAsciiAlnum(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

} // namespace

QString DecodeHtmlEntities(const QString& text)
{
    qsizetype amp = text.indexOf(QLatin1Char('&'));
    if (amp < 0)
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    const qsizetype n = text.size();
    while (amp >= 0) {
        // "&#" + digits, "&#x" + hex digits, or "&" + a name; each with its ";" when there is one.
        qsizetype nameStart = amp + 1;
        if (nameStart < n && text[nameStart] == u'#') {
            ++nameStart;
            if (nameStart < n && (text[nameStart] == u'x' || text[nameStart] == u'X'))
                ++nameStart;
        }
        qsizetype end = nameStart;
        while (end < n && isAsciiAlnum(text[end]))
            ++end;
        if (end > nameStart) {
            if (end < n && text[end] == u';')
                ++end;
            out.append(QStringView(text).mid(copied, amp - copied));
            out.append(decodeReference(text.mid(amp, end - amp)));
            copied = end;
        }
        amp = text.indexOf(QLatin1Char('&'), qMax(end, amp + 1));
    }
    out.append(QStringView(text).mid(copied));
    return out;
}

QString NamedLines(const QStringList& items, int shown)
{
    QString text;
    for (qsizetype i = 0; i < std::min<qsizetype>(items.size(), shown); ++i)
        text += QLatin1Char('\n') + items[i];
    if (items.size() > shown)
        text += QStringLiteral("\n……");
    return text;
}

namespace {

// A blank as CollapseBlanks counts it (the ideographic space is text). No space character lies past U+3000: Chinese
// text is told apart without the Unicode tables.
bool isCollapsedBlank(char16_t u)
{
    if (u >= 0x3000)
        return false;
    return u == 0xA0 || QChar::isSpace(u);
}

} // namespace

QString CollapseBlanks(const QString& text)
{
    // Most texts have nothing to collapse (single spaces between words only): they are returned as they are.
    bool afterBlank = true; // a blank at the start is dropped
    bool plain = true;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        const bool blank = isCollapsedBlank(u);
        if (blank && (u != u' ' || afterBlank)) {
            plain = false;
            break;
        }
        afterBlank = blank;
    }
    if (plain && !afterBlank)
        return text;
    QString out;
    out.reserve(text.size());
    bool blank = false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (!isCollapsedBlank(u)) {
            if (blank && !out.isEmpty())
                out.append(QLatin1Char(' '));
            blank = false;
            out.append(c);
        } else {
            blank = true;
        }
    }
    return out;
}

} // namespace core
