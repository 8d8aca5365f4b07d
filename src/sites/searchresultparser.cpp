/*
 * Cuts a search answer into result slots with the left and right markers of the site's record.
 * ParseSiteSearchResult is the entry: a page holding OneUrlCode goes to parseSingleNovelPage and
 * gives one slot, while another page is cut into lists of links, addresses and newest chapters
 * that belong together by position alone. ContentsAddress then rewrites each kept address by
 * iType. Nothing is kept between calls. Slots are appended from SearchCount on, so grow() has to
 * come before the writes and the count is raised after them.
 */
#include "sites/searchresultparser.h"

#include "core/html/htmlcleanup.h"
#include "core/html/htmlelement.h"
#include "core/html/markuptext.h"
#include "core/net/httpfetcher.h"
#include "core/text/stringroutines.h"
#include "core/text/webroutines.h"

namespace sites {

namespace {

// Every match of the pattern, in page order.
QStringList matches(const QString& text, const QString& pattern)
{
    QString list = core::RegExpMatchList(text, pattern);
    if (list.endsWith(QLatin1String("||")))
        list.chop(2);
    // Splitting an empty string would give a list of one empty entry, which the caller's isEmpty()
    // test would take for a match.
    if (list.isEmpty())
        return {};
    return list.split(QStringLiteral("||"));
}

// Both markers are escaped, so a "?" or "." in them matches only itself, and both are part of the
// match. The lazy middle runs across line breaks but needs at least one character, and stops at
// the first right marker.
QString markerPattern(const QString& left, const QString& right)
{
    return core::RegExpEscape(left) + QStringLiteral("[\\s\\S]+?") +
           (right.isEmpty() ? QStringLiteral("</a>") : core::RegExpEscape(right));
}

// An attribute value as the page wrote it: cut at its first space, without quotes, trimmed.
QString bareAddress(QString address)
{
    // Cut before the quotes go: "/b/1.htm" target=_blank gives /b/1.htm. A value that begins with
    // a space comes out empty.
    const int space = address.indexOf(QLatin1Char(' '));
    if (space >= 0)
        address.truncate(space);
    address.remove(QLatin1Char('"'));
    address.remove(QLatin1Char('\''));
    return address.trimmed();
}

// A link of the answer as a browser follows it: resolved against the address that answered (RFC 3986), never put
// behind the site's home address, which may itself hold a path ("http://host/good/index.html").
QString followed(const QString& pageAddress, const QString& link)
{
    // An empty reference resolves to the page itself, so a missing link stays empty instead of
    // passing for a result.
    return link.isEmpty() ? QString() : core::ResolveUrl(pageAddress, link);
}

// The address a link of the result list carries, as the page gives it (read by the parser: quoted or not, its
// references decoded).
QString hrefOf(const QString& link)
{
    return core::HtmlElement::hrefAddress(core::FirstHref(link));
}

QString replaceIgnoringCase(QString text, const QString& find, const QString& replacement)
{
    if (find.isEmpty())
        return text;
    return core::ReplaceAll(text, find, replacement, Qt::CaseInsensitive);
}

QString withId(QString text, const QString& id)
{
    return text.replace(QStringLiteral("[[id]]"), id, Qt::CaseSensitive);
}

} // namespace

QString SearchResultParser::SearchedText(const QString& page, bool bodyOnly)
{
    return core::MarkupAsParsed(bodyOnly ? core::PageBody(page) : page);
}

// `full` is the resolved address, `raw` the part the page gave, from which the novel's id is
// taken. The answer may be a bare path, which the caller resolves again.
QString SearchResultParser::ContentsAddress(const core::SiteRecord& site, const QString& full, const QString& raw)
{
    switch (site.iType) {
    case 1: {
        // The second replacement works on what the first one made, so their order matters.
        QString address = replaceIgnoringCase(full, site.FindStr, site.ReplaceStr);
        if (!site.FindStr2.isEmpty())
            address = replaceIgnoringCase(address, site.FindStr2, site.ReplaceStr2);
        return address;
    }
    case 2: {
        QString id = raw;
        id.remove(QStringLiteral("/index.html"), Qt::CaseSensitive);
        const QString base = replaceIgnoringCase(site.url, site.FindStr, site.ReplaceStr);
        // The folder is the id without its last two characters: 12345/index.html gives
        // 123/12345/index.htm behind the base. An id shorter than two characters has no such
        // folder and is appended alone.
        if (id.size() < 2)
            return base + id;
        return base + id.left(id.size() - 2) + QLatin1Char('/') + id + QStringLiteral("/index.htm");
    }
    case 3:
    case 4: {
        QString id;
        // Type 3 keeps any folders in the id (/book/12.html gives /book/12); type 4 takes only
        // what follows the last slash, and has an empty id without one.
        if (site.iType == 3) {
            id = raw;
            id.remove(QStringLiteral(".html"), Qt::CaseSensitive);
        } else {
            const int slash = raw.lastIndexOf(QLatin1Char('/'));
            id = slash >= 0 ? raw.mid(slash + 1) : QString();
            // The longer ending goes first: removing .shtm from 12.shtml would leave 12l.
            id.remove(QStringLiteral(".shtml"), Qt::CaseSensitive);
            id.remove(QStringLiteral(".shtm"), Qt::CaseSensitive);
        }
        return replaceIgnoringCase(full, withId(site.FindStr, id), withId(site.ReplaceStr, id));
    }
    case 5: {
        const int slash = raw.lastIndexOf(QLatin1Char('/'));
        const QString last = slash >= 0 ? raw.mid(slash + 1) : QString();
        QString address = full;
        // An empty last part, as in /book/12/, would be found at 0 and put ReplaceStr before the
        // whole address; -1 leaves the address unchanged.
        const int at = last.isEmpty() ? -1 : address.indexOf(last, 0, Qt::CaseSensitive);
        if (at >= 0)
            address.replace(at, last.size(), site.ReplaceStr);
        return address;
    }
    case 6:
        return full + site.ReplaceStr;
    default:
        return full;
    }
}

void SearchResultParser::parseSingleNovelPage(const QString& page, const QString& pageAddress,
                                              const core::SiteRecord& site, SearchSlots& results)
{
    const QString link = core::GetBetweenLast(page, site.GetUrlLeftStr2, site.GetUrlRightStr2);
    const QString name =
        core::CleanLatestChapter(core::GetBetween(page, site.GetTitleLeftStr2, site.GetTitleRightStr2)) +
        QLatin1Char('-') + site.name;
    QString address = hrefOf(link);
    const QString newest = core::CleanLatestChapter(core::GetBetween(page, site.GetNewLeftStr2, site.GetNewRightStr2));
    // The slot is added and counted even when the page yields no address.
    results.grow(1);
    address.remove(QStringLiteral("target=_blank"), Qt::CaseSensitive);
    address = followed(pageAddress, address.trimmed());
    const int s = results.SearchCount;
    results.SearchListUrls[s] = address;
    results.SearchNovelNames[s] = name;
    results.SearchNewestChapters[s] = newest;
    results.SearchCount += 1;
}

void SearchResultParser::ParseSiteSearchResult(const QString& pageIn, const QString& pageAddress,
                                               const core::SiteRecord& site, int kind, const SearchTerms& terms,
                                               SearchSlots& results)
{
    // Tested on the page as received, so the code may also stand in a comment or the head. Neither
    // the region markers nor the name filter apply to such a page.
    if (!site.OneUrlCode.isEmpty() && pageIn.contains(site.OneUrlCode)) {
        parseSingleNovelPage(core::MarkupAsParsed(pageIn), pageAddress, site, results);
        return;
    }
    QString page = SearchedText(pageIn, !site.ContentStart.isEmpty());
    if (!site.ContentStart.isEmpty())
        page = core::GetBetween(page, site.ContentStart, site.ContentEnd);
    QStringList links = matches(page, markerPattern(site.GetTitleLeftStr, site.GetTitleRightStr));
    links.removeIf(
        [](const QString& l) { return l.contains(QLatin1String("/LN")) || l.contains(QLatin1String("/ln")); });
    if (links.isEmpty())
        return;
    const bool hasAddresses = !site.GetUrlRightStr.isEmpty();
    const bool hasNewest = !site.GetNewRightStr.isEmpty();
    const QStringList addresses =
        hasAddresses ? matches(page, markerPattern(site.GetUrlLeftStr, site.GetUrlRightStr)) : QStringList();
    const QStringList newest =
        hasNewest ? matches(page, markerPattern(site.GetNewLeftStr, site.GetNewRightStr)) : QStringList();

    const int n = int(links.size());
    results.grow(n);
    // With fewer addresses than links, the links left over have no partner and their slots are not
    // filled.
    const int last = hasAddresses ? int(addresses.size()) : n;
    for (int i = 0; i < last && i < n; ++i) {
        const QString& link = links.at(i);
        if (link.isEmpty())
            continue;
        // The slot follows the link's position, so a filtered link leaves its slot unfilled and
        // moves no other.
        const int s = results.SearchCount + i;
        const QString novelName = core::CleanLatestChapter(link);
        const QString shownName = novelName + QLatin1Char('-') + site.name;
        if (kind == 0) {
            // An exact search compares the name without the site's suffix; otherwise the typed
            // text may also match within that suffix, and an empty one passes every name.
            const bool passes = terms.bIsExactName ? novelName == terms.SearchName : shownName.contains(terms.typed);
            if (!passes)
                continue;
        }
        results.SearchNovelNames[s] = shownName;

        // Without address markers this is only what follows the title marker: for marker /book/
        // and link /book/12.html it is 12.html, so the id rules see the short form.
        QString raw;
        if (hasAddresses)
            raw = hrefOf(addresses.at(i));
        else
            raw = bareAddress(core::GetBetween(link, site.GetTitleLeftStr, QStringLiteral(">")));

        // The address the result links to, where a browser would go: the address entry's link, else the link's own
        // (the marker that cuts it may end inside its href), else the marker and what follows it.
        QString full;
        if (hasAddresses) {
            full = followed(pageAddress, raw);
        } else {
            const QString href = hrefOf(link);
            full = followed(pageAddress, href.isEmpty() ? site.GetTitleLeftStr + raw : href);
        }
        QString contents = ContentsAddress(site, full, raw);
        // A derivation that ends in a path is a link of the same page.
        if (!contents.isEmpty() && !update::HttpFetcher::isWebAddress(contents))
            contents = followed(pageAddress, contents);
        results.SearchListUrls[s] = contents;
        if (hasNewest && i < newest.size())
            results.SearchNewestChapters[s] = core::CleanLatestChapter(newest.at(i));
    }
    // Raised by all links, skipped ones included, so whoever reads the slots must expect blank
    // names.
    results.SearchCount += n;
}

} // namespace sites
