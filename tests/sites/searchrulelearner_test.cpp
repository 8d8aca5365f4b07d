#include "core/programcontext.h"
#include "sites/learnersites.h"
#include "sites/novelsearch.h"
#include "sites/searchresultparser.h"
#include "sites/searchrulelearner.h"
#include "support/byteforms.h"
#include "support/fixtureserver.h"
#include "support/markupforms.h"
#include "support/tempdatadir.h"
#include "support/waitfor.h"

#include <QNetworkAccessManager>
#include <QTimer>
#include <gtest/gtest.h>

#include <optional>

using namespace sites;
using testsupport::FixtureServer;

namespace {

class LearnerTest : public ::testing::Test
{
protected:
    testsupport::TempDataDir home;
    core::ProgramContext ctx{home.path()};
    core::RecordingMessageSink sink;
    QNetworkAccessManager nam;
    FixtureServer server;
    SearchRuleLearner learner{ctx, nam};
    core::SiteRecord start;

    void SetUp() override
    {
        ctx.setMessageSink(&sink);
        ctx.settings.NovelConnTimeOut = "5";
        start.NameCode = "utf-8";
        start.ContentStart = "模板";
        start.ContentEnd = "</table>"; // as the template site has it
    }
    void page(const QString& path, const QString& html)
    {
        server.addBytes(path, html.toUtf8(), "text/html; charset=utf-8");
    }
    SearchRuleLearner::Outcome learnOutcome()
    {
        std::optional<SearchRuleLearner::Outcome> outcome;
        const auto c = QObject::connect(&learner, &SearchRuleLearner::finished,
                                        [&](SearchRuleLearner::Outcome o) { outcome = o; });
        learner.LearnSearchRule(start, " 新站 ", server.root());
        EXPECT_FALSE(outcome.has_value()) << "answered from inside LearnSearchRule";
        EXPECT_TRUE(testsupport::waitFor([&] { return outcome.has_value(); }, 30000));
        QObject::disconnect(c);
        EXPECT_FALSE(learner.isLearning());
        return outcome.value_or(SearchRuleLearner::Outcome::Stopped);
    }
    bool learn() { return learnOutcome() == SearchRuleLearner::Outcome::Learnt; }
};

const QString kForm = "<form action=\"/s.php\" method=\"get\"><input type=\"text\" name=\"kw\" size=\"20\">"
                      "<select name=\"t\"><option value=\"1\" selected>书名</option><option value=\"2\">作者</option>"
                      "</select><input type=\"image\" src=\"search.gif\"></form>";

} // namespace

