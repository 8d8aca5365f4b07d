#include "download/chaptercleaner.h"

#include <gtest/gtest.h>

using download::ChapterCleaner;

TEST(ChapterCleanerTest, CleanTextTable)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"<P class=\"a\">一</P><br/>二", "<p>一<br>二"},
        {"&lt;b&gt; <<书名>>", "&lt;b&gt; &lt;&lt;书名&gt;&gt;"},
        {"<img src=a.jpg\r\nalt=x>", "<img src=a.jpg alt=x>"},
        {"<imgsrc=b>x", "x"},
        {"[返回]正文【上一页】", "正文"},
        {"返回 上一页", "返回 上一页"},
        {"<script>x</script><!--c-->y", "y"},
        {"<html><head><title>t</title></head><body bgcolor=red>正文</body></html>", "正文"},
        {"<pre>a</pre><PRE>b", "<PRE>a<PRE>b"},
        {"<BR>x<br clear=all>y<br>", "<br>x<br>y<br>"},
        {"<table><tr><td width=3>格</td></tr></table>", "格"},
        {"<style>p{}</style><iframe src=x></iframe><option>o</option>z", "z"},
        {"", ""},
        // Comments, raw text and RCDATA end where the HTML parser ends them: a comment a browser closes early never
        // takes the text after it, text a browser shows (a textarea's, an xmp's, a "<" that starts no tag) stays
        // text and never becomes a tag, and nothing the parser reads as text is lost or joined into a reference.
        {"甲<!-->乙<!---->丙。", "甲乙丙。"},
        {"丁<!-- x --!>戊<!-- y -->己。", "丁戊己。"},
        {"<!--->庚<!-- <script> -->辛<script>x</script>壬", "庚辛壬"},
        {"<textarea><img src=x onerror=a></textarea>后", "&lt;img src=x onerror=a&gt;后"},
        {"<xmp><b>粗</b>&amp;</xmp>", "&lt;b&gt;粗&lt;/b&gt;&amp;amp;"},
        {"<title>题</title>正<style>a{}</style>文", "正文"},
        {"1 <2 and 3> 1", "1 &lt;2 and 3&gt; 1"},
        {"<a title=\"x>y\">链</a>接", "链接"},
        {"&no<b>t;</b>", "&amp;not;"},
        {"<% 代码 %>留", "&lt;% 代码 %&gt;留"},
        {"<img alt=\"a>b\" src=p.jpg>图", "<img alt=\"a>b\" src=p.jpg>图"},
        {"<noscript><p title=\"</noscript><img src=x onerror=a>\"></p></noscript>后文", "<p>后文"},
        // A picture with an active attribute is written anew without it.
        {"<IMG src=a.jpg onerror=x() alt='y'>", "<img src=\"a.jpg\" alt=\"y\">"},
        // A control character written as a reference shows nothing: it is no character of the clean text.
        {"甲&#x1;乙&#xFFFF;丙", "甲乙丙"},
        // A bookmark's anchor stays before its passage on any page; other anchors are markup like any other.
        {"<a name=top></a>甲<a name=5></a><img src=\"../bookmark.gif\"></img>乙", "甲<a name=\"5\"></a><img src=\"../bookmark.gif\">乙"},
    };
    const ChapterCleaner cleaner;
    for (const Case& c : cases)
        EXPECT_EQ(cleaner.HtmlToCleanText(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(ChapterCleanerTest, OwnPageGivesItsStoredBody)
{
    const ChapterCleaner cleaner;
    const QString own = QStringLiteral("<html><!--Pelvora样式--><p>x<!--BookContent Start--><b>x</b>"
                                       "<!--BookContent End--></html>");
    EXPECT_EQ(cleaner.HtmlToCleanText(own), QStringLiteral("<b>x</b>"));
    const QString empty = QStringLiteral("<!--Pelvora样式--><b>y</b><!--BookContent Start--><!--BookContent End-->");
    EXPECT_EQ(cleaner.HtmlToCleanText(empty), QStringLiteral("y"));
}

TEST(ChapterCleanerTest, StopDuringPicturesGivesEmptyText)
{
    int asked = 0;
    const ChapterCleaner cleaner(QStringLiteral("gb2312"), [&asked] { return ++asked == 2; });
    EXPECT_EQ(cleaner.HtmlToCleanText(QStringLiteral("a<img src=1.jpg>b<img src=2.jpg>c<img src=3.jpg>")), QString());
    EXPECT_EQ(asked, 2);
    const ChapterCleaner never(QStringLiteral("gb2312"), [] { return false; });
    EXPECT_EQ(never.HtmlToCleanText(QStringLiteral("a<img src=1.jpg>")), QStringLiteral("a<img src=1.jpg>"));
}

TEST(ChapterCleanerTest, NormalizeKeepsBig5TextAndDropsNulOtherwise)
{
    const QString text = QStringLiteral("a") + QChar(0) + QStringLiteral("b😀");
    EXPECT_EQ(ChapterCleaner(QStringLiteral("big5")).NormalizeText(text), text);
    EXPECT_EQ(ChapterCleaner(QStringLiteral("gb2312")).NormalizeText(text), QStringLiteral("ab😀"));
}

TEST(ChapterCleanerTest, RemoveBlocksNeedsOneCharacterBetweenMarks)
{
    EXPECT_EQ(ChapterCleaner::RemoveBlocks(QStringLiteral("a<X>1</X>b<X></X>c"), QStringLiteral("<x>"),
                                           QStringLiteral("</x>")),
              QStringLiteral("ab<X></X>c"));
    // An empty block does not end there: the block runs on to the next end mark.
    EXPECT_EQ(ChapterCleaner::RemoveBlocks(QStringLiteral("a<X></X>c<x>2</X>d"), QStringLiteral("<x>"),
                                           QStringLiteral("</x>")),
              QStringLiteral("ad"));
    // A mark that does not compile leaves the text alone.
    EXPECT_EQ(ChapterCleaner::RemoveBlocks(QStringLiteral("a(b)c"), QStringLiteral("("), QString()),
              QStringLiteral("a(b)c"));
}

TEST(ChapterCleanerTest, LargePageWithManyTagsIsCleanedQuickly)
{
    QString page;
    for (int i = 0; i < 20000; ++i)
        page += QStringLiteral("<p class=x>段落%1<br/><img src=%1.jpg></p>").arg(i);
    const QString clean = ChapterCleaner().HtmlToCleanText(page);
    EXPECT_TRUE(clean.startsWith(QStringLiteral("<p>段落0<br><img src=0.jpg>")));
    EXPECT_EQ(clean.count(QStringLiteral("<img ")), 20000);
}

// A page written from a template without the body markers: restyled, its text comes back without the template's
// navigation and heading, and a bookmark's anchor stays before its passage.
TEST(ChapterCleanerTest, OwnPageWithoutBodyMarkersKeepsItsTextAndAnchors)
{
    const QString page = QStringLiteral(
        "<html><head><!--Pelvora样式--><title>第一章</title></head><body>"
        "<div class=\"pv-nav\"><a href=\"Prior.htm\">上一章</a> | <a href=\"List.htm\">返回目录</a> | "
        "<a href=\"Next.htm\">下一章</a></div><h1 class=\"pv-title\">第一章</h1>"
        "<div class=\"pv-text\" id=\"content\">　　山中<br><a name=3></a><img src=\"../bookmark.gif\"></img>天下</div>"
        "<div class=\"pv-nav\"><a href=\"Prior.htm\">上一章</a></div></body></html>");
    EXPECT_EQ(ChapterCleaner().HtmlToCleanText(page),
              QStringLiteral("　　山中<br><a name=\"3\"></a><img src=\"../bookmark.gif\">天下"));
}
