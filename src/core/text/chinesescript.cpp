/*
 * Gives the value of a numeral character, writes small numbers in Chinese numerals and converts
 * text between simplified and traditional script. ChineseDigitValue and NumberToChinese share
 * kDigits, where the index is the digit's value, so its order must stay. ConvertChineseScript
 * passes each UTF-16 unit through one of two ScriptMap objects, built from the same two tables
 * with their roles swapped.
 */
#include "core/text/chinesescript.h"

namespace core {

namespace {

// The two aligned tables: position k of one corresponds to position k of the other.
#include "core/text/scripttable.inc"

const char16_t kDigits[] = u"零一二三四五六七八九";

// Character → character for one direction, first occurrence in the source table winning; built once.
class ScriptMap
{
public:
    ScriptMap(const char16_t* from, const char16_t* to)
    {
        for (qsizetype k = 0; from[k] && to[k]; ++k) {
            const char16_t c = from[k];
            // The range test guards the index; a nonzero slot is already taken, so a later
            // duplicate is ignored.
            if (c >= kBase && c < kBase + kSpan && !map_[c - kBase])
                map_[c - kBase] = to[k];
        }
    }
    char16_t operator()(char16_t c) const
    {
        if (c < kBase || c >= kBase + kSpan)
            return c;
        const char16_t t = map_[c - kBase];
        return t ? t : c;
    }

private:
    // Every table character is a CJK ideograph of the basic plane (U+3400 … U+9FFF).
    static constexpr char16_t kBase = 0x3400;
    // 0x6C00 slots of two bytes, about 54 KB per map; a slot left at 0 means the character has no
    // counterpart.
    static constexpr int kSpan = 0xA000 - 0x3400;
    char16_t map_[kSpan] = {};
};

} // namespace

long ChineseDigitValue(const QString& text)
{
    if (text.size() != 1)
        return -1;
    const char16_t c = text[0].unicode();
    for (int i = 0; i < 10; ++i) {
        if (kDigits[i] == c)
            return i;
    }
    switch (c) {
    case u'十':
        return 10;
    case u'百':
        return 100;
    case u'千':
        return 1000;
    case u'万':
        return 10000;
    case u'亿':
        return 100000000;
    default:
        return -1;
    }
}

QString NumberToChinese(long n)
{
    if (n <= 0 || n >= 1000)
        return QString();
    QString out;
    const long hundreds = n / 100;
    if (hundreds != 0) {
        out.append(QChar(kDigits[hundreds]));
        out.append(QChar(u'百'));
    }
    const long tens = (n % 100) / 10;
    const long ones = n % 10;
    if (tens == 0) {
        // Only a gap between hundreds and ones takes 零: 200 gives 二百 and 7 gives 七.
        if (hundreds != 0 && ones != 0)
            out.append(QChar(u'零'));
    } else if (tens == 1 && hundreds == 0) {
        out.append(QChar(u'十'));
    } else {
        // After a hundred the 一 is written too: 110 gives 一百一十.
        out.append(QChar(kDigits[tens]));
        out.append(QChar(u'十'));
    }
    if (ones != 0)
        out.append(QChar(kDigits[ones]));
    return out;
}

QString ConvertChineseScript(const QString& text, bool toTraditional)
{
    // Both maps are built on the first call, whichever direction it asks for.
    static const ScriptMap toTrad(kSimplifiedTable, kTraditionalTable);
    static const ScriptMap toSimp(kTraditionalTable, kSimplifiedTable);
    const ScriptMap& map = toTraditional ? toTrad : toSimp;
    QString out = text;
    // The non-const data() detaches the shared copy, so the writes don't reach the caller's text.
    char16_t* p = reinterpret_cast<char16_t*>(out.data());
    const qsizetype n = out.size();
    for (qsizetype i = 0; i < n; ++i)
        p[i] = map(p[i]);
    return out;
}

} // namespace core
