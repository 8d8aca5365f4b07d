#include "update/linkfilter.h"
#include "update/substringset.h"
#include "update/volumedetector.h"

#include <gtest/gtest.h>

using namespace update;

namespace {

LinkContext context()
{
    LinkContext c;
    c.ListUrl = QStringLiteral("http://h/a/b/index.htm");
    c.PageUrl = c.ListUrl;
    c.BaseUrl = QStringLiteral("http://h/a/b");
    c.SiteRoot = QStringLiteral("http://h/");
    c.NovelName = QStringLiteral("天下");
    return c;
}

TEST(LinkFilter, ResolvesEveryLinkFormAgainstThePage)
{
    const SiteHosts hosts;
    const LinkFilter f(hosts);
    LinkContext c = context();
    struct Case
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"/x/1.html", "http://h/x/1.html"},
        {"//h/x/1.html", "http://h/x/1.html"},
        {"//read.other.com/c/1", "http://read.other.com/c/1"}, // another host
        {"../1.html", "http://h/a/1.html"},
        {"../../1.html", "http://h/1.html"},
        {"./1.html", "http://h/a/b/1.html"},
        {"1.html", "http://h/a/b/1.html"},
        {"?page=2", "http://h/a/b/index.htm?page=2"},
        {"\\x\\1.html", "http://h/x/1.html"},
        {"./a(1).html", "http://h/a/b/a(1).html"},
        {"", "http://h/a/b/"},
        {"http://h/a/b/2.html", "http://h/a/b/2.html"},
        {"https://h/a/b/./2.html", "https://h/a/b/2.html"},
        {"http://h/a/b/", ""},                                        // a folder
        {"http://x.slasha.example/9/", "http://x.slasha.example/9/"}, // the exempt site
        {"javascript:void(0)", ""},                                   // no script defines void(
        {"file:///etc/passwd", ""},
        {"mailto:me@h.com", ""},
        {"ftp://h/1.txt", ""},
    };
    for (const Case& k : cases)
        EXPECT_EQ(f.ResolveLinkAddress(QString::fromUtf8(k.in), c), QString::fromUtf8(k.out)) << k.in;

    // The page's base element stands for the page; a context without a page address resolves in its folder.
    c.PageUrl = QStringLiteral("https://m.h.com/book/12/");
    EXPECT_EQ(f.ResolveLinkAddress(QStringLiteral("//h.com/3.html"), c), QStringLiteral("https://h.com/3.html"));
    EXPECT_EQ(f.ResolveLinkAddress(QStringLiteral("3.html"), c), QStringLiteral("https://m.h.com/book/12/3.html"));
    c.PageUrl.clear();
    c.BaseUrl = QStringLiteral("http://h");
    EXPECT_EQ(f.ResolveLinkAddress(QStringLiteral("../1.html"), c), QStringLiteral("http://h/1.html"));
}

TEST(LinkFilter, DecodesScriptLinks)
{
    SiteHosts hosts;
    hosts.ReadBookDomain = QStringLiteral("reader.example");
    const LinkFilter f(hosts);
    LinkContext c = context();
    c.scripts = {QStringLiteral("<script>function other(){}</script>"),
                 QStringLiteral("<script>\r\nfunction show(id){\r\n  location=\"b/\"+id+\".html\";\r\n}\r\n</script>")};
    EXPECT_EQ(f.ResolveLinkAddress(QStringLiteral("javascript:show(12)"), c),
              QStringLiteral("http://h/a/b/b/12.html;"));
    EXPECT_EQ(f.ResolveLinkAddress(QStringLiteral("show(12)"), c), QStringLiteral("http://h/a/b/b/12.html;"));
    EXPECT_EQ(f.ResolveLinkAddress(QStringLiteral("javascript:show()"), c), QString()); // no arguments

    // The reading-script site: the address comes from the branch the second argument picks.
    c.ListUrl = QStringLiteral("http://www.reader.example/main/readbook.do?id=1");
    c.scripts = {QStringLiteral("<script>function go(a,b){if(b!='0'){document.location.href=\"vip/\";}"
                                "else{document.location.href=\"free/\";}} function x(){}</script>")};
    EXPECT_EQ(f.ResolveLinkAddress(QStringLiteral("javascript:go(77,'0')"), c),
              QStringLiteral("http://h/free/77.shtml"));
    EXPECT_EQ(f.ResolveLinkAddress(QStringLiteral("javascript:go(77,'1')"), c), QStringLiteral("http://h/vip/77"));
    EXPECT_TRUE(f.isStopTitle(QStringLiteral("reader.example")));
}

