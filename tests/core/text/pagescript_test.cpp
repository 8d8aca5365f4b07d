/*
 * Checks the conversion of HTML pages between simplified and traditional Chinese: text between
 * tags changes, while attributes, comments, scripts and styles stay as they are. A page carrying
 * the own-style marker gets one more exception, since the words of its navigation links stay too.
 * The first test builds both the input and the expected page with the same helper, so the two
 * differ only in the pieces passed in. The last test runs pages without the marker through the
 * page conversion and the plain HTML text conversion and expects the same result from both.
 */
#include "core/text/chinesescript.h"
#include "core/text/pagescript.h"

#include <gtest/gtest.h>

using namespace core;

namespace {

// A page as the shipped template writes it, with a body of its own.
QString ownPage(const QString& marker, const QString& title, const QString& body, const QString& nav)
{
    // The link's title attribute is fixed here and holds convertible characters, so an expected
    // page built by this helper also demands that the attribute was left alone.
    return QStringLiteral("<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; "
                          "charset=gb2312\">\r\n") +
           marker + QStringLiteral("\r\n<title>") + title +
           QStringLiteral("</title>\r\n<script src=\"../head.js\"></script>\r\n</head>\r\n<body>\r\n"
                          "<div class=\"pv-nav\"><a href=\"List.htm\" title=\"发展\">") +
           nav + QStringLiteral("</a></div>\r\n<h1 class=\"pv-title\">") + title +
           QStringLiteral("</h1>\r\n<div class=\"pv-text\"><!--BookContent Start-->") + body +
           QStringLiteral("<!--BookContent End--></div>\r\n</body>\r\n</html>");
}

} // namespace

TEST(PageScript, OwnPagesConvertBackAndForthKeepingTheirMarkup)
{
    // The same word stands in running text, in an alt attribute and in a comment; only the first
    // may change.
    const QString body = QStringLiteral("　　这一回发展很快。<img src=\"000001_3_0.jpg\" alt=\"发展\"><!--发展--><br>");
    const QString page = ownPage(OwnStyleMarker(), QStringLiteral("第一回 发展"), body, QStringLiteral("返回目录"));
    const QString traditional = ConvertPageScript(page, true);
    // The navigation text is passed in simplified form on purpose: converted like other text, 返回目录
    // would become 返回目錄.
    EXPECT_EQ(traditional,
              ownPage(OwnStyleMarker(), QStringLiteral("第一回 發展"),
                      QStringLiteral("　　這一回發展很快。<img src=\"000001_3_0.jpg\" alt=\"发展\"><!--发展--><br>"),
                      QStringLiteral("返回目录")));
    EXPECT_TRUE(HasOwnStyleMarker(traditional));
    // And back: the page is the one it was.
    EXPECT_EQ(ConvertPageScript(traditional, false), page);

    // A page an earlier version converted whole: its marker is set right, its navigation stays as it was left.
    const QString old = ConvertChineseScript(page, true);
    // Plain text conversion knows nothing of markup, so it also rewrites the characters inside the
    // marker comment. The assertion secures that premise: without the altered marker, the checks
    // below would not exercise its recognition and repair.
    ASSERT_TRUE(old.contains(QStringLiteral("<!--Pelvora樣式-->")));
    EXPECT_TRUE(HasOwnStyleMarker(old));
    const QString back = ConvertPageScript(old, false);
    EXPECT_TRUE(back.contains(OwnStyleMarker()));
    EXPECT_TRUE(back.contains(QStringLiteral("<h1 class=\"pv-title\">第一回 发展</h1>")));
    EXPECT_TRUE(back.contains(QStringLiteral("<!--BookContent Start-->　　这一回发展很快。")));
}

