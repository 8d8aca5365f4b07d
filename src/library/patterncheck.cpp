/*
 * Builds a core::Regex from the pattern and returns its validity.
 */
#include "library/patterncheck.h"

#include "core/text/regex.h"

namespace library {

bool PatternCheck::compiles(const QString& pattern)
{
    return core::Regex(pattern).isValid();
}

} // namespace library
