#include "core/text/charset.h"
#include "core/programcontext.h"
#include "sites/novelsearch.h"
#include "sites/siteaddresses.h"
#include "support/byteforms.h"
#include "support/nottext.h"
#include "support/fixtureserver.h"
#include "support/tempdatadir.h"
#include "support/waitfor.h"

#include <QNetworkAccessManager>
#include <QTimer>
#include <gtest/gtest.h>

using namespace sites;
using testsupport::FixtureResponse;
using testsupport::FixtureServer;

namespace {

class NovelSearchTest : public ::testing::Test
{
protected:
    testsupport::TempDataDir home;
    core::ProgramContext ctx{home.path()};
    core::RecordingMessageSink sink;
    QNetworkAccessManager nam;
    FixtureServer server;
    NovelSearch search{ctx, nam};
    int chooserShown = 0;
    int siteListShown = 0;

    void SetUp() override
    {
        ctx.setMessageSink(&sink);
        ctx.settings.NovelConnTimeOut = "5";
        home.write("book.ini", ("[Main]\r\nSearchEngineUrl=" + server.root() + "/engine\r\n").toUtf8());
        search.showChooser = [this] { ++chooserShown; };
        search.showSiteList = [this] { ++siteListShown; };
        sink.answer = false;
    }
    core::SiteRecord& addSite(const QString& name, const QString& path, const QString& nameCode = "utf-8")
    {
        core::SiteRecord s;
        s.name = name;
        s.url = server.root();
        s.bIsSelect = true;
        s.NameCode = nameCode;
        s.SearchStr = server.url(path) + "?k=[[Name]]";
        s.GetTitleLeftStr = "<a href=\"/book/";
        ctx.arrays.Sites.append(s);
        return ctx.arrays.Sites.last();
    }
    // Starts a search as the dialog does and waits until it has ended (chooser shown or not).
    void run(int kind, const QString& name, const QString& author)
    {
        search.StartNovelSearch(kind, name, author);
        ASSERT_TRUE(testsupport::waitFor([&] { return !search.isRunning(); }, 30000));
    }
    QList<QByteArray> targets() const
    {
        QList<QByteArray> t;
        for (const auto& r : server.requests())
            t << r.target;
        return t;
    }
};

const QByteArray kResults = "<a href=\"/book/1.html\">我的小说</a><a href=\"/book/2.html\">我的世界</a>";

} // namespace

TEST_F(NovelSearchTest, EmptyNamesAreRefusedWithoutARequest)
{
    addSite("甲", "/s");
    for (const QString& name : {QString("  "), QString("\"\""), QString("“”")}) {
        run(0, name, "");
        EXPECT_EQ(sink.messages.takeLast(), "名称不能为空");
    }
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(chooserShown, 0);
}

TEST_F(NovelSearchTest, SiteRequestsEscapeTheNameAndSendAReferer)
{
    ctx.settings.bIsSearchSelSite = "1";
    addSite("甲", "/u", "utf-8");
    addSite("乙", "/g", "UTF-8"); // not exactly "utf-8": inserted as the site's default charset sends it
    server.addBytes("/u", kResults, "text/html; charset=utf-8");
    server.addBytes("/g", "", "text/html");
    run(0, " 我的 ", "");
    ASSERT_EQ(server.requests().size(), 2);
    QMap<QByteArray, QByteArray> byPath;
    for (const auto& r : server.requests())
        byPath.insert(r.target.left(2), r.target);
    EXPECT_EQ(byPath.value("/u"), "/u?k=%E6%88%91%E7%9A%84");
    EXPECT_EQ(byPath.value("/g"), "/g?k=%CE%D2%B5%C4");
    for (const auto& r : server.requests())
        EXPECT_EQ(r.headers.value("referer"), server.root().toUtf8() + r.target);
    EXPECT_EQ(chooserShown, 1);
    EXPECT_FALSE(ctx.bIsSearchResultEmpty);
    EXPECT_EQ(ctx.SearchResultKind, 1);
    EXPECT_EQ(ctx.SearchNovelNames, QStringList({"我的小说-甲", "我的世界-甲"}));
    // The result's link, where a browser would go.
    EXPECT_EQ(ctx.SearchListUrls.first(), server.root() + "/book/1.html");
    EXPECT_FALSE(search.bIsSearching);
}

