/*
 * Runs the search result parser on small hand-made pages and compares the names, addresses and
 * newest chapters it leaves in the result slots. A site record supplies the markers that cut the
 * page, the typed terms filter names, and the address that answered the search is the base for
 * links. Page kinds that rewrite a result's address are also checked directly through
 * ContentsAddress. No network is used: each page is a string, and the tests share just a site
 * record and a two-link page.
 */
#include "sites/searchresultparser.h"
#include "support/markupforms.h"

#include <gtest/gtest.h>

using namespace sites;

namespace {

// A site with a left title marker and nothing else to cut with, so names and addresses both come
// from the links themselves. Tests that need other markers or another page kind change their own
// copy.
core::SiteRecord testSite()
{
    core::SiteRecord s;
    s.name = QStringLiteral("测试站");
    s.url = QStringLiteral("http://127.0.0.1:8080");
    s.iType = 3;
    s.FindStr = QStringLiteral("[[id]].html");
    s.ReplaceStr = QStringLiteral("list/[[id]]/index.html");
    s.GetTitleLeftStr = QStringLiteral("<a href=\"/book/");
    return s;
}

// The second link contains "/LN/", which the parser drops, so this page yields one result at most,
// although both names contain 凡人.
const QString kPage =
    QStringLiteral("<a href=\"/book/123.html\">凡人修仙传</a><a href=\"/book/LN/9.html\">凡人外传</a>");
// The address that answered the search.
const QString kAsked = QStringLiteral("http://127.0.0.1:8080/modules/search.php?k=x");

} // namespace

// Two slots are taken beforehand and one of the two links survives, so the count goes from 2 to 3
// and the new result sits at index 2. The size checks are ASSERTs because the lines after them
// index that slot. The site sets no newest-chapter markers, so that entry stays empty.
TEST(SearchResultParser, TitleSearchDropsLnLinksAndDerivesTheContentsAddress)
{
    SearchSlots r;
    r.SearchCount = 2; // slots of an earlier site stay in front
    r.grow(0);
    SearchResultParser::ParseSiteSearchResult(kPage, kAsked, testSite(), 0, SearchTerms::fromTyped("凡人"), r);
    ASSERT_EQ(r.SearchCount, 3);
    ASSERT_EQ(r.SearchNovelNames.size(), 3);
    EXPECT_EQ(r.SearchNovelNames[2], "凡人修仙传-测试站");
    // The link goes to /book/123.html, as a browser follows it; the page kind rewrites its last part.
    EXPECT_EQ(r.SearchListUrls[2], "http://127.0.0.1:8080/book/list/123/index.html");
    EXPECT_EQ(r.SearchNewestChapters[2], "");
}

// Quotes around the typed text, Chinese or ASCII, ask for an exact name; without them a part of
// the name or of the site's name is enough. 测试 is in no title but is part of 测试站, so it passes.
TEST(SearchResultParser, NameFilterExactAndSiteNameAndAuthorSearch)
{
    struct Case
    {
        const char* typed;
        int kind;
        const char* expectedName;
    } cases[] = {
        {"“凡人”", 0, ""},                          // exact: "凡人修仙传" is not "凡人"
        {"\"凡人修仙传\"", 0, "凡人修仙传-测试站"}, // exact match kept
        {"测试", 0, "凡人修仙传-测试站"},           // part of the site name passes every result
        {"斗破", 0, ""},                            // filtered
        {"斗破", 1, "凡人修仙传-测试站"},           // an author search keeps every result
    };
    for (const Case& c : cases) {
        SearchSlots r;
        SearchResultParser::ParseSiteSearchResult(kPage, kAsked, testSite(), c.kind, SearchTerms::fromTyped(c.typed),
                                                  r);
        // A result the filter rejects still takes its slot, with an empty name. The count is
        // checked separately because value(0) would also give an empty string for an empty list.
        EXPECT_EQ(r.SearchCount, 1) << c.typed;
        EXPECT_EQ(r.SearchNovelNames.value(0), QString::fromUtf8(c.expectedName)) << c.typed;
    }
}

