// Reads the links of a piece of HTML: the chapter links of a contents page, the further pages of a chapter page,
// and the stylesheet a page links to.
#pragma once

#include "update/services.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace core {
class ProgramContext;
}

namespace update {

// The chapter addresses stored for a novel, as one text and as a set for lookups.
struct StoredAddresses
{
    QString list = QStringLiteral("||"); // "||" + every ComeFrom + "||"
    QSet<QString> lowerCase;             // every ComeFrom in lower case
    bool ok = true;                      // false when the rows could not be read
    bool contains(const QString& address) const { return lowerCase.contains(address.toLower()); }
};

class LinkHarvester
{
public:
    // GetLinks: every link of the HTML in document order into the two arrays (title cut to 250 characters and
    // trimmed; a repeated address emptied; "#" links with an onclick handler turned into their target). False when
    // the HTML has no link (the arrays keep their contents) or stop is set before the links are read.
    static bool GetLinks(const QString& html, QStringList& urls, QStringList& titles, const bool& stop,
                         const std::function<void()>& yield = {});

    // The links of a contents page's list (its cut text) as GetLinks reads them from the list's anchors: every
    // "<a …>…</a>", without images, named anchors and '<a href="#…' links. False when the text holds no anchor;
    // the arrays are empty when no anchor is a link. Plain lists are read straight from the text, others through
    // the parsed document (ReadAnchorLinksParsed), with the same result.
    static bool ReadAnchorLinks(const QString& cutText, QStringList& urls, QStringList& titles);
    static bool ReadAnchorLinksParsed(const QString& cutText, QStringList& urls, QStringList& titles);

    // GetLinks2: the links of a chapter page that may be further pages of the same chapter (same folder, no file
    // download, not skipped, not stored) into subLinks, made absolute against the page's address. False when the
    // page has no link or stop is set.
    static bool GetLinks2(core::ProgramContext& ctx, const QString& novelId, const QString& needDelUrl,
                          const QString& html, const QString& pageUrl, QList<LinkRecord>& subLinks, const bool& stop,
                          const std::function<void()>& yield = {});

    // GetCssUrl: the absolute address of the stylesheet the page links to (its first "href=" up to ".css"), or "".
    static QString GetCssUrl(const QString& html, const QString& pageUrl);

    // The stored chapter addresses of a novel in display order.
    static StoredAddresses ReadStoredAddresses(core::ProgramContext& ctx, const QString& novelId,
                                               const std::function<void()>& yield = {});
};

} // namespace update