// A style of the user's shows the title and words of its own where it likes: all of it converts, the navigation's
// words aside.
TEST(PageScript, OwnPagesChangeEveryTextButTheirNavigation)
{
    // The links vary quoting and letter case, and Lists.htm is a near miss: the file name must
    // match whole, so its text converts. The heading contains 样式 as ordinary words, which convert
    // although the marker's own stay.
    const QString page =
        OwnStyleMarker() +
        QStringLiteral("<title>第1章&nbsp;标题</title><h2>红样式标记 第1章&nbsp;标题</h2>"
                       "<div class=nav><a href=\"Prior.htm\">上一页</a> <A HREF=list.htm>返回目录</a>"
                       " <a href='Next.htm' title=\"发\">下一页</a> <a href=\"Lists.htm\">发展</a></div>"
                       "<p>简体样式</p><!--BookContent Start-->发展<!--BookContent End-->");
    EXPECT_EQ(ConvertPageScript(page, true),
              OwnStyleMarker() +
                  QStringLiteral("<title>第1章&nbsp;標題</title><h2>紅樣式標記 第1章&nbsp;標題</h2>"
                                 "<div class=nav><a href=\"Prior.htm\">上一页</a> <A HREF=list.htm>返回目录</a>"
                                 " <a href='Next.htm' title=\"发\">下一页</a> <a href=\"Lists.htm\">發展</a>"
                                 "</div><p>簡體樣式</p><!--BookContent Start-->發展<!--BookContent End-->"));
    // A link is the navigation by its own href, as the tokenizer reads the tag: a quoted ">" before it hides nothing,
    // and an href named inside another value is none.
    const QString quoted = OwnStyleMarker() + QStringLiteral("<a title=\"甲>乙\" href=\"Next.htm\">下一页</a>"
                                                             "<a data-href=Prior.htm href=\"x.htm\">发展</a>"
                                                             "<a title=' href=List.htm' href=y.htm>发展</a>"
                                                             "<a href=List.htm><abbr>发</abbr>展</a>发");
    // In the last link the nested abbr does not end the exemption: 发 and 展 both stay up to the
    // closing a tag, and the 发 after it becomes 發.
    EXPECT_EQ(ConvertPageScript(quoted, true),
              OwnStyleMarker() + QStringLiteral("<a title=\"甲>乙\" href=\"Next.htm\">下一页</a>"
                                                "<a data-href=Prior.htm href=\"x.htm\">發展</a>"
                                                "<a title=' href=List.htm' href=y.htm>發展</a>"
                                                "<a href=List.htm><abbr>发</abbr>展</a>發"));
}

TEST(PageScript, OtherPagesChangeOnlyTheTextBetweenTags)
{
    // Edge cases of the tag reading: a "<" followed by a space is text, "scripts" is not the
    // script element, a quoted ">" does not end a tag, and an unclosed comment runs to the end of
    // the page.
    const struct
    {
        const char16_t* html;
        const char16_t* traditional;
    } cases[] = {
        {u"<p class=\"发展\">发展</p>", u"<p class=\"发展\">發展</p>"},
        {u"<!-- 发展 -->发展", u"<!-- 发展 -->發展"},
        {u"<script>var a = '发展';</script>发展<SCRIPT type=x>发</SCRIPT>",
         u"<script>var a = '发展';</script>發展<SCRIPT type=x>发</SCRIPT>"},
        {u"<style>/* 发 */</style><b title='a>发'>发</b>", u"<style>/* 发 */</style><b title='a>发'>發</b>"},
        {u"1 < 2 发展", u"1 < 2 發展"},
        {u"发<scripts>发</scripts>", u"發<scripts>發</scripts>"},
        {u"<a href=发展.htm>发展", u"<a href=发展.htm>發展"},
        {u"发展<!-- unclosed 发", u"發展<!-- unclosed 发"},
        {u"", u""},
    };
    for (const auto& c : cases) {
        const QString html = QString::fromUtf16(c.html);
        EXPECT_EQ(ConvertPageScript(html, true), QString::fromUtf16(c.traditional)) << html.toStdString();
        EXPECT_EQ(ConvertHtmlTextScript(html, true), QString::fromUtf16(c.traditional)) << html.toStdString();
    }
    // One extra space before the comment's end is enough for the marker not to be recognised.
    EXPECT_FALSE(HasOwnStyleMarker(QStringLiteral("<!--Pelvora样式 -->")));
}