// Each row gives a page kind, its find and replace texts, the resolved address and the link as
// written. Kind 5 swaps the last path part, so 777.html becomes list.html; kind 1 replaces text
// regardless of case, so /INFO/ matches /info/; kind 4 carries the id over, so 55.shtml becomes
// x55.shtml; kind 6 appends. Kind 9 returns the address untouched even though its find text occurs
// in it.
TEST(SearchResultParser, PageKinds)
{
    core::SiteRecord s = testSite();
    struct Case
    {
        int iType;
        const char* find;
        const char* replace;
        const char* full;
        const char* raw;
        const char* expected;
    } cases[] = {
        {2, "", "", "", "12345", "http://127.0.0.1:8080123/12345/index.htm"},
        {5, "", "list.html", "http://h.example/info/777.html", "/info/777.html", "http://h.example/info/list.html"},
        {1, "/info/", "/list/", "http://h.example/INFO/7.html", "7.html", "http://h.example/list/7.html"},
        {4, "[[id]]", "x[[id]]", "http://h.example/b/55.shtml", "/b/55.shtml", "http://h.example/b/x55.shtml"},
        {6, "", "index.html", "http://h.example/b/", "b/", "http://h.example/b/index.html"},
        {9, "a", "b", "http://h.example/a", "a", "http://h.example/a"},
    };
    for (const Case& c : cases) {
        s.iType = qint16(c.iType);
        s.FindStr = QString::fromUtf8(c.find);
        s.ReplaceStr = QString::fromUtf8(c.replace);
        EXPECT_EQ(SearchResultParser::ContentsAddress(s, c.full, c.raw), QString::fromUtf8(c.expected)) << c.iType;
    }
}

// Names, addresses and newest chapters are cut as separate lists and paired by position. The start
// marker also occurs in the page title, and that occurrence must not open the region: the 不算 cell
// right after it would then become the first result. The 不算 after the end marker is left out too.
TEST(SearchResultParser, AddressAndNewestListsAndRegion)
{
    core::SiteRecord s;
    s.name = "乙站";
    s.url = "http://b.example";
    s.ContentStart = "结果开始";
    s.ContentEnd = "结果结束";
    s.GetTitleLeftStr = "<td class=n>";
    s.GetTitleRightStr = "</td>";
    s.GetUrlLeftStr = "<td class=u>";
    s.GetUrlRightStr = "</td>";
    s.GetNewLeftStr = "<td class=c>";
    s.GetNewRightStr = "</td>";
    const QString page = "<title>结果开始</title><td class=n>不算</td>结果开始"
                         "<td class=n>剑来</td><td class=u><a href='/info/1.html'>x</a></td><td class=c>第一章</td>"
                         "<td class=n>剑来外传</td>"
                         "结果结束<td class=n>不算</td>";
    SearchSlots r;
    SearchResultParser::ParseSiteSearchResult(page, "http://b.example/s.php?k=1", s, 0, SearchTerms::fromTyped("剑来"), r);
    // Two links but one address: the second result has no slot content, the count still grows by two.
    EXPECT_EQ(r.SearchCount, 2);
    EXPECT_EQ(r.SearchNovelNames, QStringList({"剑来-乙站", ""}));
    EXPECT_EQ(r.SearchListUrls[0], "http://b.example/info/1.html");
    EXPECT_EQ(r.SearchNewestChapters[0], "第一章");
}

