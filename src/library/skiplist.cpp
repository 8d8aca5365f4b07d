/*
 * Converts the skip list between its stored text and a list of entries, and handles addresses that
 * are regular expressions in double square brackets. Checking a list strips those brackets and
 * hands the pattern to PatternCheck.
 */
#include "library/skiplist.h"

#include "library/patterncheck.h"

namespace library {

QList<SkipEntry> SkipList::parse(const QString& text)
{
    QList<SkipEntry> entries;
    if (text.isEmpty())
        return entries;
    const QStringList parts = text.split(QStringLiteral("||"));
    entries.reserve(parts.size());
    for (const QString& part : parts) {
        if (part.isEmpty())
            continue;
        const qsizetype open = part.indexOf(QLatin1Char('('));
        if (open < 0) {
            entries.append({part, QString()});
            continue;
        }
        // The title runs to the entry's last character, which is the closing ")".
        const qsizetype titleLength = qMax<qsizetype>(0, part.size() - open - 2);
        entries.append({part.left(open), part.mid(open + 1, titleLength)});
    }
    return entries;
}

// The brackets are written even for an empty title: "c" comes back as "c()", which parse reads as
// the same entry.
QString SkipList::format(const QList<SkipEntry>& entries)
{
    QStringList parts;
    parts.reserve(entries.size());
    for (const SkipEntry& e : entries)
        parts << e.address + QLatin1Char('(') + e.title + QLatin1Char(')');
    return parts.join(QStringLiteral("||"));
}

// At least four characters keep the length size - 4 in invalidExpressions from going negative;
// "[[a]]" yields the pattern "a".
bool SkipList::isExpression(const QString& address)
{
    return address.startsWith(QStringLiteral("[[")) && address.endsWith(QStringLiteral("]]")) && address.size() >= 4;
}

QString SkipList::asExpression(const QString& text)
{
    const QString t = text.trimmed();
    if (t.startsWith(QStringLiteral("[[")) && t.endsWith(QStringLiteral("]]")))
        return t;
    return QStringLiteral("[[") + t + QStringLiteral("]]");
}

QStringList SkipList::invalidExpressions(const QList<SkipEntry>& entries)
{
    QStringList bad;
    for (const SkipEntry& e : entries) {
        if (isExpression(e.address) && !PatternCheck::compiles(e.address.mid(2, e.address.size() - 4)))
            bad << e.address;
    }
    return bad;
}

} // namespace library