// A site whose home address holds a path: its results are the addresses their links lead to, which answer.
TEST_F(NovelSearchTest, ResultsOfASiteWhoseHomeHoldsAPathAreTheirLinksAddresses)
{
    core::SiteRecord& site = addSite("好站", "/good/search.php");
    site.url = server.url("/good/index.html");
    site.GetTitleLeftStr = "<a href=";
    server.addBytes("/good/search.php",
                    "<a href=\"/good/book/102/\">我的小说</a><a href=\"book/103/\">我的世界</a>",
                    "text/html; charset=utf-8");
    server.addBytes("/good/book/102/", "<html>目录</html>", "text/html; charset=utf-8");
    run(0, "我的", "");
    ASSERT_EQ(ctx.SearchListUrls.size(), 2);
    EXPECT_EQ(ctx.SearchListUrls, QStringList({server.url("/good/book/102/"), server.url("/good/book/103/")}));
}

TEST_F(NovelSearchTest, EngineStepQueryAndHits)
{
    // A hit the page has commented out is none, and a ">" in a quoted value does not end a tag.
    const QByteArray hits = core::charset::toGbk(
        "<!-- <td class=f><a href=\"http://ad.example/\"><font size=\"3\">斗破广告</a></td></table> -->"
        "<td class=f><a title='a>b' href=\"http://x.example/b/1/\"><font size=\"3\">斗破苍穹-<b>小说</b>网</a></td></table>"
        "<td class=f><a href=\"http://y.example/\"><font size=\"3\">斗破 安装目录 - 下载</a></td></table>"
        "<td class=f><a href=\"http://bookshop.example/2\"><font size=\"3\">斗破苍穹_书</a></td></table>");
    server.addBytes("/engine/s", hits, "text/html; charset=gbk");
    run(0, "斗破", "");
    ASSERT_EQ(server.requests().size(), 1);
    // Every character is escaped in GBK; the HTTP client sends the unreserved "-" and "_" as themselves.
    EXPECT_EQ(server.requests().first().target.toStdString(),
              "/engine/s?wd=%22%B6%B7%C6%C6%20%22%20%C4%BF%C2%BC%20%28-%20%7C%20_%20%7C%20%D0%A1%CB%B5%29");
    EXPECT_EQ(ctx.SearchNovelNames, QStringList({"斗破苍穹-小说网", "", ""}));
    EXPECT_EQ(ctx.SearchListUrls.first(), "http://x.example/b/1/");
    EXPECT_EQ(chooserShown, 1);
}

TEST_F(NovelSearchTest, JunkFilter)
{
    struct Case
    {
        const char* title;
        const char* typed;
        const char* expected;
    } cases[] = {
        {"斗破苍穹_最新章节", "斗破", "斗破苍穹_最新章节"},
        {"斗破苍穹 安装目录 - 下载", "斗破", ""},
        {"斗破苍穹目录", "斗破", ""},
        {"公司 斗破-小说", "公司", "公司 斗破-小说"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NovelSearch::getValidBookTitle(QString::fromUtf8(c.title), QString::fromUtf8(c.typed)),
                  QString::fromUtf8(c.expected));
}

TEST_F(NovelSearchTest, EndOnceDoesNotWaitForSlowSitesAndSelectedOnlySkipsTheEngine)
{
    ctx.settings.bIsEndSearchOnce = "1";
    ctx.settings.bIsSearchSelSite = "1";
    addSite("快", "/fast");
    addSite("慢", "/slow");
    server.addBytes("/fast", kResults, "text/html; charset=utf-8");
    FixtureResponse slow;
    slow.body = kResults;
    slow.contentType = "text/html; charset=utf-8";
    slow.delayMs = 60000;
    server.add("/slow", slow);
    run(0, "我的", "");
    EXPECT_EQ(server.answered("/slow"), 0) << "the search ended before the slow site answered";
    EXPECT_EQ(ctx.SearchNovelNames, QStringList({"我的小说-快", "我的世界-快"}));
    EXPECT_EQ(server.hits("/engine/s"), 0);
}

TEST_F(NovelSearchTest, NothingFoundMessages)
{
    // Title search: the question offers the site list; author search: a warning; engine down: its own warning.
    server.addBytes("/engine/s", "<html>none</html>");
    sink.answer = true;
    run(0, "无此书", "");
    EXPECT_EQ(sink.questions.size(), 1);
    EXPECT_EQ(siteListShown, 1);
    EXPECT_TRUE(ctx.bIsSearchResultEmpty);

    ctx.settings.bIsSearchSelSite = "1";
    addSite("甲", "/none").SearchAuthorStr = server.url("/none") + "?a=[[Name]]";
    server.addBytes("/none", "<html>none</html>");
    run(1, "无名氏", "");
    ASSERT_FALSE(sink.messages.isEmpty());
    EXPECT_EQ(sink.messages.last(), "搜索不到该作者的小说");

    ctx.settings.bIsSearchSelSite = "0";
    server.addStatus("/engine/s", 500);
    run(0, "斗破", "");
    EXPECT_EQ(sink.messages.last(), "搜索小说\"斗破\"失败，请查看网络连接");
    EXPECT_EQ(chooserShown, 0);
}

TEST_F(NovelSearchTest, StopDuringTheSitePhase)
{
    addSite("快", "/fast");
    addSite("静", "/never");
    server.addBytes("/fast", kResults, "text/html; charset=utf-8");
    FixtureResponse never;
    never.neverAnswer = true;
    server.add("/never", never);
    server.add("/engine/s", never);
    // Stop once the fast site has answered: with the engine step enabled the search ends silently.
    QTimer stopper;
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        if (search.results.SearchCount > 0)
            search.requestStop(true);
    });
    stopper.start(10);
    run(0, "我的", "");
    EXPECT_EQ(chooserShown, 0);
    EXPECT_TRUE(sink.messages.isEmpty());
    EXPECT_TRUE(sink.questions.isEmpty());

    // With the engine step disabled the chooser shows what was found.
    ctx.settings.bIsSearchSelSite = "1";
    run(0, "我的", "");
    EXPECT_EQ(chooserShown, 1);
    EXPECT_EQ(ctx.SearchNovelNames.size(), 2);
}

