#include "core/text/charactercount.h"

#include "core/text/stringroutines.h"

#include <QChar>
#include <QString>

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace core {

namespace {

// What a code point does in a character (the grapheme cluster classes a page's text needs).
enum class Kind : quint8 {
    Other,
    Control,    // CR, LF and other controls: a character of its own, never joined
    Extend,     // a combining mark, a joiner, a variation selector, an emoji modifier: joins what is before it
    Zwj,        // the zero-width joiner: joins what is before it, and a pictograph to it
    L,          // Hangul leading consonant
    V,          // Hangul vowel
    T,          // Hangul trailing consonant
    LV,         // Hangul syllable without a trailing consonant
    LVT,        // Hangul syllable with one
    Pictograph, // an emoji and its like
    Regional,   // a regional indicator: two make a flag
};

// The ideographs, the CJK punctuation before its tone marks, the full-width forms and the quotes, dashes and ellipsis
// of general punctuation: what Chinese text is made of, known to be plain characters without Qt's tables.
bool chinese(char32_t c)
{
    return (c >= 0x3400 && c <= 0x9FFF) || (c >= 0x3000 && c <= 0x3029) || (c >= 0xFF01 && c <= 0xFF5E) ||
           (c >= 0x2010 && c <= 0x2027);
}

Kind kindOf(char32_t c)
{
    if (c < 0x300)
        return c < 0x20 || (c >= 0x7F && c < 0xA0) ? Kind::Control : Kind::Other;
    if (chinese(c))
        return Kind::Other;
    if (c >= 0xAC00 && c <= 0xD7A3)
        return (c - 0xAC00) % 28 == 0 ? Kind::LV : Kind::LVT;
    if ((c >= 0x1100 && c <= 0x115F) || (c >= 0xA960 && c <= 0xA97C))
        return Kind::L;
    if ((c >= 0x1160 && c <= 0x11A7) || (c >= 0xD7B0 && c <= 0xD7C6))
        return Kind::V;
    if ((c >= 0x11A8 && c <= 0x11FF) || (c >= 0xD7CB && c <= 0xD7FB))
        return Kind::T;
    if (c == 0x200D)
        return Kind::Zwj;
    if (c == 0x200C || (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F) || c == 0xFF9E || c == 0xFF9F)
        return Kind::Extend;
    if (c >= 0x1F1E6 && c <= 0x1F1FF)
        return Kind::Regional;
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return Kind::Extend;
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return Kind::Control;
    default:
        break;
    }
    if ((c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x1FC00 && c <= 0x1FFFD) || (c >= 0x2600 && c <= 0x27BF) ||
        (c >= 0x2300 && c <= 0x23FF) || (c >= 0x2B00 && c <= 0x2BFF) || (c >= 0x2194 && c <= 0x21AA) || c == 0x203C ||
        c == 0x2049 || c == 0x2122 || c == 0x2139 || c == 0x3030 || c == 0x303D || c == 0x3297 || c == 0x3299)
        return Kind::Pictograph;
    return Kind::Other;
}

bool asciiAlnum(char16_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

int digitValue(char16_t c, bool hex)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (hex && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// One step of the text: a code point, or a character reference with what it stands for.
struct Unit
{
    qsizetype end = 0;
    Kind first = Kind::Other; // of its first code point: whether it joins what is before it
    Kind last = Kind::Other;  // of its last: what may join it
    qint64 more = 0;          // characters it holds beyond its first (a reference standing for several)
};

// The character a Unit stands for, by its kind.
Unit unitOf(const Reference& r)
{
    Unit u;
    u.end = r.end;
    u.first = kindOf(r.chars[0]);
    u.last = kindOf(r.chars[r.count - 1]);
    if (r.count > 1) {
        QString both;
        for (int i = 0; i < r.count; ++i)
            both.append(QStringView(QChar::fromUcs4(r.chars[i])));
        u.more = CharacterCount(both, Spelling::Plain) - 1;
    }
    return u;
}

// The reference beginning at `at` (a "&"); end stays 0 when none does.
Unit referenceAt(QStringView text, qsizetype at)
{
    const Reference r = ReferenceAt(text, at);
    return r.count ? unitOf(r) : Unit{};
}

// A unit of Chinese or ASCII text, which is a character of its own: nothing joins it, it joins nothing. Known
// without Qt's tables.
bool plainUnit(char16_t c, Spelling spelling)
{
    return (c < 0x300 && (c != u'&' || spelling == Spelling::Plain)) || chinese(c);
}

// The unit that begins at `at`.
Unit unitAt(QStringView text, qsizetype at, Spelling spelling)
{
    const char16_t c = text[at].unicode();
    Unit u;
    u.end = at + 1;
    if (c == u'&' && spelling == Spelling::Page) {
        const Unit reference = referenceAt(text, at);
        if (reference.end > 0)
            return reference;
    }
    char32_t cp = c;
    if (QChar::isHighSurrogate(c) && at + 1 < text.size() && QChar::isLowSurrogate(text[at + 1].unicode())) {
        cp = QChar::surrogateToUcs4(c, text[at + 1].unicode());
        u.end = at + 2;
    }
    u.first = u.last = kindOf(cp);
    return u;
}

// Whether `next` belongs to the character made so far: `base` its first kind, `prev` its last, `units` how many it
// has.
bool joins(Kind base, Kind prev, int units, Kind next)
{
    if (prev == Kind::Control || next == Kind::Control)
        return false;
    if (next == Kind::Extend || next == Kind::Zwj)
        return true;
    switch (prev) {
    case Kind::L:
        return next == Kind::L || next == Kind::V || next == Kind::LV || next == Kind::LVT;
    case Kind::V:
    case Kind::LV:
        return next == Kind::V || next == Kind::T;
    case Kind::T:
    case Kind::LVT:
        return next == Kind::T;
    case Kind::Zwj:
        return next == Kind::Pictograph && base == Kind::Pictograph;
    case Kind::Regional:
        return next == Kind::Regional && base == Kind::Regional && units == 1;
    default:
        return false;
    }
}

// The end of the character at `at`; `more` grows by the characters a reference in it holds beyond its first.
qsizetype characterEnd(QStringView text, qsizetype at, Spelling spelling, qint64& more)
{
    const Unit first = unitAt(text, at, spelling);
    more += first.more;
    int units = 1;
    Kind prev = first.last;
    qsizetype end = first.end;
    while (end < text.size() && !plainUnit(text[end].unicode(), spelling)) {
        const Unit next = unitAt(text, end, spelling);
        if (!joins(first.first, prev, units, next.first))
            break;
        more += next.more;
        prev = next.last;
        ++units;
        end = next.end;
    }
    return end;
}

} // namespace

namespace {

// The longest name of HTML's named references: a longer run of letters is no name, only its start may be one.
constexpr qsizetype kLongestName = 32;

// What HTML shows for a number that names no character: U+FFFD; for 128–159 the Windows-1252 character.
char32_t numberedCharacter(char32_t value)
{
    static const char16_t windows1252[32] = {0x20AC, 0x81,   0x201A, 0x192,  0x201E, 0x2026, 0x2020, 0x2021,
                                             0x2C6,  0x2030, 0x160,  0x2039, 0x152,  0x8D,   0x17D,  0x8F,
                                             0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                             0x2DC,  0x2122, 0x161,  0x203A, 0x153,  0x9D,   0x17E,  0x178};
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0xFFFD;
    if (value >= 0x80 && value < 0xA0)
        return windows1252[value - 0x80];
    return value;
}

} // namespace

Reference ReferenceAt(QStringView text, qsizetype at)
{
    Reference r;
    const qsizetype n = text.size();
    if (at < 0 || at >= n || text[at] != u'&')
        return r;
    qsizetype j = at + 1;
    if (j < n && text[j] == u'#') {
        ++j;
        const bool hex = j < n && (text[j] == u'x' || text[j] == u'X');
        if (hex)
            ++j;
        const qsizetype digits = j;
        char32_t value = 0;
        for (int d; j < n && (d = digitValue(text[j].unicode(), hex)) >= 0; ++j)
            value = std::min<char32_t>(value * (hex ? 16 : 10) + char32_t(d), 0x110000);
        if (j == digits)
            return r;
        if (j < n && text[j] == u';')
            ++j;
        r.end = j;
        r.chars[0] = numberedCharacter(value);
        r.count = 1;
        return r;
    }
    while (j < n && j - at <= kLongestName && asciiAlnum(text[j].unicode()))
        ++j;
    if (j == at + 1)
        return r;
    if (j < n && text[j] == u';')
        ++j;
    const QStringView token = text.mid(at, j - at);
    // The few that stand in every page are read at once; the rest as HTML reads them.
    static const struct
    {
        const char16_t* name;
        char16_t character;
    } common[] = {{u"&nbsp;", 0xA0}, {u"&amp;", u'&'}, {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&quot;", u'"'}};
    for (const auto& [name, character] : common)
        if (token == QStringView(name)) {
            r.end = j;
            r.chars[0] = character;
            r.count = 1;
            return r;
        }
    const QString decoded = DecodeHtmlEntities(token.toString());
    if (decoded.isEmpty() || decoded == token)
        return r;
    // A name HTML reads without its ";" ("&amp", "&not") ends where the name does: the letters after it are text
    // ("&notit;" is "¬" and "it;"), so they are left out of the reference.
    qsizetype kept = 0;
    while (kept < token.size() - 2 && kept < decoded.size() - 1 &&
           token[token.size() - 1 - kept] == decoded[decoded.size() - 1 - kept])
        ++kept;
    r.end = j - kept;
    const QStringView value = QStringView(decoded).left(decoded.size() - kept);
    for (qsizetype i = 0; i < value.size() && r.count < 2; ++i) {
        char32_t c = value[i].unicode();
        if (value[i].isHighSurrogate() && i + 1 < value.size() && value[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(value[i], value[i + 1]);
            ++i;
        }
        r.chars[r.count++] = c;
    }
    return r;
}

qsizetype CharacterEnd(QStringView text, qsizetype at, Spelling spelling)
{
    if (at >= text.size())
        return text.size();
    qint64 more = 0;
    return characterEnd(text, at, spelling, more);
}

namespace {

#if defined(__SSE2__)
// Which of eight units lie in [lo, hi]: all ones in those lanes.
__m128i within(__m128i v, char16_t lo, char16_t hi)
{
    const __m128i offset = _mm_sub_epi16(v, _mm_set1_epi16(short(lo)));
    return _mm_cmpeq_epi16(_mm_subs_epu16(offset, _mm_set1_epi16(short(hi - lo))), _mm_setzero_si128());
}
#endif

// The first unit at or after `at` that is not plain (plainUnit), or the end: most of a chapter is read eight units at
// a time.
qsizetype plainRunEnd(QStringView text, qsizetype at, Spelling spelling)
{
    const char16_t* p = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
#if defined(__SSE2__)
    const __m128i amp = spelling == Spelling::Page ? _mm_set1_epi16(short(u'&')) : _mm_set1_epi16(-1);
    for (; at + 8 <= n; at += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
        __m128i plain = _mm_andnot_si128(_mm_cmpeq_epi16(v, amp), within(v, 0, 0x2FF));
        plain = _mm_or_si128(plain, within(v, 0x3400, 0x9FFF));
        plain = _mm_or_si128(plain, within(v, 0x3000, 0x3029));
        plain = _mm_or_si128(plain, within(v, 0xFF01, 0xFF5E));
        plain = _mm_or_si128(plain, within(v, 0x2010, 0x2027));
        const int mask = _mm_movemask_epi8(plain);
        if (mask != 0xFFFF)
            return at + qCountTrailingZeroBits(unsigned(~mask & 0xFFFF)) / 2;
    }
#endif
    while (at < n && plainUnit(p[at], spelling))
        ++at;
    return at;
}

} // namespace

qint64 CharacterCount(QStringView text, Spelling spelling)
{
    const qsizetype n = text.size();
    qint64 count = 0;
    qsizetype at = 0;
    while (at < n) {
        // Most of a chapter: a plain unit before another one, or at the end, is a character; the last of a run may be
        // joined by what follows it.
        const qsizetype end = plainRunEnd(text, at, spelling);
        if (end == n)
            return count + (n - at);
        if (end > at) {
            count += end - 1 - at;
            at = end - 1;
        }
        at = characterEnd(text, at, spelling, count);
        ++count;
    }
    return count;
}

qsizetype ReferenceEnd(QStringView text, qsizetype at)
{
    if (at < 0 || at >= text.size() || text[at] != u'&')
        return at;
    const Unit u = referenceAt(text, at);
    return u.end > 0 ? u.end : at;
}

qsizetype WholeCut(QStringView text, qsizetype units)
{
    if (units >= text.size())
        return text.size();
    if (units <= 0)
        return 0;
    return text[units - 1].isHighSurrogate() && text[units].isLowSurrogate() ? units - 1 : units;
}

} // namespace core
