#include "library/patterncheck.h"

#include <QRegularExpression>

namespace library {

bool PatternCheck::compiles(const QString& pattern)
{
    return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption).isValid();
}

} // namespace library
