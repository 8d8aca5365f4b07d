// Expressions: a user or rule pattern compiled and run over a text with a replacement; the input's first NUL byte
// separates the pattern from the text, a second one the text from the replacement. A run always ends.
#include "core/text/regex.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    const auto [pattern, rest] = fuzz::split(data, size);
    const qsizetype nul = rest.indexOf(QChar(0));
    const QString text = nul < 0 ? rest : rest.left(nul);
    const QString replacement = nul < 0 ? QStringLiteral("[$1$&]") : rest.mid(nul + 1);
    const core::Regex re(pattern);
    if (!re.isValid())
        return 0;
    re.replace(text, replacement);
    re.matchAll(text);
    return 0;
}
