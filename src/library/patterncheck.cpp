#include "library/patterncheck.h"

#include "core/platform/regex.h"

namespace library {

bool PatternCheck::compiles(const QString& pattern)
{
    return core::Regex(pattern).isValid();
}

} // namespace library