TEST(LinkFilter, DropsFilesByEnding)
{
    for (const char* a :
         {"http://h/a.zip", "http://h/A.TXT", "http://h/x.rm", "http://www.site.com", "http://h.cn", "http://h/a.mp3 ",
          "http://h/a.M3u  ", ".Ra"})
        EXPECT_TRUE(LinkFilter::DropFileLink(QString::fromLatin1(a))) << a;
    for (const char* a : {"http://h/a.htm", "http://h/a.html", "http://h/rar", "", "http://h/a.zipx", "http://h/a.zi",
                          "http://h/a.r m", "http://h/a.c"})
        EXPECT_FALSE(LinkFilter::DropFileLink(QString::fromLatin1(a))) << a;
}

TEST(LinkFilter, StopListHoldsEveryCaptionOnce)
{
    const SiteHosts hosts;
    const LinkFilter f(hosts);
    EXPECT_EQ(LinkFilter::shippedStopTitles().size(), 631);
    EXPECT_EQ(f.stopListSize(), 632); // with the configured reading-script site
    for (const char* t : {"首页", "rss", "Messenger", "MICROSOFT 支持", "排 行 榜", "诗　　歌", ".", "更多>>"})
        EXPECT_TRUE(f.isStopTitle(QString::fromUtf8(t))) << t;
    for (const char* t : {"首页1", "排行 榜", "第一章"})
        EXPECT_FALSE(f.isStopTitle(QString::fromUtf8(t))) << t;
}

TEST(LinkFilter, KeywordAndAddressChecks)
{
    SiteHosts hosts;
    hosts.ArticlePathHost = QStringLiteral("www.art.example");
    const LinkFilter f(hosts);
    LinkContext c = context();
    struct Case
    {
        const char* title;
        const char* url;
        bool dropped;
    } cases[] = {
        {"搜索最新章节", "http://h/1.htm", false},
        {"搜索本书最新章节", "http://h/1.htm", true},
        {"看 http://x", "http://h/1.htm", true},
        {"第一章", "http://h/AboutUs.htm", false},
        {"第一章", "http://h/aboutus.htm", true},
        {"关于 About us", "http://h/1.htm", true},
        {"第一章", "http://h/viewComment.asp", true},
        {"点击下载全本", "http://h/1.htm", true},
        {"查看全部评论", "http://h/1.htm", true},
        {"查看目录", "http://h/1.htm", false},
        {"注销", "http://h/out/login.asp", true},
        {"退出", "http://h/logout.asp", true},
        {"退出", "http://h/exit.asp", false},
        {"第一章", "http://h/book/Comment.asp", true}, // the address is compared in lower case
        {"第一章", "http://h/comments/1.htm", false},
        {"第一章", "http://h/comment.asp", true},
        {"第一章", "http://x.rsspath.example/rss/1.xml", true},
        {"第一章", "https://www.series.example/series/1", true},
        {"第一章", "http://h/search.php?q=1", true},
        {"第一章", "http://h/novel/INDEX.HTM", true},
        {"第一章", "http://h/novel/index.htm?page=2", false},
        {"第一章", "http://h/novel/myindex.htm", false},
        {"第一章", "http://h/bbs", true},
        {"第一章", "https://www.notebook.example/modules/article/notebook.php?name=1", true},
        {"第一章", "http://h/novel/", true},
        {"第一章", "http://x.slashb.example/novel/", false},
        {"天下目录", "http://h/1.htm", true},
        {"天下 目录", "http://h/1.htm", false},
    };
    for (const Case& k : cases) {
        QString url = QString::fromUtf8(k.url);
        f.ApplyLinkFilters(url, QString::fromUtf8(k.title), c);
        EXPECT_EQ(url.isEmpty(), k.dropped) << k.url;
    }
    // A novel on the article site keeps only links on its /Article/ path.
    c.ListUrl = QStringLiteral("http://www.art.example/Article/1/index.htm");
    QString inside = QStringLiteral("http://www.ART.example/article/1/2.htm");
    QString outside = QStringLiteral("http://www.art.example/news/2.htm");
    f.ApplyLinkFilters(inside, QStringLiteral("第二章"), c);
    f.ApplyLinkFilters(outside, QStringLiteral("第二章"), c);
    EXPECT_FALSE(inside.isEmpty());
    EXPECT_TRUE(outside.isEmpty());
}

