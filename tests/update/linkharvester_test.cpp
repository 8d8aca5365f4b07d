#include "update/linkharvester.h"
#include "update/updatefixture.h"

#include <gtest/gtest.h>

using namespace update;

namespace {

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
    QStringList urls, titles;
    bool stop = false;
    ASSERT_TRUE(LinkHarvester::GetLinks(html, urls, titles, stop));
    ASSERT_EQ(urls.size(), 17);
    EXPECT_EQ(urls[0], QStringLiteral("11.htm"));
    EXPECT_EQ(urls[10], QStringLiteral("1.htm"));
    EXPECT_EQ(urls[11], QString()); // repeated address
    EXPECT_EQ(titles[11], QStringLiteral("again"));
    EXPECT_EQ(urls[12], QStringLiteral("12.htm"));
    EXPECT_EQ(urls[13], QString()); // the same "#" as the link before
    EXPECT_EQ(urls[14], QStringLiteral("show(14)"));
    EXPECT_EQ(urls[15], QString());
    EXPECT_EQ(titles[16].size(), 250);

    stop = true;
    EXPECT_FALSE(LinkHarvester::GetLinks(html, urls, titles, stop));
    stop = false;
    EXPECT_FALSE(LinkHarvester::GetLinks(QStringLiteral("<p>none</p>"), urls, titles, stop));
    EXPECT_EQ(urls.size(), 17); // kept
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

} // namespace
