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
        {"&lt;b&gt; <<书名>>", "&lt;b&gt; <<书名>>"},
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
