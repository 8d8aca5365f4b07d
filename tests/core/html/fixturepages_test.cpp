// Pages shaped like the novel sites' own: contents and chapter pages with scripts, comments, misnested tags.
#include "core/html/htmlcleanup.h"
#include "core/html/htmldocument.h"
#include "support/tempdatadir.h"

#include "qstringprinter.h"

#include <gtest/gtest.h>

#include <QStringList>

using core::HtmlDocument;
using core::HtmlElement;

namespace {

QString fixturePage(const char* name)
{
    return QString::fromUtf8(testsupport::fixture(QStringLiteral("html/") + QLatin1String(name)));
}

} // namespace

TEST(FixturePages, ContentsPageLinksAsABrowserListsThem)
{
    const HtmlDocument doc(fixturePage("contents.htm"));
    QStringList hrefs;
    QStringList titles;
    for (const HtmlElement& a : doc.links()) {
        hrefs << a.href();
        titles << a.innerText();
    }
    // Nothing from the script, the comment or the noscript block; misnested and unclosed tags still end their links.
    EXPECT_EQ(hrefs, QStringList({"/", "/sort/1/", "1001.html", "1002.html", "1003.html", "#", "1005.html",
                                  "/info/1.htm", "javascript:void(0)", "/top.htm"}));
    EXPECT_EQ(titles, QStringList({"首页", "玄幻小说", "第一章 惊蛰", QStringLiteral("第二章\u00a0开门"), "第三章 日出",
                                   "第四章 下雨", "第五章 <上>", "作品信息", "收藏", ""}));
    EXPECT_TRUE(doc.links().at(5).outerHtml().contains(QStringLiteral("window.open('1004.html')")));
}

TEST(FixturePages, ChapterPageWithoutItsNoise)
{
    const QString nbsp4(4, QChar(0x00A0));
    EXPECT_EQ(core::StripPageNoise(fixturePage("chapter.htm")),
              QStringLiteral("第一章 惊蛰\r\n") + nbsp4 + QStringLiteral("二月二，龙抬头。\r\n") + nbsp4 +
                  QStringLiteral("暮色里，小镇名叫泥瓶巷的僻静地方，\r\n") + nbsp4 +
                  QStringLiteral("有位孤苦伶仃的清瘦少年。"));
}
