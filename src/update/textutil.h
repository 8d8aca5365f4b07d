// Small text helpers the engine's phases share.
#pragma once

#include "core/text/stringroutines.h"

#include <QString>
#include <QStringList>

namespace update {

// Removes leading and trailing ASCII spaces only (tabs, line breaks and ideographic spaces stay).
inline QString trimSpaces(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b) == QLatin1Char(' '))
        ++b;
    while (e > b && s.at(e - 1) == QLatin1Char(' '))
        --e;
    return (b == 0 && e == s.size()) ? s : s.mid(b, e - b);
}

// A chapter title as the program keeps it: character references decoded, blanks collapsed. Titles stored before
// this cleaning compare equal to their cleaned form through it.
inline QString cleanTitle(const QString& title)
{
    return core::CollapseBlanks(core::DecodeHtmlEntities(title));
}

// The items of a match list ("a||b||" gives a, b); the empty list for the empty text.
inline QStringList matchItems(const QString& matchList)
{
    if (matchList.size() < 2)
        return {};
    return matchList.left(matchList.size() - 2).split(QStringLiteral("||"));
}

} // namespace update