TEST_F(NovelSearchTest, AFailedEngineFetchKeepsTheSitesResults)
{
    addSite("甲", "/s");
    server.addBytes("/s", kResults, "text/html; charset=utf-8");
    server.addStatus("/engine/s", 500);
    run(0, "我的", "");
    ASSERT_EQ(sink.messages.size(), 1);
    EXPECT_EQ(sink.messages[0], "搜索引擎127.0.0.1的搜索失败，请查看网络连接；下面列出各小说网站的搜索结果");
    EXPECT_EQ(chooserShown, 1);
    EXPECT_EQ(ctx.SearchNovelNames, QStringList({"我的小说-甲", "我的世界-甲"}));
    EXPECT_FALSE(ctx.bIsSearchResultEmpty);
}

TEST_F(NovelSearchTest, PlaceholderSitesAreNotAskedAndAloneMeanNoSiteChosen)
{
    EXPECT_TRUE(SiteAddresses::isPlaceholder("https://search-engine.example"));
    EXPECT_TRUE(SiteAddresses::isPlaceholder("http://www.example-novels01.test/search.asp?k=1"));
    EXPECT_FALSE(SiteAddresses::isPlaceholder(server.url("/s")));
    EXPECT_FALSE(SiteAddresses::isPlaceholder("https://www.exampletest.com/"));

    // A real site beside a ticked placeholder: only the real one is asked; the engine is left out when it is a
    // placeholder.
    home.write("book.ini", "[Main]\r\n");
    core::SiteRecord& placeholder = addSite("示例", "/p");
    placeholder.SearchStr = "http://www.example-novels01.test/s?k=[[Name]]";
    addSite("甲", "/s");
    server.addBytes("/s", kResults, "text/html; charset=utf-8");
    run(0, "我的", "");
    EXPECT_EQ(targets().size(), 1);
    EXPECT_EQ(chooserShown, 1);
    EXPECT_TRUE(sink.messages.isEmpty()) << qPrintable(sink.messages.join("|"));

    // The placeholder alone: no request, and the question says no site is chosen.
    ctx.arrays.Sites.removeLast();
    run(0, "我的", "");
    EXPECT_EQ(targets().size(), 1);
    ASSERT_EQ(sink.questions.size(), 1);
    EXPECT_TRUE(sink.questions[0].startsWith("没有选择可以搜索的小说网站"));
    EXPECT_TRUE(sink.messages.isEmpty());
    EXPECT_EQ(chooserShown, 1);
}