TEST(LearnerAddress, LeftPartBeforeTheVariablePart)
{
    const char* cases[][2] = {
        {"http://a.com/info/123.html", "http://a.com/info/"},
        {"book.php?id=5", "book.php"},
        {"\"/info/12.html\"", "\"/info/"},
        {"http://www9.a.com/x", "http://www9.a.com/x"},
        {"https://b2.example/book/7/", "https://b2.example/book/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SearchRuleLearner::GetHtmlUrlLeftStr(c[0]), QString::fromUtf8(c[1])) << c[0];
}

TEST_F(LearnerTest, LearnsTheSearchFormTheResultTableAndTheContentsLink)
{
    page("/", "<html><body><form action=\"/login.php\"><input name=\"u\"></form>" + kForm + "</body></html>");
    page("/s.php", "<html><head><title>x</title></head><body>搜索结果<table><tr><td>书名</td><td>原名</td><td>作者</td>"
                   "<td>最新章节</td></tr><tr><td><a href=\"/info/123.html\">我的小说</a></td><td>旧</td><td>某人</td>"
                   "<td><a href=\"" +
                       server.root() + "/read/123/1.html\">第一章</a></td></tr></table></body></html>");
    page("/read/123/1.html", "<html><body>正文<a href=\"index.html\">返回目录</a></body></html>");
    QString shown;
    learner.showSearchStr = [&](const QString& s) { shown = s; };
    ASSERT_TRUE(learn()) << qPrintable(sink.messages.join("|"));
    const core::SiteRecord& r = learner.record;
    EXPECT_EQ(r.name, "新站");
    EXPECT_EQ(r.SearchStr, server.root() + "/s.php?kw=[[Name]]&t=1");
    EXPECT_EQ(shown, r.SearchStr);
    EXPECT_EQ(server.requests().at(1).target, "/s.php?kw=%E6%88%91%E7%9A%84&t=1");
    EXPECT_EQ(r.ContentStart, "<td>作者</td>");
    EXPECT_EQ(r.GetTitleLeftStr, "href=\"/info/");
    EXPECT_EQ(r.GetTitleRightStr, "</a>");
    EXPECT_EQ(r.GetNewLeftStr, "href=\"" + server.root() + "/read/");
    EXPECT_EQ(r.GetNewRightStr, "</a>");
    // The contents link of the result's page is relative: page kind 5 with that file name.
    EXPECT_EQ(r.iType, 5);
    EXPECT_EQ(r.ReplaceStr, "index.html");
    EXPECT_EQ(r.GetUrlLeftStr, r.GetNewLeftStr);
    EXPECT_TRUE(sink.messages.isEmpty());
}

TEST_F(LearnerTest, FormVariants)
{
    struct Case
    {
        QString form;
        QString expected;
    } cases[] = {
        {"<form action=\"/s.php\"><input type=\"hidden\" name=\"h\" value=\"1\"><input type=\"text\" name=\"kw\">"
         "搜</form>",
         server.root() + "/s.php?kw=[[Name]]"},
        // The word goes into the text box, however many hidden fields come first.
        {"<form action=\"/s.php\"><input type=\"hidden\" name=\"h1\"><input type=\"hidden\" name=\"h2\">"
         "<input name=\"kw\">搜</form>",
         server.root() + "/s.php?kw=[[Name]]"},
        // A button showing search.png (or any picture) and no "搜": the form with the text box, not the log-in.
        {"<form action=\"/login.php\"><input name=\"user\"><input type=\"password\" name=\"pw\"></form>"
         "<form id=\"post\" action=\"/modules/article/search.php\"><select name=searchtype><option value=\"name\">"
         "</option></select><input id=\"k\" name=\"searchkey\" type=\"text\"><input type=\"submit\" "
         "style=\"background-image:url('/static/search.png')\" value=\"\"></form>",
         server.root() + "/modules/article/search.php?searchkey=[[Name]]"},
        {"<form action=\"HTTP://" + server.hostPort() + "/x.php\" ><input name=\"kw\" >搜</form>",
         "HTTP://" + server.hostPort() + "/x.php?kw=[[Name]]"},
        // Forms as the parser reads the page: none in a comment or a script, and a box's type is its own attribute,
        // not words in another's value.
        {"<!-- <form action=\"/old.php\"><input name=\"q\">搜</form> --><script>document.write('<form action=/ad.php>"
         "<input name=a>搜</form>')</script><form action=\"/s.php\"><input data-hint=' type=password' name=kw>"
         "</form>",
         server.root() + "/s.php?kw=[[Name]]"},
        // A list box ends at its own end tag, not at one written in an option's value.
        {"<form action=\"/s.php\"><input name=kw><select name=t><option value=\"2\" title=\"</SELECT>\">作者</option>"
         "<option value=\"1\" selected>书名</option></select>搜</form>",
         server.root() + "/s.php?kw=[[Name]]&t=1"},
    };
    for (const Case& c : cases) {
        page("/", "<html><body>" + c.form + "</body></html>");
        learn();
        EXPECT_EQ(learner.record.SearchStr, c.expected);
    }
}

TEST_F(LearnerTest, FallbackWhenTheListWordIsOnlyInTheTitle)
{
    page("/", "<html><body>" + kForm + "</body></html>");
    page("/s.php", "<html><head><title>书籍列表</title></head><body>搜索 检索关键字：我的<table><tr><td>"
                   "<a href=\"/Book/12.shtml\">我的</a></div></td></tr></table></body></html>");
    ASSERT_TRUE(learn());
    const core::SiteRecord& r = learner.record;
    EXPECT_EQ(r.ContentStart, "检索关键字");
    EXPECT_EQ(r.ContentEnd, "</table>");
    EXPECT_EQ(r.GetUrlLeftStr, "href=\"/Book/");
    EXPECT_EQ(r.GetTitleLeftStr, "href=\"/Book");
    EXPECT_EQ(r.iType, 5);
    EXPECT_EQ(r.ReplaceStr, "index.shtml");
}

TEST_F(LearnerTest, FailuresWarnAndReturnFalse)
{
    EXPECT_FALSE(learn()); // no home page (404)
    EXPECT_EQ(sink.messages.last(), "请查看网络连接或该网站连接不上\n原因：网页不存在（HTTP 404）");

    page("/", "<html><body>no form here</body></html>");
    EXPECT_FALSE(learn());
    EXPECT_EQ(sink.messages.last(), "目前尚未能支持对该网站的搜索");

    page("/", "<html><body><form><input name=\"kw\">搜</form></body></html>");
    EXPECT_FALSE(learn()); // no action
    EXPECT_EQ(sink.messages.last(), "目前尚未能支持对该网站的搜索");

    page("/", "<html><body>" + kForm + "</body></html>");
    EXPECT_FALSE(learn()); // the test search is not found
    EXPECT_EQ(sink.messages.last(), "目前尚未能支持对该网站的搜索或网络连接失败\n原因：网页不存在（HTTP 404）");
    EXPECT_EQ(learner.record.SearchStr, server.root() + "/s.php?kw=[[Name]]&t=1");

    page("/s.php", "<html><body>没有</body></html>");
    EXPECT_FALSE(learn());
    EXPECT_EQ(sink.messages.last(), "目前尚未能支持对该网站的搜索");

    // A stop (the dialog closing) ends the fetch in progress at once, without a message.
    const qsizetype before = sink.messages.size();
    testsupport::FixtureResponse never;
    never.neverAnswer = true;
    server.add("/", never);
    QTimer::singleShot(100, &learner, [&] { learner.requestStop(); });
    EXPECT_EQ(learnOutcome(), SearchRuleLearner::Outcome::Stopped);
    EXPECT_EQ(sink.messages.size(), before);
}

TEST_F(LearnerTest, LearnsTheLayoutsOfTodaysResultPagesSoTheSearchFindsEveryResult)
{
    const testsupport::TablePerResultSite tables;
    const testsupport::SpanListSite spans;
    // The name's and the newest chapter's addresses begin alike: each column is read from its own cells.
    const testsupport::ColumnTableSite columns(true), plainColumns(false);
    struct Case
    {
        const testsupport::LearnerSite& site;
        QByteArray testTarget; // the word as the site's pages are written
    } cases[] = {
        {tables, "/modules/article/search.php?searchkey=%CE%D2%B5%C4"},
        {spans, "/search?searchkey=%E6%88%91%E7%9A%84"},
        {columns, "/modules/article/search.php?searchkey=%CE%D2%B5%C4"},
        {plainColumns, "/modules/article/search.php?searchkey=%CE%D2%B5%C4"},
    };
    for (const Case& c : cases) {
        FixtureServer site;
        c.site.serve(site);
        learner.LearnSearchRule(start, "新站", site.root());
        std::optional<SearchRuleLearner::Outcome> outcome;
        const auto connection = QObject::connect(&learner, &SearchRuleLearner::finished,
                                                 [&](SearchRuleLearner::Outcome o) { outcome = o; });
        ASSERT_TRUE(testsupport::waitFor([&] { return outcome.has_value(); }, 30000));
        QObject::disconnect(connection);
        ASSERT_EQ(*outcome, SearchRuleLearner::Outcome::Learnt) << qPrintable(sink.messages.join("|"));
        EXPECT_EQ(learner.record.SearchStr, c.site.searchAddress(site));
        ASSERT_GE(site.requests().size(), 2);
        EXPECT_EQ(site.requests().at(1).target, c.testTarget);

        // The novel search with the learnt site finds every result, each at its own address.
        ctx.arrays.Sites = {learner.record};
        ctx.arrays.Sites[0].bIsSelect = true;
        ctx.settings.bIsSearchSelSite = "1";
        NovelSearch search(ctx, nam);
        search.StartNovelSearch(0, "我的", "");
        ASSERT_TRUE(testsupport::waitFor([&] { return !search.isRunning(); }, 30000));
        QStringList expectedNames, expectedAddresses;
        for (int i = 0; i < c.site.names.size(); ++i) {
            expectedNames << c.site.names.at(i) + "-新站";
            expectedAddresses << site.root() + c.site.addresses.at(i);
        }
        EXPECT_EQ(ctx.SearchNovelNames, expectedNames) << qPrintable(learner.record.GetTitleLeftStr);
        EXPECT_EQ(ctx.SearchListUrls, expectedAddresses);
        EXPECT_EQ(ctx.SearchNewestChapters, c.site.newest)
            << qPrintable(ctx.SearchNewestChapters.join("|") + " by " + learner.record.GetNewLeftStr);
    }
    EXPECT_TRUE(sink.messages.isEmpty()) << qPrintable(sink.messages.join("|"));
}

// The links of a result page are read as the parser reads them, whatever forms of markup stand between the results:
// a quoted ">" in the element around each result's link neither ends that element nor hides the result.
TEST(LearnerLayout, ResultsInEveryMarkupFormAreLearntFromTheTagsTheParserReads)
{
    const QString wrapper = "<div class=\"r\" data-x=\"a>b\">";
    for (const testsupport::markupforms::Form& f : testsupport::markupforms::forms()) {
        SCOPED_TRACE(f.name);
        const QString page = "<html><head><title>搜索结果</title></head><body>搜索结果" + wrapper +
                             "<a href=\"/info/1.html\" title='我的>甲'>我的甲</a></div>" + f.markup + wrapper +
                             "<a href=\"/info/2.html\">我的乙</a></div>" + wrapper +
                             "<a href='/info/3.html'>我的丙</a></div></body></html>";
        core::SiteRecord site;
        ASSERT_TRUE(SearchRuleLearner::learnRepeatedLayout(page, "我的", site));
        EXPECT_EQ(site.GetTitleLeftStr, wrapper);
        EXPECT_EQ(SearchRuleLearner::readableResults(page, "http://h/s.php", site), 3);
    }
}

TEST_F(LearnerTest, ResultMarkersItCannotLearnAreSaidNotStoredAsSuccess)
{
    // "搜索结果" in the page, no header word, and no element repeated around result links.
    page("/", "<html><body>" + kForm + "</body></html>");
    page("/s.php", "<html><body><p>搜索结果</p> 共 2 本：<a href=\"/info/1.html\">我的甲</a>、"
                   "<a href=\"/info/2.html\">我的乙</a></body></html>");
    EXPECT_EQ(learnOutcome(), SearchRuleLearner::Outcome::NoMarkers);
    ASSERT_FALSE(sink.messages.isEmpty());
    EXPECT_TRUE(sink.messages.last().contains("未能识别搜索结果的标志")) << qPrintable(sink.messages.last());
    // What is known stays in the record for the user to complete.
    EXPECT_EQ(learner.record.SearchStr, server.root() + "/s.php?kw=[[Name]]&t=1");
    EXPECT_EQ(SearchRuleLearner::readableResults(QString(), QString(), learner.record), 0);
}

// The result page in every byte form is read by the one charset decision: the learner finds its words and learns the
// same rule, a broken character or a cut answer in the page notwithstanding. (A Big5 page cannot hold the simplified
// words the learner looks for, 搜索结果 among them.)
TEST_F(LearnerTest, EveryByteFormOfTheResultPageTeachesTheSameRule)
{
    namespace bf = testsupport::byteforms;
    page("/", "<html><body>" + kForm + "</body></html>");
    page("/read/123/1.html", "<html><body>正文<a href=\"index.html\">返回目录</a></body></html>");
    const QString results = "搜索结果<table><tr><td>书名</td><td>作者</td><td>最新章节</td></tr><tr><td><a "
                            "href=\"/info/123.html\">我的小说</a></td><td>某人</td><td><a href=\"" +
                            server.root() + "/read/123/1.html\">第一章</a></td></tr></table><p>";
    for (const bf::Row& row : bf::rows()) {
        if (row.encoding == bf::Encoding::Big5)
            continue;
        SCOPED_TRACE(row.name);
        server.addBytes("/s.php",
                        bf::bytesOf(row, [&](const QString& d) { return bf::htmlHead(d) + results; },
                                    "</p></body></html>"),
                        bf::contentType(row));
        sink.messages.clear();
        learner.record = core::SiteRecord();
        ASSERT_TRUE(learn()) << qPrintable(sink.messages.join("|"));
        EXPECT_TRUE(sink.messages.isEmpty());
        EXPECT_EQ(learner.record.ContentStart, "<td>作者</td>");
        EXPECT_EQ(learner.record.GetTitleLeftStr, "href=\"/info/");
        EXPECT_EQ(learner.record.GetNewLeftStr, "href=\"" + server.root() + "/read/");
    }
}

// The result table's cells are the ones the parser reads: an end tag written in a cell's value ends no cell.
TEST_F(LearnerTest, TheResultTableIsReadByItsCells)
{
    page("/", "<html><body>" + kForm + "</body></html>");
    page("/read/123/1.html", "<html><body>正文<a href=\"index.html\">返回目录</a></body></html>");
    page("/s.php", "<html><body>搜索结果<table><tr><td title=\"</td>\">书名</td><td>作者</td><td>最新章节</td></tr>"
                   "<tr><td><a href=\"/info/123.html\">我的小说</a></td><td>某人</td><td><a href=\"" +
                       server.root() + "/read/123/1.html\">第一章</a></td></tr></table></body></html>");
    ASSERT_TRUE(learn()) << qPrintable(sink.messages.join("|"));
    EXPECT_EQ(learner.record.GetTitleLeftStr, "href=\"/info/");
    EXPECT_EQ(learner.record.GetNewLeftStr, "href=\"" + server.root() + "/read/");
}

// The newest chapter's link of a result is resolved as a browser resolves it (a site typed with its final "/" and a
// rooted link make one "/", never "//"); when that page does not come, the site is learnt with the results' own
// links as contents addresses (never the template's rewrite of them, which would make addresses that do not exist),
// and the user is told which page did not come and why.
TEST_F(LearnerTest, TheNewestChapterLinkIsResolvedAndItsFailureSaid)
{
    start.iType = 1;
    start.FindStr = "/book/";
    start.ReplaceStr = "/list/";
    page("/", "<html><body>" + kForm + "</body></html>");
    page("/s.php", "<html><body>书籍列表<table><tr><td>书名</td><td>最新章节</td></tr><tr><td>"
                   "<a href=\"/book/1/\">我的小说</a></td><td><a href=\"/book/1/5001.html\">第一章</a></td></tr>"
                   "</table></body></html>");
    std::optional<SearchRuleLearner::Outcome> outcome;
    QObject::connect(&learner, &SearchRuleLearner::finished, [&](SearchRuleLearner::Outcome o) { outcome = o; });
    learner.LearnSearchRule(start, "新站", server.root() + "/");
    ASSERT_TRUE(testsupport::waitFor([&] { return outcome.has_value(); }, 30000));
    EXPECT_EQ(*outcome, SearchRuleLearner::Outcome::Learnt);
    QList<QByteArray> asked;
    for (const auto& r : server.requests())
        asked << r.target;
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_EQ(asked.last(), "/book/1/5001.html");
    EXPECT_EQ(learner.record.SearchStr, server.root() + "/s.php?kw=[[Name]]&t=1");
    EXPECT_EQ(learner.record.iType, 0);
    EXPECT_TRUE(learner.record.FindStr.isEmpty());
    const QString contents = server.url("/book/1/");
    EXPECT_EQ(SearchResultParser::ContentsAddress(learner.record, contents, "/book/1/"), contents);
    ASSERT_EQ(sink.messages.size(), 1);
    EXPECT_EQ(sink.messages[0], "搜索结果的最新章节页面（" + server.url("/book/1/5001.html") +
                                    "）没有取到：网页不存在（HTTP 404）。目录页地址按搜索结果中的链接取用");
}