// OneUrlCode occurring in the page makes the parser treat it as one novel's own page and use the
// markers ending in 2. The typed 无关 matches neither name nor site, yet the result is kept, so no
// name filter applies here. Tags inside a cut text are removed: <b>第九章</b> gives 第九章.
TEST(SearchResultParser, SingleNovelPage)
{
    core::SiteRecord s = testSite();
    s.OneUrlCode = "开始阅读";
    s.GetUrlLeftStr2 = "<a class=r ";
    s.GetUrlRightStr2 = "</a>";
    s.GetTitleLeftStr2 = "<h1>";
    s.GetTitleRightStr2 = "</h1>";
    s.GetNewLeftStr2 = "最新章节：";
    s.GetNewRightStr2 = "</p>";
    const QString page = "<h1>凡人修仙传</h1><p>最新章节：<b>第九章</b></p>"
                         "<a class=r href=\"/read/5/\" target=_blank>开始阅读</a>";
    SearchSlots r;
    SearchResultParser::ParseSiteSearchResult(page, kAsked, s, 0, SearchTerms::fromTyped("无关"), r);
    ASSERT_EQ(r.SearchCount, 1);
    EXPECT_EQ(r.SearchNovelNames[0], "凡人修仙传-测试站");
    EXPECT_EQ(r.SearchListUrls[0], "http://127.0.0.1:8080/read/5/");
    EXPECT_EQ(r.SearchNewestChapters[0], "第九章");
}

// An author search keeps every name, so the empty outcome can come only from the dropped LN link.
// A dropped link takes no slot, unlike a name that was filtered out.
TEST(SearchResultParser, NoLinksGiveNoSlots)
{
    SearchSlots r;
    SearchResultParser::ParseSiteSearchResult("<a href=\"/book/LN/1.html\">x</a>", kAsked, testSite(), 1, {}, r);
    EXPECT_EQ(r.SearchCount, 0);
    EXPECT_TRUE(r.SearchNovelNames.isEmpty());
}

// A site whose home address holds a path: every link of a result is resolved as a browser resolves it, against the
// address that answered the search, never put behind the home address. With an address list, without one (the link's
// own href), and on a single novel's page.
TEST(SearchResultParser, LinksResolveAgainstTheAnsweringPage)
{
    // The query row tells the two possible bases apart: ?id=107 keeps search.php from this
    // address, where the home address would give index.html.
    const QString asked = QStringLiteral("http://host.example/good/search.php?key=%C4%E3");
    const struct
    {
        const char* href;
        const char* expected;
    } links[] = {
        {"/good/book/102/", "http://host.example/good/book/102/"},
        {"book/103/", "http://host.example/good/book/103/"},
        {"./book/104/", "http://host.example/good/book/104/"},
        {"../other/105/", "http://host.example/other/105/"},
        {"//mirror.example/book/106/", "http://mirror.example/book/106/"},
        {"?id=107", "http://host.example/good/search.php?id=107"},
        {"https://secure.example/book/108/", "https://secure.example/book/108/"},
        {"javascript:void(0)", ""},
    };
    core::SiteRecord site;
    site.name = QStringLiteral("好站");
    site.url = QStringLiteral("http://host.example/good/index.html");
    // Empty address markers make the parser take each link's own href; with them set, it reads the
    // address from the separate cell.
    for (const bool addressList : {true, false}) {
        SCOPED_TRACE(addressList ? "address list" : "links");
        site.GetTitleLeftStr = addressList ? QStringLiteral("<td class=n>") : QStringLiteral("<a href=");
        site.GetTitleRightStr = addressList ? QStringLiteral("</td>") : QString();
        site.GetUrlLeftStr = addressList ? QStringLiteral("<td class=u>") : QString();
        site.GetUrlRightStr = addressList ? QStringLiteral("</td>") : QString();
        QString page;
        for (const auto& l : links) {
            const QString href = QString::fromUtf8(l.href);
            page += addressList ? QStringLiteral("<td class=n>书%1</td><td class=u><a href='%1' target=_blank>x</a></td>")
                                      .arg(href)
                                : QStringLiteral("<a href=\"%1\" title=x>书%1</a>").arg(href);
        }
        SearchSlots r;
        SearchResultParser::ParseSiteSearchResult(page, asked, site, 1, {}, r);
        // The javascript link counts as well, with an empty address, so slot i always belongs to
        // links[i].
        ASSERT_EQ(r.SearchCount, int(std::size(links)));
        for (int i = 0; i < r.SearchCount; ++i)
            EXPECT_EQ(r.SearchListUrls[i], QString::fromUtf8(links[i].expected)) << links[i].href;
    }
    // A page kind that rewrites the result's address keeps the resolved address around its rewrite.
    site.iType = 1;
    // The site still has the settings of the loop's last pass, which reads addresses from the
    // links. Only /book/ changes, so /good/ in front and 102/ behind stay.
    site.FindStr = QStringLiteral("/book/");
    site.ReplaceStr = QStringLiteral("/list/");
    SearchSlots kinds;
    SearchResultParser::ParseSiteSearchResult("<a href=\"/good/book/102/\">甲</a>", asked, site, 1, {}, kinds);
    EXPECT_EQ(kinds.SearchListUrls.value(0), "http://host.example/good/list/102/");

    // The page kind is set back to 0 so that the /book/ to /list/ rewrite above does not apply to
    // the address expected below.
    site.iType = 0;
    site.OneUrlCode = QStringLiteral("开始阅读");
    site.GetUrlLeftStr2 = QStringLiteral("<a class=r ");
    site.GetUrlRightStr2 = QStringLiteral("</a>");
    SearchSlots single;
    SearchResultParser::ParseSiteSearchResult("<a class=r href=\"book/102/\">开始阅读</a>", asked, site, 0,
                                              SearchTerms::fromTyped("甲"), single);
    EXPECT_EQ(single.SearchListUrls.value(0), "http://host.example/good/book/102/");
}