// A site's answer in every byte form is read by the one charset decision: each result's name shows as the page wrote
// it, a broken character as one U+FFFD; a result the cut answer never finished is not listed, the others are.
TEST_F(NovelSearchTest, EveryByteFormOfAnAnswerShowsItsNames)
{
    namespace bf = testsupport::byteforms;
    ctx.settings.bIsSearchSelSite = "1"; // the sites alone
    addSite("甲", "/bf");
    for (const bf::Row& row : bf::rows()) {
        SCOPED_TRACE(row.name);
        server.addBytes("/bf",
                        bf::bytesOf(row,
                                    [](const QString& d) {
                                        return bf::htmlHead(d) + "<a href=\"/book/1.html\">天下第一</a>"
                                                                 "<a href=\"/book/2.html\">";
                                    },
                                    "</a></body></html>"),
                        bf::contentType(row));
        chooserShown = 0;
        run(0, "天下", "");
        EXPECT_EQ(chooserShown, 1);
        QStringList names = ctx.SearchNovelNames;
        names.removeAll(QString());
        EXPECT_EQ(names, row.broken == bf::Break::Cut
                             ? QStringList{"天下第一-甲"}
                             : QStringList({"天下第一-甲", bf::expectedSample(row) + "-甲"}));
    }
}

// A site answering what is no text is named with "网页内容不是文本", never read for names; one answering UTF-16
// without a mark shows its names.
TEST_F(NovelSearchTest, AnAnswerThatIsNoTextNamesItsSite)
{
    namespace nt = testsupport::nottext;
    ctx.settings.bIsSearchSelSite = "1"; // the sites alone
    addSite("甲", "/nt");
    const QString page = "<a href=\"/book/1.html\">天下第一</a></body></html>";
    for (const nt::Answer& row : nt::answers("<html><head></head><body>" + page,
                                             "<html><head><meta charset=utf-16></head><body>" + page)) {
        SCOPED_TRACE(row.name);
        server.addBytes("/nt", row.bytes, row.contentType);
        chooserShown = 0;
        sink.messages.clear();
        sink.questions.clear();
        run(0, "天下", "");
        if (row.kind == nt::Kind::Text) {
            EXPECT_EQ(chooserShown, 1);
            EXPECT_EQ(ctx.SearchNovelNames.value(0), "天下第一-甲");
            EXPECT_TRUE(sink.messages.isEmpty()) << qPrintable(sink.messages.join('|'));
            continue;
        }
        EXPECT_EQ(chooserShown, 0);
        EXPECT_TRUE(sink.questions.isEmpty());
        EXPECT_EQ(sink.messages, QStringList{"搜索小说\"天下\"失败，1个网站搜索失败：\n甲：" + nt::kReason});
    }
}

// Sites that fail are named with their reasons: beside the results of the others, before the chooser; with
// nothing found, in the question that offers more sites; with every site failing, as the search's failure.
TEST_F(NovelSearchTest, SitesThatFailAreNamedWithTheirReasons)
{
    ctx.settings.bIsSearchSelSite = "1";
    addSite("甲", "/ok");
    addSite("乙", "/locked");
    addSite("丙", "/gone");
    server.addBytes("/ok", kResults, "text/html; charset=utf-8");
    server.addStatus("/locked", 401);
    server.addStatus("/gone", 404);
    run(0, "我的", "");
    EXPECT_EQ(chooserShown, 1);
    ASSERT_EQ(sink.messages.size(), 1);
    EXPECT_EQ(sink.messages[0], "2个网站搜索失败：\n乙：网页需要登录才能访问（HTTP 401）\n丙：网页不存在（HTTP 404）");

    sink.messages.clear();
    server.addBytes("/ok", "<html>none</html>", "text/html; charset=utf-8");
    run(0, "我的", "");
    ASSERT_EQ(sink.questions.size(), 1);
    EXPECT_TRUE(sink.questions[0].startsWith("2个网站搜索失败：\n乙："));
    EXPECT_TRUE(sink.questions[0].endsWith("是否进行设置？"));

    sink.questions.clear();
    server.addStatus("/ok", 401);
    run(0, "我的", "");
    EXPECT_TRUE(sink.questions.isEmpty());
    ASSERT_EQ(sink.messages.size(), 1);
    EXPECT_TRUE(sink.messages[0].startsWith("搜索小说\"我的\"失败，3个网站搜索失败：\n甲：网页需要登录才能访问（HTTP 401）"))
        << qPrintable(sink.messages[0]);
    EXPECT_TRUE(ctx.bIsSearchResultEmpty);
}
