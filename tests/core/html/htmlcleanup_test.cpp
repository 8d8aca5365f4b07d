#include "core/html/htmlcleanup.h"

#include "qstringprinter.h"

#include <gtest/gtest.h>

using namespace core;

namespace {

struct Case
{
    const char* input;
    const char* expected;
};

QString u8(const char* s)
{
    return QString::fromUtf8(s);
}

} // namespace

TEST(ReformatChapterText, JoinsBrokenLinesAndIndentsParagraphs)
{
    const Case cases[] = {
        {"他说\r\n今天下雨。\r\n明天呢？", "　　他说今天下雨。<br><br>　　明天呢？"},
        {"a<P>b。</p>", "　　ab。<br><br>　　"},
        // runs of four spaces go, one to three stay, leading spaces of the whole text go
        {"a    b", "　　ab"},
        {"a b  c   d", "　　a b  c   d"},
        {"   abc", "　　abc"},
        {"     x", "　　x"},
        // the old indent, &nbsp;, tabs and GBK's A3 A0 are dropped before the new indent goes in
        {"　　第一段。\n　　第二段。", "　　第一段。<br><br>　　第二段。"},
        {"&nbsp;&nbsp;a\tb\xee\x97\xa5"
         "c",
         "　　abc"},
        // one or two spaces between a sentence end and the break still end the paragraph
        {"好。 \r\n坏！  \r\n中", "　　好。<br><br>　　坏！<br><br>　　中"},
        // breaks in any letter case; the sentence-end test ignores case too
        {"他说。<BR>好<Br>的", "　　他说。<br><br>　　好的"},
        {"甲<br><br><br><br>乙", "　　甲乙"},
        {"“走！”\r\n\r\n\r\n他说", "　　“走！”<br><br>　　他说"},
        {"a.\rb?\nc", "　　a.<br><br>　　b?<br><br>　　c"},
        {"", "　　"},
        {" ", "　　 "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReformatChapterText(u8(c.input)), u8(c.expected)) << c.input;
}

TEST(ReformatChapterText, EverySentenceEndEndsAParagraph)
{
    for (const QChar c : QStringLiteral("。？！’”…．.?!'\"~）─"))
        EXPECT_EQ(ReformatChapterText(QStringLiteral("a") + c + QStringLiteral("\r\nb")),
                  QStringLiteral("　　a") + c + QStringLiteral("<br><br>　　b"))
            << QString(c).toStdString();
    EXPECT_EQ(ReformatChapterText(QStringLiteral("a，\r\nb")), QStringLiteral("　　a，b"));

    // Up to two blanks may stand between the sentence end and the break, in any letter case; a third blank, or a
    // break after a break, joins the lines.
    const Case cases[] = {
        {"a。 <br>b", "　　a。<br><br>　　b"},
        {"a。  <BR>b", "　　a。<br><br>　　b"},
        {"a。   <br>b", "　　a。   b"},
        {"a。<bR>b", "　　a。<br><br>　　b"},
        {"a <br>b", "　　a b"},
        {"a。<Br><p>b", "　　a。<br><br>　　b"},
        {"一。<br>二！<br>三<br>四", "　　一。<br><br>　　二！<br><br>　　三四"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReformatChapterText(u8(c.input)), u8(c.expected)) << c.input;
}

TEST(GetOwnStyledContent, OnlyPagesTheProgramWrote)
{
    const Case cases[] = {
        {"<html><!--BookContent Start-->正文。<!--BookContent End--></html>", "-1"},
        {"<!--Pelvora样式--><p>正文</p>", "-1"},
        {"<!--Pelvora样式--><!--BookContent Start--><!--BookContent End-->", "-1"},
        {"<!--pelvora样式--><!--BookContent Start-->x<!--BookContent End-->", "-1"},
        {"<!--Pelvora样式-->头<!--BookContent Start-->第一句。<br>第二句<!--BookContent End-->尾",
         "　　第一句。<br><br>　　第二句"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetOwnStyledContent(u8(c.input)), u8(c.expected)) << c.input;
}

TEST(PagePictureSources, EachQuotingForm)
{
    const Case cases[] = {
        {"<img src=\"a.jpg\">", "a.jpg||"},
        {"<img src='b.gif'>", "b.gif||"},
        {"<img src=c.png border=0>", "c.png||"},
        {"<img src=d.png>", "d.png||"},
        {"<img src=\"\">", ""},
        {"<IMG SRC=\" ../pic/1.JPG \">", "../pic/1.JPG||"},
        {"<img src=\"a.jpg\" data-src='b.jpg'>", "a.jpg||b.jpg||"},
        {"<img alt=x>", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PagePictureSources(u8(c.input)).pictures, u8(c.expected)) << c.input;
}

// Only the tags the parser reads are pictures: a ">" in a quoted value does not end one, and what stands in a comment,
// a textarea, a quoted value or the text itself is none. Centring wraps each whole tag.
TEST(PagePictureSources, EveryTagInOrderAsTheParserReadsThem)
{
    const QString html =
        QStringLiteral("<p><IMG src=\"1.jpg\">文<img\nsrc='2.gif' >字<img src=3.png></p><img src=\"\">");
    EXPECT_EQ(PagePictureSources(html).pictures, QStringLiteral("1.jpg||2.gif||3.png||"));
    const QString decoys = QStringLiteral(
        "<!-- <img src=\"c.jpg\"> --><textarea><img src=\"t.jpg\"></textarea><a title='<img src=\"q.jpg\">'>链</a>"
        "说 background=\"w.jpg\" 与 <img src=x.jpg> 字<img alt=\"甲>乙\" src=\"4.jpg\">"
        "<table><tr><td background='b.jpg'><div BACKGROUND=\"b2.jpg\">");
    const PictureSources found = PagePictureSources(decoys);
    EXPECT_EQ(found.pictures, QStringLiteral("x.jpg||4.jpg||"));
    EXPECT_EQ(found.backgrounds, QStringLiteral("b.jpg||b2.jpg||"));
    // Past a list box the tokenizer cannot follow, the parser's tree tells the same.
    const PictureSources afterList = PagePictureSources(QStringLiteral("<select><b>x</b></select>") + decoys);
    EXPECT_EQ(afterList.pictures, found.pictures);
    EXPECT_EQ(afterList.backgrounds, found.backgrounds);
    EXPECT_EQ(CenterPictures(QStringLiteral("<!--<img src=c.jpg>-->甲<img alt=\"a>b\" src=1.jpg>乙<IMG SRC=2.jpg/>")),
              QStringLiteral("<!--<img src=c.jpg>-->甲<center><img alt=\"a>b\" src=1.jpg></center>乙"
                             "<center><IMG SRC=2.jpg/></center>"));
}

TEST(StripPageNoise, DropsLinksOptionsScriptsAndDoubleBreaks)
{
    const Case cases[] = {
        {"<p>x<a href=1>链接</a></p><script>alert(1)</script><p>y</p>", "x\r\ny"},
        {"<select><option>第1页</option><option>第2页</option></select>正文", "正文"},
        {"前<span class=\"newfont2\">广告</span>后", "前后"},
        {"<a name=top></a>留<br><br><br>下", "留\r\n\r\n下"},
        {"<A HREF=x>大写</A>剩", "剩"},
        // Read as the parser reads it: what a comment or a title holds is no tag.
        {"<!-- <script> -->正文<script>x</script>后", "正文后"},
        {"甲<!-- <a href=x> -->乙<a href=y>丙</a>丁", "甲乙丁"},
        {"<title><option></title>戊<option>己</option>", "戊"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StripPageNoise(u8(c.input)), u8(c.expected)) << c.input;
}

TEST(HtmlToText, RendersTheBody)
{
    EXPECT_EQ(HtmlToText(QStringLiteral("<html><head><title>t</title></head><body><div>第一章</div>"
                                        "<p>正文&amp;内容</p>结尾<script>document.write('x')</script></body>")),
              QStringLiteral("第一章\r\n\r\n正文&内容\r\n\r\n结尾"));
    EXPECT_EQ(HtmlToText(QString()), QString());
}

TEST(CleanLatestChapter, LeavesTheBareTitle)
{
    const Case cases[] = {
        {"最新章节：<a href=x>第十章 《夜》</a>", "第十章 夜"},
        {"最新更新：第一章&lt;上&gt;\r\n", "第一章上"},
        {" <b>书名：</b>《剑来》\t", "剑来"},
        {"abc\">第二章", "第二章"},
        {"当前章节 第三章 更新时间", "第三章"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CleanLatestChapter(u8(c.input)), u8(c.expected)) << c.input;
}

TEST(CurlyQuotes, PairsOnOneLine)
{
    const Case cases[] = {
        {"他说\"走\"，\"好\"", "他说“走”，“好”"},
        {"只有一个\"引号", "只有一个\"引号"},
        {"\"a\" \"b", "“a” \"b"},
        {"\"\"", "\"\""},
        {"\"跨\n行\"", "\"跨\n行\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CurlyQuotes(u8(c.input)), u8(c.expected)) << c.input;
}

TEST(CleanAttributeValue, QuotedPartWithOrWithoutEquals)
{
    struct AttrCase
    {
        const char* input;
        bool keepEquals;
        const char* expected;
    };
    const AttrCase cases[] = {
        {"\"list.htm?id=3\" target=x", true, "list.htm?id=3"},
        {"\"list.htm?id=3\" target=x", false, "list.htm?id3"},
        {"'a.htm' x", true, "a.htm"},
        {"\" a.htm ", true, "a.htm"}, // unclosed quote: the trimmed rest
        {" a=b> ", true, "a=b"},      // no quotes: the whole text
        {" a=b> ", false, "ab"},
        {"\"x\r\ny\"", true, "xy"},
    };
    for (const AttrCase& c : cases)
        EXPECT_EQ(CleanAttributeValue(u8(c.input), c.keepEquals), u8(c.expected)) << c.input;
}

TEST(CleanWordHtml, RemovesWordMarkupAndFixesTables)
{
    QString html = QStringLiteral("<?xml version=\"1.0\"?><p style=\"margin:0\"><span lang=EN>Hi</span><o:p></o:p></p>"
                                  "<TABLE border=0 class=x><tr><td style='a'>1</td></tr></table>"
                                  "<![if !supportLists]>x<![endif]><meta name=ProgId content=Word.Document>");
    const QString expected =
        QStringLiteral("<p >Hi</p><table width=\"95%\" align=center border=1 cellspacing=0 cellpadding=3 "
                       "bordercolorlight=#000000 bordercolordark=#000000 "
                       "style='border-collapse: collapse;word-break:break-all'><tr><td >1</td></tr></table>x");
    EXPECT_EQ(CleanWordHtml(html, 1), expected);
    EXPECT_EQ(html, expected);
}

// Tag soup and unterminated constructs end promptly with a sane result.
TEST(HtmlCleanup, HostileInputGivesASaneResult)
{
    const auto repeated = [](const QString& unit, int times) {
        QString s;
        s.reserve(unit.size() * times);
        for (int i = 0; i < times; ++i)
            s += unit;
        return s;
    };
    const int n = 1'000'000;
    bool ok = false;
    EXPECT_EQ(StripPageNoise(repeated(QStringLiteral("<a x"), n) + QStringLiteral(">"), &ok), QString());
    EXPECT_TRUE(ok);
    EXPECT_EQ(StripPageNoise(repeated(QStringLiteral("<script"), n) + QStringLiteral(">"), &ok), QString());
    EXPECT_EQ(CleanLatestChapter(QString(5 * n, u'<') + QStringLiteral(">第一章"), &ok), QStringLiteral("第一章"));
    EXPECT_EQ(PagePictureSources(repeated(QStringLiteral("<img "), n)).pictures, QString());
    EXPECT_EQ(ReformatChapterText(repeated(QStringLiteral("<br>"), n)), QStringLiteral("　　"));
    // Each pair needs a character between its quotes, so a run of quotes goes three at a time. A run of a million
    // may outlast the pattern's budget of processor time on a slow build (the sanitizers'): then it says so and
    // leaves the text as it was; a shorter run is always turned whole.
    for (const int quotes : {30'000, 30'001, n}) {
        bool turned = false;
        const QString result = CurlyQuotes(QString(quotes, u'"'), &turned);
        if (quotes < n) {
            EXPECT_TRUE(turned) << quotes;
        }
        EXPECT_EQ(result, turned ? repeated(QStringLiteral("“\"”"), quotes / 3) + QString(quotes % 3, u'"')
                                 : QString(quotes, u'"'))
            << quotes;
    }
}
