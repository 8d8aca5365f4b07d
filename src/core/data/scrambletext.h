// The reversible scrambling of the site file book.dat (an obfuscation, not protection: never store secrets in it).
#pragma once

#include <QString>

namespace core {

// Mode "E" scrambles single-byte text into hexadecimal pairs after a random start value; "D" unscrambles; any
// other mode (letter case counts) gives the empty text.
QString ScrambleText(const QString& text, const QString& mode);

// The same with the start value of mode "E" given (1 to 255) instead of drawn.
QString ScrambleText(const QString& text, const QString& mode, int startValue);

} // namespace core
