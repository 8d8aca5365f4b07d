/*
 * Checks the search for a chapter on the web: building the query address, cutting the hits out of
 * an answer, judging addresses and fetching. An answer's bytes go through DecodeHtml, which also
 * reports the charset, and the text then goes to parseResults, which fills two parallel lists of
 * addresses and titles. Only the fetch test needs a server and a running event loop; the others
 * work on strings and bytes alone.
 */
#include "chapters/chaptersearch.h"
#include "core/text/charset.h"
#include "support/fixtureserver.h"
#include "support/markupforms.h"
#include "support/waitfor.h"

#include <QNetworkAccessManager>
#include <QTimer>
#include <gtest/gtest.h>

using chapters::ChapterSearch;

TEST(ChapterSearchTest, QueryIsEscapedInGbk)
{
    QNetworkAccessManager nam;
    ChapterSearch search(nam);
    // A fixed engine address makes the whole result comparable; requestAddress appends the path
    // and the query to it.
    search.engineAddress = "http://e";
    // Every byte is escaped, ASCII included: "title: (" comes first, then the novel name, a space,
    // the chapter title and ")". Each Chinese character gives two GBK bytes, for example B5 DA for
    // 第.
    EXPECT_EQ(search.requestAddress("天下", "第三章"),
              "http://e/s?wd=%74%69%74%6C%65%3A%20%28%CC%EC%CF%C2%20%B5%DA%C8%FD%D5%C2%29");
    // This title has no chapter number. The novel name is then enclosed in an extra pair of
    // characters, A1 B6 and A1 B7, and 第 (B5 DA) is added after the title.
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
    // A filtered hit keeps its slot with an empty title, so that found[i] and urls[i] stay a pair.
    // Dropping it would shift every later title against its address.
    ASSERT_EQ(found.size(), 5);
    EXPECT_EQ(found[0], "第三章 & 风");
    EXPECT_EQ(found[1], "");
    EXPECT_EQ(found[2], "第三章下");
    EXPECT_EQ(found[3], "");
    EXPECT_EQ(urls[4], "http://s/4.htm");
    // A word that would rule out a result is accepted when the wanted title contains it too, here
    // 博客.
    EXPECT_EQ(ChapterSearch::getValidContentTitle("某某博客", "博客第一章"), "某某博客");
    EXPECT_FALSE(ChapterSearch::parseResults("<html>nothing</html>", "x", urls, found));
}

