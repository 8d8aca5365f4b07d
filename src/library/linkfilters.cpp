/*
 * Tidies and checks the text of a link filter list and builds the two file paths; nothing here
 * keeps state or opens a file.
 */
#include "library/linkfilters.h"

#include "library/patterncheck.h"

namespace library {

QString LinkFilters::normalize(const QString& typed)
{
    return typed.trimmed();
}

QStringList LinkFilters::invalidExpressions(const QString& list)
{
    QStringList bad;
    if (list.isEmpty())
        return bad;
    for (const QString& entry : list.split(QStringLiteral("||"))) {
        // "[[]]" has exactly 4 characters and is skipped as empty; "[[ab]]" has 6, so mid(2, 2)
        // tests the pattern ab.
        if (entry.size() > 4 && entry.startsWith(QStringLiteral("[[")) && entry.endsWith(QStringLiteral("]]")) &&
            !PatternCheck::compiles(entry.mid(2, entry.size() - 4)))
            bad << entry;
    }
    return bad;
}

QString LinkFilters::titlesFile(const QString& dataFolder)
{
    return dataFolder + QStringLiteral("/filter1.txt");
}

QString LinkFilters::urlsFile(const QString& dataFolder)
{
    return dataFolder + QStringLiteral("/filter2.txt");
}

} // namespace library