// The filters' one-pass word search must find exactly what a search per word finds.
TEST(LinkFilter, WordSetFindsWhatEachWordFinds)
{
    const QStringList words{"ab", "abc", "b", "bc", "cab", "中文", "文字", "ab", "http://", "https://", "/x."};
    SubstringSet set;
    QList<quint64> bits;
    for (const QString& w : words)
        bits << set.add(w);
    for (const char* text : {"", "a", "ab", "xabcx", "cabc", "b", "bcab", "中文字", "文字中", "https://h/x.y",
                             "http://h", "/x", "abab中文"}) {
        const QString t = QString::fromUtf8(text);
        const quint64 found = set.find(t);
        for (qsizetype i = 0; i < words.size(); ++i)
            EXPECT_EQ(bool(found & bits[i]), t.contains(words[i])) << text << " " << words[i].toStdString();
    }
}

// Texts that begin with a prefix read once: the words inside it, across its end and after it are found as a whole
// reading finds them.
TEST(LinkFilter, WordSetFindsAfterAPrefixWhatAWholeReadingFinds)
{
    SubstringSet set;
    for (const char* w : {"log", "out", "about", "/comment.", "search.php?", "http://www.o.example/series", "k/1",
                          "x", "12/3", "ok/12/34"})
        set.add(QString::fromLatin1(w));
    for (const char* prefix : {"http://h.example/book/12/", "http://www.o.example/", "http://h/ab", "x", "/"}) {
        const SubstringSet::Prefix known = set.prefix(QString::fromLatin1(prefix));
        for (const char* rest : {"", "1.html", "out.html", "34.html", "3/x", "series/1.html", "seriesx", "l", "og",
                                 "?q=log#out", "comment.php", "bout"}) {
            const QString text = QString::fromLatin1(prefix) + QString::fromLatin1(rest);
            ASSERT_TRUE(known.begins(text));
            EXPECT_EQ(set.find(text, known), set.find(text)) << prefix << rest;
        }
    }
}

TEST(LinkFilter, UserFilters)
{
    EXPECT_TRUE(LinkFilter::MatchesUserFilter(QStringLiteral("第一章"), QStringLiteral("第一章")));
    EXPECT_FALSE(LinkFilter::MatchesUserFilter(QStringLiteral("第一章 开始"), QStringLiteral("第一章")));
    EXPECT_TRUE(LinkFilter::MatchesUserFilter(QStringLiteral("CONTENTS"), QStringLiteral("x||Contents")));
    EXPECT_TRUE(LinkFilter::MatchesUserFilter(QStringLiteral("第一章"), QStringLiteral("[[^第.章$]]")));
    EXPECT_FALSE(LinkFilter::MatchesUserFilter(QStringLiteral("第一章"), QStringLiteral("[[]]||")));
    EXPECT_FALSE(LinkFilter::MatchesUserFilter(QStringLiteral("第一章"), QStringLiteral("[[(unclosed]]")));

    // The address filter is not consulted for a link without a title.
    const SiteHosts hosts;
    const LinkFilter f(hosts);
    LinkContext c = context();
    c.FilterUrls = QStringLiteral("[[1\\.htm]]");
    QString url = QStringLiteral("http://h/1.htm");
    f.ApplyLinkFilters(url, QString(), c);
    EXPECT_FALSE(url.isEmpty());
    f.ApplyLinkFilters(url, QStringLiteral("第一章"), c);
    EXPECT_TRUE(url.isEmpty());
}

