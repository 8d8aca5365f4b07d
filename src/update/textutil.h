// Small text helpers the engine's phases share.
#pragma once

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

// The items of a match list ("a||b||" gives a, b); the empty list for the empty text.
inline QStringList matchItems(const QString& matchList)
{
    if (matchList.size() < 2)
        return {};
    return matchList.left(matchList.size() - 2).split(QStringLiteral("||"));
}

// The parent of a folder address for "../": the text after its last "/" removed, the "/" kept.
inline QString parentFolder(const QString& folder)
{
    const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : folder.left(slash + 1);
}

// True when a parent folder is only the scheme part ("http://" or "https://"): the folder was a bare host.
inline bool isBareScheme(const QString& parent)
{
    const QString p = parent.toLower();
    return p == QLatin1String("http://") || p == QLatin1String("https://");
}

// Resolves "../x" one level up from a folder (no final "/"); a folder that is a bare host keeps its host.
inline QString resolveParentRelative(const QString& folder, const QString& address)
{
    const QString parent = parentFolder(folder);
    if (isBareScheme(parent)) {
        QString rest = address;
        rest.remove(QStringLiteral("../"));
        return folder + QLatin1Char('/') + rest;
    }
    return parent + address.mid(3);
}

} // namespace update
