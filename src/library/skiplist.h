// The skip list of a novel: chapter links an update must never download, kept in book_novel.NeedDelUrl as
// entries "address(title)" joined by "||".
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace library {

struct SkipEntry
{
    QString address; // a plain address, or "[[" + regular expression + "]]"
    QString title;   // shown only, never matched
    bool operator==(const SkipEntry&) const = default;
};

class SkipList
{
public:
    // Splits the stored text. An entry is cut at its first "(" (an address holding "(" cannot be stored whole);
    // an entry without "(" is shown as an address with an empty title; empty entries are dropped.
    static QList<SkipEntry> parse(const QString& text);
    // The stored form; the empty text for an empty list (stored as Null).
    static QString format(const QList<SkipEntry>& entries);
    static bool isExpression(const QString& address);
    // What the row dialog stores when "是否正则表达式" is ticked: the trimmed text wrapped in "[[" "]]" unless it
    // already begins with "[[" and ends with "]]".
    static QString asExpression(const QString& text);
    // The expression entries whose pattern does not compile (an update skips them).
    static QStringList invalidExpressions(const QList<SkipEntry>& entries);
};

} // namespace library
