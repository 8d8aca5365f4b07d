#include "core/charactercount.h"

#include <QChar>

namespace core {

namespace {
// Characters known to be no mark without Qt's tables: everything below the combining diacritics, the ideographs, the
// CJK punctuation before its tone marks and the full-width forms, which is what Chinese text is made of.
bool plainCharacter(char32_t c)
{
    return c < 0x300 || (c >= 0x3000 && c <= 0x3029) || (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xFF01 && c <= 0xFF5E);
}

bool isMark(char32_t c)
{
    if (plainCharacter(c))
        return false;
    const QChar::Category category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing;
}

// The code point at `at` and the number of units it takes (1, or 2 for a whole surrogate pair).
char32_t codePointAt(QStringView text, qsizetype at, qsizetype& width)
{
    const char16_t c = text[at].unicode();
    if (QChar::isHighSurrogate(c) && at + 1 < text.size() && QChar::isLowSurrogate(text[at + 1].unicode())) {
        width = 2;
        return QChar::surrogateToUcs4(c, text[at + 1].unicode());
    }
    width = 1;
    return c;
}
} // namespace

qsizetype CharacterEnd(QStringView text, qsizetype at)
{
    const qsizetype n = text.size();
    if (at >= n)
        return n;
    qsizetype width = 1;
    codePointAt(text, at, width);
    at += width;
    while (at < n) {
        if (plainCharacter(text[at].unicode()))
            break;
        if (!isMark(codePointAt(text, at, width)))
            break;
        at += width;
    }
    return at;
}

qint64 CharacterCount(QStringView text)
{
    qint64 count = 0;
    const qsizetype n = text.size();
    for (qsizetype at = 0; at < n;) {
        const char16_t c = text[at].unicode();
        if (plainCharacter(c)) {
            ++count;
            ++at;
            continue;
        }
        qsizetype width = 1;
        // A mark at the very start has nothing to belong to: it counts.
        if (!isMark(codePointAt(text, at, width)) || at == 0)
            ++count;
        at += width;
    }
    return count;
}

} // namespace core
