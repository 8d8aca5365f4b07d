#include "chapters/chaptersearch.h"
#include "core/text/charset.h"
#include "support/fixtureserver.h"
#include "support/waitfor.h"

#include <QNetworkAccessManager>
#include <QTimer>
#include <gtest/gtest.h>

using chapters::ChapterSearch;

TEST(ChapterSearchTest, QueryIsEscapedInGbk)
{
    QNetworkAccessManager nam;
    ChapterSearch search(nam);
    search.engineAddress = "http://e";
    EXPECT_EQ(search.requestAddress("天下", "第三章"),
              "http://e/s?wd=%74%69%74%6C%65%3A%20%28%CC%EC%CF%C2%20%B5%DA%C8%FD%D5%C2%29");
    EXPECT_EQ(search.requestAddress("天下", "风云再起"),
              "http://e/s?wd=%74%69%74%6C%65%3A%20%28%A1%B6%CC%EC%CF%C2%A1%B7%20%B7%E7%D4%C6%D4%D9%C6%F0%20%B5%DA%29");
}

TEST(ChapterSearchTest, ResultsAreCutAndFiltered)
{
    QString page = "<html>";
    const char* titles[] = {"第三章 &amp; 风", "某某博客", "第三章<b>下</b>", "百度知道", "第三章"};
    for (int i = 0; i < 5; ++i)
        page += QStringLiteral("<td class=f><a href=\"http://s/%1.htm\" target=_blank><font size=\"3\">%2</a></td>"
                               "</table>")
                    .arg(i)
                    .arg(QString::fromUtf8(titles[i]));
    QStringList urls, found;
    ASSERT_TRUE(ChapterSearch::parseResults(page, "第三章", urls, found));
    ASSERT_EQ(found.size(), 5);
    EXPECT_EQ(found[0], "第三章 & 风");
    EXPECT_EQ(found[1], "");
    EXPECT_EQ(found[2], "第三章下");
    EXPECT_EQ(found[3], "");
    EXPECT_EQ(urls[4], "http://s/4.htm");
    EXPECT_EQ(ChapterSearch::getValidContentTitle("某某博客", "博客第一章"), "某某博客");
    EXPECT_FALSE(ChapterSearch::parseResults("<html>nothing</html>", "x", urls, found));
}

TEST(ChapterSearchTest, AddressCheckAndDecoding)
{
    for (const char* good : {"http://h/1.htm", "https://h.example/a?b=1"})
        EXPECT_TRUE(ChapterSearch::CheckContentUrl(good)) << good;
    for (const char* bad : {"abc", "htp:/x", "ftp://h/1", "http://", "javascript:alert(1)"})
        EXPECT_FALSE(ChapterSearch::CheckContentUrl(bad)) << bad;

    QString charset;
    const QByteArray gbk =
        core::charset::encode(QStringLiteral("<html>天下</html>"), "GBK", core::charset::Unencodable::Question);
    EXPECT_EQ(ChapterSearch::DecodeHtml(gbk, charset), "<html>天下</html>");
    EXPECT_EQ(charset, "gb2312");
    charset.clear();
    const QByteArray utf8 = QStringLiteral("<meta charset=\"utf-8\"><p>天下</p>").toUtf8();
    EXPECT_TRUE(ChapterSearch::DecodeHtml(utf8, charset).contains("天下"));
    EXPECT_EQ(charset, "utf-8");
}

TEST(ChapterSearchTest, FetchAnswersWithAValueOnAnswerTimeOutOrStop)
{
    testsupport::FixtureServer server;
    server.addBytes("/s", "<html>ok</html>", "text/html; charset=utf-8");
    testsupport::FixtureResponse never;
    never.neverAnswer = true;
    server.add("/never", never);
    server.addStatus("/gone", 404);
    QNetworkAccessManager nam;
    ChapterSearch search(nam);
    update::FetchResult last;
    int answers = 0;
    QObject::connect(&search, &ChapterSearch::finished, [&](const update::FetchResult& r) {
        last = r;
        ++answers;
    });
    auto run = [&](const QString& address) {
        const int before = answers;
        search.start(address);
        EXPECT_TRUE(testsupport::waitFor([&] { return answers > before; }, 30000)) << qPrintable(address);
    };
    run(server.url("/s?wd=1"));
    EXPECT_EQ(last.bytes, "<html>ok</html>");
    EXPECT_EQ(last.charset, "utf-8");

    search.timeOutMs = 200;
    run(server.url("/never"));
    EXPECT_TRUE(last.timedOut);

    search.timeOutMs = 10000;
    QTimer::singleShot(50, &search, &ChapterSearch::stop);
    run(server.url("/never"));
    EXPECT_TRUE(last.stopped);
    EXPECT_FALSE(last.timedOut);

    run(server.url("/gone"));
    EXPECT_TRUE(last.failed);
    EXPECT_TRUE(last.bytes.isEmpty());
}