// An engine's answer is read as a browser reads it, in every form markup is written in and in GB, UTF-8 and UTF-16:
// a hit in a comment or a script is none, a ">" or an end tag in a quoted value ends nothing, and the hit's link is
// the address a browser follows.
TEST(ChapterSearchTest, AnswersInEveryMarkupFormGiveTheHitsABrowserShows)
{
    struct Row
    {
        // Names the row in the trace of a failed check.
        QString name;
        QString markup;
        QStringList urls; // of the hits it adds between the first and the last
        QStringList titles;
    };
    QList<Row> rows = {
        {"a hit in a comment", R"(<!-- <table><tr><td class=f><a href="http://ad/1"><font size="3">第三章 广告</a></table> -->)",
         {}, {}},
        {"a hit in a script", R"(<script>s='<td class=f><a href="http://ad/2"><font size="3">第三章</a></table>'</script>)",
         {}, {}},
        {"every quoting and letter case",
         R"(<TABLE><TR><TD CLASS="g f"><A TITLE='x>"</a>' HREF='http://s/5.htm?a=1&amp;b=2'><FONT SIZE=3>第三章 <b>五</b></A></TD></TR></TABLE>)",
         {"http://s/5.htm?a=1&b=2"}, {"第三章 五"}},
        {"an end of a table in a quoted value",
         R"(<table><tr><td class=f><a href="http://s/6.htm" title="</table>"><font size="3">第三章 六</a></td></tr></table>)",
         {"http://s/6.htm"}, {"第三章 六"}},
    };
    // The shared markup forms are expected to add no hits of their own; what counts is that the
    // hits around them are still found.
    for (const testsupport::markupforms::Form& f : testsupport::markupforms::forms())
        rows.append({QString::fromUtf8(f.name), f.markup, {}, {}});
    const auto hit = [](int i, const QString& title) {
        return QStringLiteral("<table><tr><td class=f><a href=\"http://s/%1.htm\" target=_blank><font size=\"3\">%2"
                              "</a></td></tr></table>")
            .arg(i)
            .arg(title);
    };
    // Each markup stands between two known hits. If it swallowed what follows it, hit 9 would be
    // missing; if something inside it were wrongly taken for a hit, there would be one too many.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        // The %1 of the charset stays open here and is filled for each encoding below. The two
        // hits have their own arguments filled in already, and a row's markup must contain no
        // place marker, or arg would replace that as well.
        const QString page = QStringLiteral("<html><head><meta charset=\"%1\"></head><body>") + hit(0, "第三章 始") +
                             row.markup + hit(9, "第三章 末") + QStringLiteral("</body></html>");
        // The declared charset and the real encoding agree in each answer; the UTF-16 one also
        // starts with a byte order mark.
        const QList<std::pair<QByteArray, QString>> answers = {
            {core::charset::toGbk(page.arg("gbk")), QStringLiteral("gbk")},
            {page.arg("utf-8").toUtf8(), QStringLiteral("utf-8")},
            {core::charset::toUtf16LeWithBom(page.arg("utf-16")), QStringLiteral("utf-16")},
        };
        for (const auto& [bytes, name] : answers) {
            SCOPED_TRACE(name.toStdString());
            QString charset;
            QStringList urls, titles;
            ASSERT_TRUE(ChapterSearch::parseResults(ChapterSearch::DecodeHtml(bytes, charset), "第三章", urls, titles));
            EXPECT_EQ(urls, QStringList{"http://s/0.htm"} + row.urls + QStringList{"http://s/9.htm"});
            EXPECT_EQ(titles, QStringList{"第三章 始"} + row.titles + QStringList{"第三章 末"});
        }
    }
}

TEST(ChapterSearchTest, AddressCheckAndDecoding)
{
    for (const char* good : {"http://h/1.htm", "https://h.example/a?b=1"})
        EXPECT_TRUE(ChapterSearch::CheckContentUrl(good)) << good;
    for (const char* bad : {"abc", "htp:/x", "ftp://h/1", "http://", "javascript:alert(1)"})
        EXPECT_FALSE(ChapterSearch::CheckContentUrl(bad)) << bad;

    QString charset;
    // Nothing in this page declares a charset. It is read as GBK and reported under the name
    // gb2312.
    const QByteArray gbk =
        core::charset::encode(QStringLiteral("<html>天下</html>"), "GBK", core::charset::Unencodable::Question);
    EXPECT_EQ(ChapterSearch::DecodeHtml(gbk, charset), "<html>天下</html>");
    EXPECT_EQ(charset, "gb2312");
    // The variable is passed by reference and used again, so it goes in empty as it did the first
    // time.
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
        // Counted before the start, so that an answer arriving during start itself is not missed.
        // The 30 seconds lie above both time-outs used below, so the search gives its own answer
        // first.
        const int before = answers;
        search.start(address);
        EXPECT_TRUE(testsupport::waitFor([&] { return answers > before; }, 30000)) << qPrintable(address);
    };
    run(server.url("/s?wd=1"));
    EXPECT_EQ(last.bytes, "<html>ok</html>");
    // The page names no charset; this one comes from the Content-Type header.
    EXPECT_EQ(last.charset, "utf-8");

    search.timeOutMs = 200;
    run(server.url("/never"));
    EXPECT_TRUE(last.timedOut);

    // Long enough that the stop after 50 ms comes first. The timer has to be set before run,
    // because run does not return until an answer is there.
    search.timeOutMs = 10000;
    QTimer::singleShot(50, &search, &ChapterSearch::stop);
    run(server.url("/never"));
    EXPECT_TRUE(last.stopped);
    EXPECT_FALSE(last.timedOut);

    run(server.url("/gone"));
    // A 404 counts as a failure and hands over no bytes.
    EXPECT_TRUE(last.failed);
    EXPECT_TRUE(last.bytes.isEmpty());
}