TEST(LinkFilter, LoopDropsButKeepsPlaces)
{
    const SiteHosts hosts;
    const LinkFilter f(hosts);
    QStringList urls{"1.htm", "a.zip", "2.htm", "3.htm"};
    QStringList titles{" 第一章 ", "第二章", " 首页 ", "第\r\n三章"};
    int turns = 0;
    f.RunLinkLoop(urls, titles, context(), [&] { ++turns; });
    EXPECT_EQ(turns, 4);
    EXPECT_EQ(urls, QStringList({"http://h/a/b/1.htm", "", "", "http://h/a/b/3.htm"}));
    EXPECT_EQ(titles, QStringList({"第一章", "第二章", "首页", "第三章"}));
}

TEST(Volumes, FindVolumeIndex)
{
    struct Case
    {
        QList<qsizetype> positions;
        qsizetype position;
        int index;
    } cases[] = {
        {{100}, 50, 0},       // a single volume takes every link
        {{100, 200}, 50, -1}, // before the first heading
        {{100, 200}, 150, 0},
        {{100, 200}, 250, 1},
        {{100, 200, 300}, 250, 1},
        {{100, 200, 300}, 200, 0}, // equal to a heading: falls through
        {{100, 0, 500}, 50, -1},
        {{100, 0, 500}, 120, 1},
        {{100, 0, 500}, 300, 1},
        {{100, 0, 500}, 600, 2},
    };
    for (const Case& k : cases)
        EXPECT_EQ(VolumeDetector::FindVolumeIndex(k.position, k.positions), k.index) << k.position;

    // On ascending headings the binary search answers as the linear one, at, between and beyond every heading.
    for (const QList<qsizetype>& positions : QList<QList<qsizetype>>{
             {}, {5}, {5, 9}, {5, 5, 9}, {1, 4, 4, 4, 8}, {2, 3, 4, 5, 6, 7}, {0, 0, 10, 20, 20}, {3, 30, 300, 3000}})
        for (qsizetype p = 0; p <= (positions.isEmpty() ? 2 : positions.last() + 2); ++p)
            EXPECT_EQ(VolumeDetector::FindVolumeIndexOrdered(p, positions),
                      VolumeDetector::FindVolumeIndex(p, positions))
                << p;
}

