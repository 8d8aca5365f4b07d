// Turns the answer page of one site's search into result slots by the site's markers and page kind.
#pragma once

#include "core/data/siterecord.h"
#include "sites/searchslots.h"

namespace sites {

class SearchResultParser
{
public:
    // Appends the slots of one answer (kind 0: title search, filtered by the name; 1: author search) and raises
    // SearchCount by the number of links found (or by one for a single novel's page). Every link of the answer is
    // resolved as a browser resolves it, against `pageAddress`, the address that answered.
    static void ParseSiteSearchResult(const QString& page, const QString& pageAddress, const core::SiteRecord& site,
                                      int kind, const SearchTerms& terms, SearchSlots& results);
    // The text of an answer the site's markers are looked for in: its markup as the parser reads it (no comment, no
    // tag inside a textarea; core::MarkupAsParsed), with `bodyOnly` from where its body begins, so that a title or
    // a description in its head that names the search matches no marker.
    static QString SearchedText(const QString& page, bool bodyOnly);
    // The contents-page address of one result by the site's page kind.
    static QString ContentsAddress(const core::SiteRecord& site, const QString& fullAddress, const QString& rawAddress);

private:
    static void parseSingleNovelPage(const QString& page, const QString& pageAddress, const core::SiteRecord& site,
                                     SearchSlots& results);
};

} // namespace sites
