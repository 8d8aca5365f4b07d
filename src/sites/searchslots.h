// The result slots of a novel search: three parallel lists (contents address, shown name, newest chapter) and the
// count of slots in use; a slot whose name is empty is no result.
#pragma once

#include <QStringList>

namespace sites {

struct SearchSlots
{
    QStringList SearchListUrls;
    QStringList SearchNovelNames;
    QStringList SearchNewestChapters;
    int SearchCount = 0;

    void clear()
    {
        SearchListUrls.clear();
        SearchNovelNames.clear();
        SearchNewestChapters.clear();
        SearchCount = 0;
    }
    // Makes room for n more slots after SearchCount (the lists may already be longer).
    void grow(int n)
    {
        const int size = SearchCount + n;
        while (SearchListUrls.size() < size) {
            SearchListUrls.append(QString());
            SearchNovelNames.append(QString());
            SearchNewestChapters.append(QString());
        }
    }
    bool hasResult() const
    {
        if (SearchCount <= 0)
            return false;
        for (const QString& n : SearchNovelNames)
            if (!n.isEmpty())
                return true;
        return false;
    }
};

// What was searched: the name box as typed, the name without its enclosing quotes, and whether quotes asked for
// the exact name.
struct SearchTerms
{
    QString typed;      // the name box, trimmed
    QString SearchName; // without enclosing quotes
    bool bIsExactName = false;

    // Splits a typed name: straight quotes, then curly quotes, around at least one character ask for the name as
    // it stands.
    static SearchTerms fromTyped(const QString& text)
    {
        SearchTerms t;
        t.typed = text.trimmed();
        QString name = t.typed;
        auto unquote = [&](QChar open, QChar close) {
            if (name.size() >= 3 && name.startsWith(open) && name.endsWith(close)) {
                t.bIsExactName = true;
                name = name.mid(1, name.size() - 2);
            }
        };
        unquote(QLatin1Char('"'), QLatin1Char('"'));
        unquote(QChar(0x201C), QChar(0x201D));
        t.SearchName = name;
        return t;
    }
};

} // namespace sites
