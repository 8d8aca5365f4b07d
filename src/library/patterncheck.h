// Whether a user's regular expression (skip list, link filters) compiles under the program's regex rules.
#pragma once

#include <QString>

namespace library {

class PatternCheck
{
public:
    static bool compiles(const QString& pattern);
};

} // namespace library