// A search answer in every form sites write markup in gives the results a browser shows: each link the page shows,
// none from its head, a comment, a textarea, a title, a script or a style, its address read as the parser reads it.
TEST(SearchResultParser, AnswersInEveryMarkupFormGiveTheResultsABrowserShows)
{
    core::SiteRecord s;
    s.name = QStringLiteral("丙站");
    s.url = QStringLiteral("http://c.example");
    s.ContentStart = QStringLiteral("<div id=results>");
    s.ContentEnd = QStringLiteral("<div id=end>");
    // With no address markers, each link's own href is read. The search below is an author search,
    // so no name is filtered out and every link shown must appear.
    s.GetTitleLeftStr = QStringLiteral("<a");
    const QString asked = QStringLiteral("http://c.example/s.php?k=1");
    QList<testsupport::markupforms::Form> rows = testsupport::markupforms::forms();
    testsupport::markupforms::Form all{"every form in one answer", QString(), {}, QString()};
    for (const auto& f : rows) {
        all.markup += f.markup;
        all.links += f.links;
    }
    // Appended after the loop, so the combined answer holds each form once and not itself. It
    // shows whether markup from one form disturbs the reading of the next.
    rows.append(all);
    for (const auto& f : rows) {
        SCOPED_TRACE(f.name);
        // The meta tag's quoted content holds something that looks like a link; no.html must not
        // turn up among the results.
        const QString page = QStringLiteral("<html><head><title>搜索结果</title><meta name=keywords content=\"<a "
                                            "href='no.html'>无</a>\"></head><body><div id=results>") +
                             f.markup + QStringLiteral("</div><div id=end></div></body></html>");
        SearchSlots r;
        SearchResultParser::ParseSiteSearchResult(page, asked, s, 1, {}, r);
        QStringList names, addresses, expectedNames, expectedAddresses;
        // value() gives an empty string where a list is shorter than the count, so a gap shows as
        // a failed comparison instead of an index out of range.
        for (int i = 0; i < r.SearchCount; ++i) {
            names << r.SearchNovelNames.value(i);
            addresses << r.SearchListUrls.value(i);
        }
        for (const auto& l : f.links) {
            // A result's name keeps no brackets.
            QString name = l.title;
            name.remove(u'<').remove(u'>');
            expectedNames << name + QStringLiteral("-丙站");
            expectedAddresses << QStringLiteral("http://c.example/") + l.href;
        }
        // Comparing whole lists also catches an extra, missing or reordered result.
        EXPECT_EQ(names, expectedNames);
        EXPECT_EQ(addresses, expectedAddresses);
    }
}