TEST(Volumes, HeadingsWithMarkupInsideAreFoundByWhereTheyStand)
{
    // A heading as a large site writes it: the name among a reading link with an icon, references and runs of
    // blanks; the chapters below each heading take its name.
    const QString cut = QStringLiteral(
        "<div class=\"volume\"><h3>\r\n    <a class=\"subscri\" href=\"//read.h.com/hankread/1\"><em class=\"btn\">"
        "<b class=\"iconfont\">&#xe636;</b>分卷阅读</em></a>\r\n    \r\n    作品相关<i>&#183;</i>共1章"
        "<span class=free>&nbsp;免费</span></h3>\r\n<ul><li><a href=\"//read.h.com/c/a1\">感言</a></li></ul></div>"
        "<div class=\"volume\"><h3>\r\n    <a class=\"subscri\" href=\"//read.h.com/hankread/2\"><em class=\"btn\">"
        "<b class=\"iconfont\">&#xe636;</b>分卷阅读</em></a>\r\n    正文卷&ensp;&middot;&ensp;共2章</h3>\r\n"
        "<ul><li><a href=\"//read.h.com/c/b1\">第一章</a></li><li><a href=\"//read.h.com/c/b2\">第二章</a></li></ul>"
        "</div>");
    QString start = QStringLiteral("<h3>"), end = QStringLiteral("</h3>");
    QStringList volumes;
    VolumeDetector::DetectVolumes(cut,
                                  {"//read.h.com/hankread/1", "//read.h.com/c/a1", "//read.h.com/hankread/2",
                                   "//read.h.com/c/b1", "//read.h.com/c/b2"},
                                  start, end, volumes);
    EXPECT_EQ(volumes, QStringList({"作品相关·共1章 免费", "作品相关·共1章 免费", "正文卷 · 共2章", "正文卷 · 共2章",
                                    "正文卷 · 共2章"}));

    // A heading that is a link is named by its link.
    EXPECT_EQ(VolumeDetector::CleanVolumeTitle(QStringLiteral("<dt><a href=v1.htm>第一卷&#12288;起</a></dt>"), "<dt>",
                                               "</dt>"),
              QStringLiteral("第一卷\u3000起"));
}

TEST(Volumes, CleanTitlesAndGuessMarkers)
{
    EXPECT_EQ(VolumeDetector::CleanVolumeTitle(QStringLiteral("vcss\">第一卷 <b>起</b>&amp;始<"), "vcss", "<"),
              QStringLiteral("第一卷 起&始"));
    EXPECT_EQ(VolumeDetector::CleanVolumeTitle(QStringLiteral("<h2>[卷二]\r\n</h2>"), "<h2>", "</h2>"),
              QStringLiteral("卷二"));
    EXPECT_EQ(VolumeDetector::CleanVolumeTitle(QStringLiteral("<h2></h2>"), "<h2>", "</h2>"), QString());
    // Read as the parser reads the heading: a marker that ends inside a tag, a quoted ">" and a comment leave nothing.
    EXPECT_EQ(
        VolumeDetector::CleanVolumeTitle(QStringLiteral("<h2 title=\"a>b\">卷三<!-- 旧 > 卷 --></h2>"), "<h2", "</h2>"),
        QStringLiteral("卷三"));

    // Both style6 and vcss on the page: vcss is tried first.
    const QString cut = QStringLiteral("<p class=style6>x</p><td class=vcss>卷一</td><a href=1.htm>1</a>"
                                       "<td class=vcss>卷二</td><a href=2.htm>2</a><a href=3.htm?a=1&amp;b=2>3</a>");
    QString start, end;
    QStringList volumes;
    VolumeDetector::DetectVolumes(cut, {"1.htm", "2.htm", "3.htm?a=1&b=2"}, start, end, volumes);
    EXPECT_EQ(start, QStringLiteral("vcss"));
    EXPECT_EQ(end, QStringLiteral("<"));
    EXPECT_EQ(volumes, QStringList({"卷一", "卷二", "卷二"}));

    // One heading: links above it belong to it too; no markers and no guess: no volumes.
    start = QStringLiteral("<h3>");
    end.clear();
    VolumeDetector::DetectVolumes(QStringLiteral("<a href=0.htm>0</a><h3>唯一卷</h3><a href=1.htm>1</a>"),
                                  {"0.htm", "1.htm"}, start, end, volumes);
    EXPECT_EQ(volumes, QStringList({"唯一卷", "唯一卷"}));
    start.clear();
    end.clear();
    volumes.clear();
    VolumeDetector::DetectVolumes(QStringLiteral("<a href=0.htm>0</a>"), {"0.htm"}, start, end, volumes);
    EXPECT_EQ(volumes, QStringList({""}));
    EXPECT_TRUE(start.isEmpty());
}

} // namespace
