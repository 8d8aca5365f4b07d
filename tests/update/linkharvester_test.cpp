#include "support/markupforms.h"
#include "update/contentslist.h"
#include "update/linkharvester.h"
#include "update/plainanchorreader.h"
#include "update/updatefixture.h"

#include <gtest/gtest.h>

using namespace update;
namespace markupforms = testsupport::markupforms;

namespace testsupport::markupforms {
inline void PrintTo(const Link& l, std::ostream* os)
{
    *os << '{' << l.href.toStdString() << ", " << l.title.toStdString() << '}';
}
} // namespace testsupport::markupforms

namespace {

// Each form between two links of the list's own, and every form in one list (none may take in what follows it).
QList<markupforms::Form> listForms()
{
    QList<markupforms::Form> rows;
    markupforms::Form all{"every form in one list", QString(), {}, QString()};
    for (const markupforms::Form& f : markupforms::forms()) {
        all.markup += f.markup;
        all.links += f.links;
        rows.append(f);
    }
    rows.append(all);
    for (markupforms::Form& f : rows) {
        f.markup = QStringLiteral("<ul><li><a href=\"0.html\">第零章</a></li>") + f.markup +
                   QStringLiteral("<li><a href=\"99.html\">末章</a></li></ul>");
        f.links.prepend({QStringLiteral("0.html"), QStringLiteral("第零章")});
        f.links.append({QStringLiteral("99.html"), QStringLiteral("末章")});
    }
    return rows;
}

QList<markupforms::Link> asLinks(const QStringList& urls, const QStringList& titles)
{
    QList<markupforms::Link> links;
    for (qsizetype i = 0; i < urls.size(); ++i)
        links.append({urls[i], titles.value(i)});
    return links;
}

// A contents list in every form sites write markup in gives the links a browser shows, in their order, through
// both readers; the plain reader reads each form itself, so a long list stays fast whatever it holds.
TEST(LinkHarvester, ListsInEveryMarkupFormGiveTheLinksABrowserShows)
{
    for (const markupforms::Form& f : listForms()) {
        SCOPED_TRACE(f.name);
        QList<PlainAnchorReader::Link> plain;
        bool none = true;
        EXPECT_TRUE(PlainAnchorReader::read(f.markup, plain, none));
        QStringList urls, titles;
        ASSERT_TRUE(LinkHarvester::ReadAnchorLinks(f.markup, urls, titles));
        EXPECT_EQ(asLinks(urls, titles), f.links);
        ASSERT_TRUE(LinkHarvester::ReadAnchorLinksParsed(f.markup, urls, titles));
        EXPECT_EQ(asLinks(urls, titles), f.links);
    }
}

TEST(LinkHarvester, GetLinksReadsTitlesAddressesAndScriptLinks)
{
    QString html;
    for (int i = 11; i >= 1; --i)
        html += QStringLiteral("<a href=\"%1.htm\">第%1章</a>").arg(i);
    html += QStringLiteral("<a href=\"5.htm\">again</a>");
    html += QStringLiteral("<a href=\"#\" onclick=\"window.open('12.htm')\">w</a>");
    html += QStringLiteral("<a href=\"#\" onclick=\"show(13)\">second #</a>");
    html += QStringLiteral("<a href='#top' onclick='show(14)'>s</a>");
    html += QStringLiteral("<a href=\"#bottom\">b</a>");
    html += QStringLiteral("<a href=\"x.htm\">") + QString(300, QLatin1Char('a')) + QStringLiteral(" </a>");
    // A long title whose 250th unit is the first half of a character beyond the BMP keeps no half of it.
    html += QStringLiteral("<a href=\"y.htm\">") + QString(249, QChar(u'字')) + QString::fromUtf16(u"\U00020000尾</a>");
    QStringList urls, titles;
    bool stop = false;
    ASSERT_TRUE(LinkHarvester::GetLinks(html, urls, titles, stop));
    ASSERT_EQ(urls.size(), 18);
    EXPECT_EQ(urls[0], QStringLiteral("11.htm"));
    EXPECT_EQ(urls[10], QStringLiteral("1.htm"));
    EXPECT_EQ(urls[11], QString()); // repeated address
    EXPECT_EQ(titles[11], QStringLiteral("again"));
    EXPECT_EQ(urls[12], QStringLiteral("12.htm"));
    EXPECT_EQ(urls[13], QString()); // the same "#" as the link before
    EXPECT_EQ(urls[14], QStringLiteral("show(14)"));
    EXPECT_EQ(urls[15], QString());
    EXPECT_EQ(titles[16].size(), 250);
    EXPECT_EQ(titles[17], QString(249, QChar(u'字')));

    stop = true;
    EXPECT_FALSE(LinkHarvester::GetLinks(html, urls, titles, stop));
    stop = false;
    EXPECT_FALSE(LinkHarvester::GetLinks(QStringLiteral("<p>none</p>"), urls, titles, stop));
    EXPECT_EQ(urls.size(), 18); // kept
}

// The list reader's two roads must agree on every list: the plain reader either declines a list or gives exactly
// what the parsed document gives. `plain` marks the lists it must read itself.
TEST(LinkHarvester, PlainListsReadAsTheParsedDocumentReadsThem)
{
    const struct
    {
        bool plain;
        QString cut;
    } cases[] = {
        {true,
         QStringLiteral("<dl><dd><a href=\"1.html\" title=\"第1章\">第1章 山高水长</a></dd><dd><a href='2.html'>第2章"
                        "</a></dd><dd><A HREF=3.html>  第3章 \r\n\t 风起  </A></dd></dl>")},
        {true,
         QStringLiteral("<a href=\"a.php?id=1&amp;p=2\">A &amp; B &lt;上&gt; &quot;引&quot;&nbsp;中&#20013;&#x4E2D;"
                        "&#X4e2d; & 末&</a><a href=\"b.htm\" href=\"c.htm\">重复属性</a><a title=x>没有地址</a>")},
        {true, QStringLiteral("<a name=top>顶</a><a href=1.htm>一</a><a name=a></a><a name=b></a><a href=2.htm>二</a>"
                              "<a name=\"c\" href=\"3.htm\">三</a>")},
        {true, QStringLiteral("<a href=1.htm>一</a><a NAME=\"end\" href=\"4.htm\">最后一个带名字</a>")},
        {true,
         QStringLiteral("<a href=\"#top\">回顶部</a><a href='#' onclick=\"show(3)\">三</a><a href=#o "
                        "onclick=\"window.open('x.htm')\">开</a><a href='#q' onclick='window.open(\"y.htm\")'>引号"
                        "</a><a href='#p' onclick=\"go(&amp;1,&nbsp;2)\">实体</a><a href='#r'>无脚本</a>"
                        "<a onclick=\"x\" href=#s onclick=\"window.open('z.htm')\">重复脚本</a>")},
        {true,
         QStringLiteral("<a href=1.htm style=\"DISPLAY : none\">  隐 \r\n 藏  </a><a href=2.htm hidden> 隐 藏 </a>"
                        "<a href=1.htm>重复地址</a><a href=\"about:blank\">空白</a><a href=x.htm></a>"
                        "<a href=\" \t5.htm\r\n \">空白地址</a><a href=\"6.\r\nh\ttm\">断行地址</a>")},
        {true, QStringLiteral("<a href=\"x>y.htm\" title='a>b'>尖括号</a><a  href=y.htm>两个空格</a>"
                              "<a\thref=tab.htm>制表符</a><a href=z.htm>\U00020000字</a><a href=long.htm>") +
                   QString(300, QLatin1Char('a')) +
                   QStringLiteral("</a><a href=/abs/7.htm?x=1&amp;y=2 target=_blank>七</a>"
                                  "<a href=q`r\"s'=t>怪字符</a>")},
        // Lists the plain reader may decline.
        {false, QStringLiteral("<a href=x><img src=y.gif>图</a><a href=y><b>粗</b>体</a><a href=z>正常</a>")},
        {false, QStringLiteral("<a href=\"x\" title=\"a||b\">竖线</a><a href=y>正常</a>")},
        {false, QStringLiteral("<a href=1>&copy 2020</a><a href=\"?a=1&copy=2\">属性里</a><a href=\"?a=1&page=2\">页"
                               "</a>")},
        {false, QStringLiteral("<a href=1>&#128;&#0;&#xD800;&#1114112;</a><a href=2>&AMP;&ampx;&#;&#x;</a>")},
        {false, QStringLiteral("<a href=\"#</a><a href=y>z</a><a href=w>v</a>")},
        {false, QStringLiteral("<a </a><a href=z>t</a>")},
        {false, QStringLiteral("<a href=\"x\"title=\"y\">黏连</a><a href=x/>斜线</a><a href=\"y\"/>斜线二</a>")},
        {false, QStringLiteral("<a href=\"x>t</a><a href=y>u</a><a href=z>\"v</a>")},
        {false, QString::fromUtf16(u"<a href=x>t\u0000u</a><a href=y>t\u0001</a><a href=z>\u0085</a>", 40)},
        {false, QStringLiteral("<a =x href=y>t</a><a href=x>t</a ><a href=z>u</A>")},
        {false, QStringLiteral("<a name=n><span>x</span></a><a href=y>z</a><a href=w>v</a>")},
        {false, QStringLiteral("<a name=n>最后一个</a>")},
        {false, QStringLiteral("<a href=x>") + QChar(0xD800) + QStringLiteral("</a><a href=y>") + QChar(0xFFFE) +
                    QStringLiteral("</a>")},
        {false, QStringLiteral("<p>没有链接</p>")},
        {false, QStringLiteral("<a href=\"#x\">只有井号</a>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cut.toStdString());
        QList<PlainAnchorReader::Link> plainLinks;
        bool none = false;
        if (c.plain) {
            EXPECT_TRUE(PlainAnchorReader::read(c.cut, plainLinks, none));
        }
        QStringList urls, titles, parsedUrls, parsedTitles;
        const bool anchors = LinkHarvester::ReadAnchorLinks(c.cut, urls, titles);
        EXPECT_EQ(anchors, LinkHarvester::ReadAnchorLinksParsed(c.cut, parsedUrls, parsedTitles));
        EXPECT_EQ(urls, parsedUrls);
        EXPECT_EQ(titles, parsedTitles);
    }
}

// A link the list ends inside (a page cut short) is none, however the list is read: its end, and maybe its title's,
// never came. A link whose end tag is missing but whose cell ends it is a link.
TEST(LinkHarvester, ALinkTheListEndsInsideIsNone)
{
    const struct
    {
        QString list;
        QList<markupforms::Link> links;
    } cases[] = {
        {QStringLiteral("<li><a href=1.html>一</a></li><li><a href=2.html>第二章 山"), {{"1.html", "一"}}},
        {QStringLiteral("<a href=1.html>一</a><a href=2.html><b>第二章</b> 山\r\n"), {{"1.html", "一"}}},
        {QStringLiteral("<a href=1.html>一</a><a href=2.html>"), {{"1.html", "一"}}},
        {QStringLiteral("<a href=1.html>一</a><a href=2.html>第二<b"), {{"1.html", "一"}}},
        {QStringLiteral("<table><tr><td><a href=1.html>一</td><td><a href=2.html>二</td></tr></table>"),
         {{"1.html", "一"}, {"2.html", "二"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list.toStdString());
        QStringList urls, titles;
        ASSERT_TRUE(LinkHarvester::ReadAnchorLinks(c.list, urls, titles));
        EXPECT_EQ(asLinks(urls, titles), c.links);
        ASSERT_TRUE(LinkHarvester::ReadAnchorLinksParsed(c.list, urls, titles));
        EXPECT_EQ(asLinks(urls, titles), c.links);
    }
}

// The stored chapters as the update reads them beside the page: joined in display order, not indexed.
StoredAddresses storedInOrder(const QStringList& addresses, bool indexed)
{
    QString list = QStringLiteral("||");
    QList<qsizetype> starts;
    for (const QString& a : addresses) {
        starts.append(list.size());
        list += a + QStringLiteral("||");
    }
    return StoredAddresses::fromList(list, starts, indexed);
}

// A page that links the stored chapters in their stored order is compared without the index; anything else in the
// list (reordered, removed or rewritten links, a stored form that is not the compared one, a moved page, an address
// holding the list's separator) gives what the index gives.
TEST(LinkHarvester, NewChaptersFoundInStoredOrderAsTheIndexFindsThem)
{
    const auto h = [](const char* path) { return QStringLiteral("http://h.example/book/") + QLatin1String(path); };
    struct Case
    {
        const char* name;
        QStringList stored;
        QStringList page;
        bool inOrder; // decided without the index
        QStringList fresh;
        QList<std::pair<QString, QString>> renamed;
        QString movedFrom, movedTo;
    };
    const QString joined = h("x.html?a=1||") + h("9.html");
    const QList<Case> cases{
        {"new after the stored", {h("1.html"), h("2.html"), h("3.html")},
         {h("1.html"), h("2.html"), h("3.html"), h("4.html"), h("5.html")}, true, {h("4.html"), h("5.html")}, {}, {},
         {}},
        {"new between", {h("1.html"), h("2.html")}, {h("1.html"), h("1a.html"), h("2.html")}, true, {h("1a.html")}, {},
         {}, {}},
        {"another case of a stored one", {h("1.html"), h("2.html")}, {h("1.html"), h("2.html"), h("1.HTML")}, true,
         {}, {{h("1.html"), h("1.HTML")}}, {}, {}},
        {"separator inside a stored address", {joined, h("2.html")}, {joined, h("2.html"), h("9.html")}, true,
         {h("9.html")}, {}, {}, {}},
        {"reordered", {h("1.html"), h("2.html"), h("3.html")}, {h("2.html"), h("1.html"), h("3.html"), h("4.html")},
         false, {h("4.html")}, {}, {}, {}},
        {"one removed", {h("1.html"), h("2.html"), h("3.html")}, {h("1.html"), h("3.html"), h("4.html")}, false,
         {h("4.html")}, {}, {}, {}},
        {"stored in an older form", {QStringLiteral("HTTP://H.example/book/./1.html"), h("2.html")},
         {h("1.html"), h("2.html"), h("3.html")}, false, {h("3.html")},
         {{QStringLiteral("HTTP://H.example/book/./1.html"), h("1.html")}}, {}, {}},
        {"page moved", {h("1.html"), h("2.html")}, {h("new/1.html"), h("new/2.html"), h("new/3.html")}, false,
         {h("new/3.html")}, {{h("1.html"), h("new/1.html")}, {h("2.html"), h("new/2.html")}}, h(""), h("new/")},
        {"another site", {h("1.html")}, {QStringLiteral("http://other.example/book/1.html")}, false,
         {QStringLiteral("http://other.example/book/1.html")}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool indexed : {false, true}) {
            ContentsList list;
            list.LinkUrls = c.page;
            list.LinkTitles = QStringList(c.page.size(), QStringLiteral("章"));
            for (const QString& url : c.page)
                list.keys.append(core::AddressKey(url));
            StoredAddresses stored = storedInOrder(c.stored, indexed);
            stored.movedFrom = c.movedFrom;
            stored.movedTo = c.movedTo;
            QList<char> found(c.page.size(), 0);
            QStringList olds(c.page.size());
            EXPECT_EQ(stored.matchInOrder(list.LinkUrls, list.keys, found, olds), c.inOrder);

            // What the index alone gives.
            StoredAddresses index = stored;
            index.buildIndex();
            QStringList byIndex;
            QList<std::pair<QString, QString>> renamedByIndex;
            for (const QString& url : c.page) {
                const QString old = index.storedAs(url, StoredAddresses::key(url));
                if (old.isEmpty())
                    byIndex.append(url);
                else if (old != url)
                    renamedByIndex.append({old, url});
            }

            ContentsListReader::selectNew(list, stored, QString());
            ASSERT_TRUE(list.storedRead);
            list.LinkUrls.removeAll(QString());
            EXPECT_EQ(list.LinkUrls, c.fresh);
            EXPECT_EQ(list.LinkUrls, byIndex);
            EXPECT_EQ(list.renamed, c.renamed);
            EXPECT_EQ(list.renamed, renamedByIndex);
        }
    }
}

TEST(LinkHarvester, CssAddress)
{
    const QString page = QStringLiteral("http://h/b/1.htm");
    EXPECT_EQ(LinkHarvester::GetCssUrl(QStringLiteral("<link href=\"/css/a.css\">"), page),
              QStringLiteral("http://h/css/a.css"));
    EXPECT_EQ(LinkHarvester::GetCssUrl(QStringLiteral("<link href='style.css'>"), page),
              QStringLiteral("http://h/b/style.css"));
    EXPECT_EQ(
        LinkHarvester::GetCssUrl(QStringLiteral("<link href=\"../s.css\">"), QStringLiteral("http://h/b/c/1.htm")),
        QStringLiteral("http://h/b/s.css"));
    EXPECT_EQ(LinkHarvester::GetCssUrl(QStringLiteral("<link href=\"https://cdn/s.css\">"), page),
              QStringLiteral("https://cdn/s.css"));
    EXPECT_EQ(LinkHarvester::GetCssUrl(QStringLiteral("<p>no style</p>"), page), QString());
    // The style sheet is the link tag's the parser reads, whatever chapters' links, comments or scripts come first.
    const QString sheet = QStringLiteral("<LINK REL=Stylesheet HREF='/s/a.css?v=2&amp;x=1'>");
    EXPECT_EQ(LinkHarvester::GetCssUrl(QStringLiteral("<a href=\"1.html\">第1章</a><a href=\"2.html\">第2章</a>") +
                                           QStringLiteral("<!-- <link href=\"old.css\"> --><script>'<link href=x.css>'"
                                                          "</script>") + sheet,
                                       page),
              QStringLiteral("http://h/s/a.css?v=2&x=1"));
    for (const markupforms::Form& f : markupforms::forms()) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(LinkHarvester::GetCssUrl(f.markup + sheet, page), QStringLiteral("http://h/s/a.css?v=2&x=1"));
    }
}

class SubLinksTest : public updatetest::UpdateTest
{
};

TEST_F(SubLinksTest, GetLinks2KeepsFurtherPagesOfTheSameChapter)
{
    addNovel("000001", "http://h/b/list.htm");
    storeChapter("000001", "http://h/b/1/9.htm", "已存", 1);
    const QString html = QStringLiteral(
        "<a href=3.htm>3</a><a href=/b/1/4.htm>4</a><a href=../x.htm>x</a><a href=2_2.htm>2</a>"
        "<a href=a.zip>z</a><a href=https://h/b/1/5.htm>s</a><a href=mailto:x>m</a><a href=9.htm>stored</a>"
        "<a href=8.htm>skipped</a><a href=javascript:window.close()>c</a><a href=sub/>folder</a>");
    QList<LinkRecord> sub;
    bool stop = false;
    ASSERT_TRUE(
        LinkHarvester::GetLinks2(*ctx, "000001", "||http://h/b/1/8.htm(跳过)", html, "http://h/b/1/2.htm", sub, stop));
    QStringList kept;
    for (const LinkRecord& r : sub)
        kept << r.Url;
    // The https address is another folder than the page's http one.
    EXPECT_EQ(kept, QStringList({"http://h/b/1/3.htm", "http://h/b/1/4.htm", "", "http://h/b/1/2_2.htm", "", "", "", "",
                                 "", "", ""}));
}

TEST_F(SubLinksTest, ChapterPagesInEveryMarkupFormGiveTheLinksABrowserShows)
{
    addNovel("000001", "http://h/b/list.htm");
    const markupforms::Form all = listForms().constLast();
    const QString page = QStringLiteral("<html><head><title>第二章</title></head><body><div id=content>正文</div>") +
                         all.markup + QStringLiteral("</body></html>");
    QList<LinkRecord> sub;
    bool stop = false;
    ASSERT_TRUE(LinkHarvester::GetLinks2(*ctx, "000001", QString(), LinkHarvester::ChapterAnchorsMarkup(page),
                                         "http://h/b/1/2.htm", sub, stop));
    QList<markupforms::Link> kept;
    for (const LinkRecord& r : sub)
        kept.append({r.Url, r.Title});
    QList<markupforms::Link> expected = all.links;
    for (markupforms::Link& l : expected)
        l.href.prepend(QStringLiteral("http://h/b/1/"));
    EXPECT_EQ(kept, expected);
}

} // namespace
