// The two program-wide link filter lists (titles in filter1.txt, addresses in filter2.txt): "||"-separated
// entries, plain (whole text, any letter case) or "[[expression]]".
#pragma once

#include <QString>
#include <QStringList>

namespace library {

class LinkFilters
{
public:
    // The text as saved: surrounding blanks and line breaks removed, inner ones kept.
    static QString normalize(const QString& typed);
    // Expression entries whose pattern does not compile (an update skips them); empty expressions are ignored.
    static QStringList invalidExpressions(const QString& list);
    // filter1.txt / filter2.txt in the data folder.
    static QString titlesFile(const QString& dataFolder);
    static QString urlsFile(const QString& dataFolder);
};

} // namespace library
