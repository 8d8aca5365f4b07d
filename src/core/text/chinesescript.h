// Chinese numerals and the character-by-character conversion between simplified and traditional Chinese.
#pragma once

#include <QString>

namespace core {

// The value of one numeral character: 0 … 9 for 零 … 九, 10 for 十, 100 for 百, 1000 for 千, 10000 for 万,
// 100000000 for 亿; −1 for anything else (more than one character, 两, 〇, 壹, Arabic digits).
long ChineseDigitValue(const QString& text);

// n in Chinese numerals for 0 < n < 1000 (‹一百零五›, ‹十五›, ‹一百一十五›); the empty text otherwise.
QString NumberToChinese(long n);

// Simplified to traditional (toTraditional true) or back, character by character over two aligned tables; a
// character's first occurrence in the source table decides. Characters not in the table are copied unchanged, so
// the result is exactly as long as the text.
QString ConvertChineseScript(const QString& text, bool toTraditional);

} // namespace core
