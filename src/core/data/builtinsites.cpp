/*
 * Turns a constant table of search paths and marks into the 27 site records the program ships
 * with. BuiltInSites walks the table once: a row supplies the kind, the search paths, the encoding
 * flag and the volume marks, while the name and address are computed from the row's position.
 * setMarkers then adds the strings that bracket the parts of a result page, chosen by the kind
 * already copied into the record. Row order is therefore data: moving a row changes its name and
 * address.
 */
#include "core/data/builtinsites.h"

namespace core {

namespace {

// The search paths of the common article-module search page, used by most kind 0 sites.
const char* const ModuleTitle = "modules/article/search.php?searchtype=articlename&searchkey=[[Name]]";
const char* const ModuleAuthor = "modules/article/search.php?searchtype=author&searchkey=[[Name]]";
const char* const AspTitle = "search.asp?searchclass=1&searchlist=[[Name]]";
const char* const AspAuthor = "search.asp?searchclass=2&searchlist=[[Name]]";
const char* const AspxTitle = "Book/Search.aspx?SearchKey=[[Name]]&SearchClass=1";
const char* const AspxAuthor = "Book/Search.aspx?SearchKey=[[Name]]&SearchClass=2";

// A row of Table, held as string literals and turned into QStrings when BuiltInSites runs. Table
// is sized by BuiltInSiteCount, so a surplus row fails to compile, but a forgotten one does not:
// it becomes a zeroed row with kind 0 and null strings.
struct Entry
{
    // Copied to iType, where it picks the case in setMarkers; the rows use 0, 1, 3, 4, 5 and 6.
    qint16 kind;
    const char* title;  // search path by title, relative to the site's root
    const char* author; // by author
    // True sets NameCode to "utf-8"; false leaves NameCode as SiteRecord constructs it.
    bool utf8;
    const char* volumeStart;
    const char* volumeEnd;
};

// One row per site, in table order (1-based positions are what DownSiteStr selects).
const Entry Table[BuiltInSiteCount] = {
    {0, ModuleTitle, ModuleAuthor, false, "vcss", ""},
    {0, ModuleTitle, ModuleAuthor, false, "vcss", ""},
    {1, AspTitle, AspAuthor, false, "<B>", ""},
    {1, AspTitle, AspAuthor, false, "<b>", ""},
    {4, AspxTitle, AspxAuthor, true, "", ""},
    {1, "search.asp?type=1&key=[[Name]]", "search.asp?type=2&key=[[Name]]", false, "<strong>", ""},
    {0, ModuleTitle, ModuleAuthor, false, "", ""},
    {0, ModuleTitle, ModuleAuthor, false, "vcss", ""},
    {1, "so.asp?t=name&q=[[Name]]", "so.asp?t=author&q=[[Name]]", false, "", ""},
    {3, "find.php?bookname=[[Name]]", "find.php?author=[[Name]]", false, "<B>", "</B>"},
    {0, ModuleTitle, ModuleAuthor, false, "vcss", ""},
    {1, AspTitle, AspAuthor, false, "<strong>", ""},
    {4, AspxTitle, AspxAuthor, false, "", ""},
    {1, "search.asp?searchtype=1&keyword=[[Name]]", "search.asp?searchtype=2&keyword=[[Name]]", false, "<B>", ""},
    {0, "modules/article/search.php?searchtype=articlename&searchkey=[[Name]]&page=1",
     "modules/article/search.php?searchtype=author&searchkey=[[Name]]&page=1", false, "", ""},
    {1, "s.asp?k=[[Name]]&c=1", "s.asp?k=[[Name]]&c=2", true, "", ""},
    {5, "search/?q=[[Name]]&field=title", "search/?q=[[Name]]&field=author", false, "<B>", ""},
    {1, AspTitle, AspAuthor, false, "", ""},
    {0, "search.php?type=name&key=[[Name]]", "search.php?type=author&key=[[Name]]", true, "", ""},
    {1, "booksearch.asp?name=[[Name]]", "booksearch.asp?author=[[Name]]", false, "", ""},
    {4, "Book/Search.aspx?kw=[[Name]]&t=1", "Book/Search.aspx?kw=[[Name]]&t=2", false, "", ""},
    {1, "search.asp?k=[[Name]]", "search.asp?a=[[Name]]", false, "", ""},
    {6, "cgi-bin/search.cgi?title=[[Name]]", "cgi-bin/search.cgi?writer=[[Name]]", false, "<strong>", ""},
    {1, "search.asp?n=[[Name]]&m=1", "search.asp?n=[[Name]]&m=2", false, "<B>", ""},
    {4, "Book/Search.aspx?key=[[Name]]&type=name", "Book/Search.aspx?key=[[Name]]&type=author", false, "", ""},
    {0, ModuleTitle, ModuleAuthor, false, "", ""},
    {1, "search.asp?word=[[Name]]", "search.asp?writer=[[Name]]", false, "", ""},
};

// The markers of a result page by its kind.
void setMarkers(SiteRecord& s)
{
    // Kinds 0 and 4 have marks of their own; 1, 3, 5 and 6 share the default. A case leaves the
    // fields it does not name as SiteRecord constructs them, and a new kind without a case
    // silently gets the default marks.
    switch (s.iType) {
    case 0:
        s.ContentStart = QStringLiteral("<table class=\"grid\"");
        s.ContentEnd = QStringLiteral("</table>");
        s.GetUrlLeftStr = QStringLiteral("<td class=\"odd\"><a href=\"");
        s.GetUrlRightStr = QStringLiteral("\"");
        // This mark begins with the quote that GetUrlRightStr matches, so the two overlap by one
        // character.
        s.GetTitleLeftStr = QStringLiteral("\">");
        s.GetTitleRightStr = QStringLiteral("</a>");
        s.GetNewLeftStr = QStringLiteral("<td class=\"even\"><a href=\"");
        s.GetNewRightStr = QStringLiteral("</a>");
        // Applied one after the other, the two pairs turn "/book/12.htm" into "/html/12/".
        s.FindStr = QStringLiteral("/book/");
        s.ReplaceStr = QStringLiteral("/html/");
        s.FindStr2 = QStringLiteral(".htm");
        s.ReplaceStr2 = QStringLiteral("/");
        s.OneUrlCode = QStringLiteral("<div id=\"bookinfo\">");
        s.GetUrlLeftStr2 = QStringLiteral("<a class=\"reader\" href=\"");
        s.GetUrlRightStr2 = QStringLiteral("\"");
        s.GetNewLeftStr2 = QStringLiteral("<div class=\"newest\">");
        s.GetNewRightStr2 = QStringLiteral("</div>");
        s.GetTitleLeftStr2 = QStringLiteral("<h1>");
        s.GetTitleRightStr2 = QStringLiteral("</h1>");
        break;
    case 4:
        s.ContentStart = QStringLiteral("<ul class=\"booklist\">");
        s.ContentEnd = QStringLiteral("</ul>");
        s.GetUrlLeftStr = QStringLiteral("<a href=\"");
        s.GetUrlRightStr = QStringLiteral("\"");
        s.GetTitleLeftStr = QStringLiteral("\">");
        s.GetTitleRightStr = QStringLiteral("</a>");
        s.GetNewLeftStr = QStringLiteral("<span class=\"last\">");
        s.GetNewRightStr = QStringLiteral("</span>");
        // The same [[id]] stands in both strings: with id 12, "/Book/12.aspx" corresponds to
        // "/Html/Book/12/Index.html".
        s.FindStr = QStringLiteral("/Book/[[id]].aspx");
        s.ReplaceStr = QStringLiteral("/Html/Book/[[id]]/Index.html");
        break;
    default:
        s.ContentStart = QStringLiteral("<div class=\"result\">");
        s.ContentEnd = QStringLiteral("<div class=\"pages\">");
        s.GetUrlLeftStr = QStringLiteral("<a href=\"");
        s.GetUrlRightStr = QStringLiteral("\"");
        s.GetTitleLeftStr = QStringLiteral("\">");
        s.GetTitleRightStr = QStringLiteral("</a>");
        s.GetNewLeftStr = QStringLiteral("<span class=\"new\">");
        s.GetNewRightStr = QStringLiteral("</span>");
        break;
    }
}

} // namespace

// The list is built afresh on each call, so changing it does not touch Table.
// UserSiteTemplateIndex counts from 0, so 7 means the eighth row; inserting a row above it would
// change the settings user sites start from.
QList<SiteRecord> BuiltInSites()
{
    // Created at full size with default records, so sites[i] refers to an existing element and
    // nothing is appended while that reference is in use.
    QList<SiteRecord> sites(BuiltInSiteCount);
    for (int i = 0; i < BuiltInSiteCount; ++i) {
        const Entry& e = Table[i];
        SiteRecord& s = sites[i];
        // Numbers start at 1: index 0 gives the id "0001" and the name suffix "01".
        const int number = i + 1;
        // "0011" was retired; the eleventh site keeps its old number.
        if (i < 10)
            s.id = QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0'));
        else if (i == 10)
            s.id = QStringLiteral("0012");
        s.name = QStringLiteral("示例书站%1").arg(number, 2, 10, QLatin1Char('0'));
        // The closing slash is needed because the table's paths start without one and are simply
        // appended below.
        s.url = QStringLiteral("http://www.example-novels%1.test/").arg(number, 2, 10, QLatin1Char('0'));
        s.iType = e.kind;
        s.SearchStr = s.url + QLatin1String(e.title);
        s.SearchAuthorStr = s.url + QLatin1String(e.author);
        if (e.utf8)
            s.NameCode = QStringLiteral("utf-8");
        s.VolumeStart = QString::fromUtf8(e.volumeStart);
        s.VolumeEnd = QString::fromUtf8(e.volumeEnd);
        // Must follow the iType assignment, since the switch reads it.
        setMarkers(s);
    }
    return sites;
}

} // namespace core
