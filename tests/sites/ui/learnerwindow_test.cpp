/*
 * Tests the dialog that learns how to search a new site from the site's own pages, and the site
 * list that opens it. Learning starts with cmdOK_Click(), fetches the home page, finds the search
 * form there, runs a test search and reads the addresses out of the result page. It goes on after
 * the click returns, so the tests wait until learning() is false before they look at the result,
 * the messages or the site table. The fixture serves a small learnable site from a local server,
 * and the built-in sites fill the shared table, which a failed or abandoned learning must leave at
 * its old size.
 */
#include "core/programcontext.h"
#include "core/data/sitetable.h"
#include "sites/searchresultparser.h"
#include "sites/ui/frmaddsite.h"
#include "sites/ui/frmsite.h"
#include "support/fixtureserver.h"
#include "support/nottext.h"
#include "support/tempdatadir.h"
#include "support/waitfor.h"

#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace sites;
using testsupport::FixtureResponse;

namespace {

class LearnerWindowTest : public ::testing::Test
{
protected:
    testsupport::TempDataDir home;
    core::ProgramContext ctx{home.path()};
    core::RecordingMessageSink sink;
    QNetworkAccessManager nam;
    testsupport::FixtureServer server;

    void SetUp() override
    {
        ctx.setMessageSink(&sink);
        ctx.settings.NovelConnTimeOut = "5";
        // Fills the table with the built-in sites; the tests need them both as rows to compare
        // against and as the template for a learnt site.
        core::BuildDefaultSiteList(ctx.arrays, ctx.ProgramFolder, QString());
        // The smallest home page that can be learnt: the form's action and the name of its text
        // input give the search address /s.php?kw=, followed by the novel's name.
        server.addBytes("/", "<html><body><form action=\"s.php\" ><input name=\"kw\" >搜</form></body></html>",
                        "text/html; charset=utf-8");
        // The name and the newest chapter link to the same address, so only the markup around the
        // cells can tell the two columns apart.
        server.addBytes("/s.php",
                        "<html><body>书籍列表<table><tr><td>书名</td><td>最新章节</td></tr><tr><td>"
                        "<a href=\"/b/1/index.htm\">我的</a></td><td><a href=\"/b/1/index.htm\">第一章</a></td></tr>"
                        "</table></body></html>",
                        "text/html; charset=utf-8");
    }
};

} // namespace

TEST_F(LearnerWindowTest, AddingThroughTheSiteListLearnsAndTicksTheNewSite)
{
    frmSite list(ctx);
    const int before = list.ListView1->topLevelItemCount();
    // Stands in for opening the learner as a modal window: the dialog is driven by direct calls,
    // and the returned bool tells the list whether a site was added. The wait must end before the
    // lambda returns, because the learner is a local that is destroyed there.
    list.setLearner([&](bool isAdd, int row) {
        frmAddSite learner(ctx, nam, isAdd, row, &list);
        EXPECT_EQ(learner.windowTitle(), "新增网站");
        learner.txtName->setText("新站");
        learner.txtUrl->setText(server.root() + "/");
        learner.cmdOK_Click();
        EXPECT_TRUE(testsupport::waitFor([&] { return !learner.learning(); }, 30000));
        // The form's action s.php and its input kw have become the search address, with [[Name]]
        // standing where the novel's name goes.
        EXPECT_EQ(learner.txtSearchStr->text(), server.root() + "/s.php?kw=[[Name]]");
        return learner.result() == QDialog::Accepted;
    });
    list.cmdAdd->click();
    ASSERT_EQ(list.ListView1->topLevelItemCount(), before + 1);
    // The old row count is also the index of the new row, since a learnt site is appended at the
    // end.
    QTreeWidgetItem* row = list.ListView1->topLevelItem(before);
    EXPECT_EQ(row->text(2), server.root()); // stored without its final "/"
    EXPECT_EQ(row->text(3), "自增");
    EXPECT_EQ(row->checkState(0), Qt::Checked);
    // The addresses come from the newest-chapter column (its links lead to the contents), told apart from the name
    // column by the cells' markup: both columns' addresses begin alike.
    EXPECT_EQ(ctx.arrays.Sites.last().GetUrlLeftStr, "</td><td><a href=");
    EXPECT_TRUE(ctx.arrays.Sites.last().bIsUserSite);
    // The learner asks the site's pages as a visitor arriving from nowhere.
    ASSERT_GE(server.requests().size(), 2);
    // The size check above keeps this loop from passing on an empty request list.
    for (const auto& request : server.requests())
        EXPECT_FALSE(request.headers.contains("referer")) << request.target.constData();
}

TEST_F(LearnerWindowTest, InputChecksAndAFailedLearningLeaveTheTable)
{
    // Gives an existing row an address on the fixture server, for the duplicate case below. That
    // case types it with a final "/", so the two must be compared without regard to that slash.
    ctx.arrays.Sites[0].url = server.root() + "/dup";
    const qsizetype sites = ctx.arrays.Sites.size();
    // One dialog serves all the cases, which shows that a refused input leaves it ready for the
    // next attempt.
    frmAddSite learner(ctx, nam, true, -1);
    struct Case
    {
        QString name, url, message;
    } cases[] = {
        {" ", server.root(), "网站名称不能为空"},
        {"甲", " ", "网站网址不能为空"},
        {"甲", "ht tp:/x", "无效的网址"},
        {"甲", server.root() + "/dup/", "该网站已存在列表中"},
        {"甲", server.root() + "/none", "请查看网络连接或该网站连接不上\n原因：网页不存在（HTTP 404）"},
    };
    for (const Case& c : cases) {
        learner.txtName->setText(c.name);
        learner.txtUrl->setText(c.url);
        learner.cmdOK_Click();
        // The last case needs this wait: its address is well formed and new, so the refusal comes
        // only with the server's 404.
        EXPECT_TRUE(testsupport::waitFor([&] { return !learner.learning(); }, 30000));
        // The five messages differ, so a case that said nothing would leave its predecessor's text
        // here and fail.
        EXPECT_EQ(sink.messages.last(), c.message) << qPrintable(c.url);
        EXPECT_TRUE(learner.cmdOK->isEnabled());
    }
    EXPECT_EQ(ctx.arrays.Sites.size(), sites);
}

// A page the learner asks that comes as no text (a picture, random bytes) or as a login's 401, the home page or the
// test search, is said with the reason the search gives for the same answer, never as a site whose search is not
// supported; the site table stays as it was.
TEST_F(LearnerWindowTest, APageThatIsNoTextOrWantsALoginIsSaidWithItsReason)
{
    namespace nt = testsupport::nottext;
    // The opening words tell which step failed: these for the home page, the next ones for the
    // test search. The reason follows on a line of its own.
    const QString homeFailed = QStringLiteral("请查看网络连接或该网站连接不上");
    const QString searchFailed = QStringLiteral("目前尚未能支持对该网站的搜索或网络连接失败");
    struct Case
    {
        std::string name;
        FixtureResponse answer;
        QString reason;
    };
    QList<Case> answers;
    // The list also holds rows that do read as text; those are skipped, as no refusal is due for
    // them.
    for (const nt::Answer& row : nt::answers(QStringLiteral("<html><body>书籍列表</body></html>"),
                                             QStringLiteral("<html><head><meta charset=utf-16></head><body>书籍列表"))) {
        if (row.kind == nt::Kind::Text)
            continue;
        FixtureResponse r;
        r.body = row.bytes;
        r.contentType = row.contentType;
        answers.append({row.name, r, nt::kReason});
    }
    // A login is refused by its status, although the body is ordinary HTML that would read well as
    // text.
    FixtureResponse login;
    login.status = 401;
    login.body = "<html><body>登录</body></html>";
    login.headers = {{"WWW-Authenticate", "Basic realm=\"site\""}};
    answers.append({"a 401", login, QStringLiteral("网页需要登录才能访问（HTTP 401）")});
    const qsizetype sites = ctx.arrays.Sites.size();
    int n = 0;
    for (const bool atHome : {true, false}) {
        for (const Case& c : answers) {
            SCOPED_TRACE((atHome ? "home page: " : "test search: ") + c.name);
            // The number runs on through both rounds, giving each case a path of its own (/site1,
            // /site2 and so on), so neither an earlier answer nor an earlier address can affect a
            // later case.
            const QString site = QStringLiteral("/site%1").arg(++n);
            if (atHome) {
                server.add(site, c.answer);
            } else {
                // For the test search the home page has to be learnable, with a form that leads to
                // this case's own s.php; only the page behind it gives the bad answer.
                server.addBytes(site,
                                "<html><body><form action=\"" + site.toUtf8() +
                                    "/s.php\" ><input name=\"kw\" >搜</form></body></html>",
                                "text/html; charset=utf-8");
                server.add(site + QStringLiteral("/s.php"), c.answer);
            }
            frmAddSite learner(ctx, nam, true, -1);
            learner.txtName->setText(QStringLiteral("站%1").arg(n));
            learner.txtUrl->setText(server.root() + site);
            learner.cmdOK_Click();
            ASSERT_TRUE(testsupport::waitFor([&] { return !learner.learning(); }, 30000));
            // value() yields an empty string when there is no message at all, so the check fails
            // normally where last() would stop on an empty list.
            EXPECT_EQ(sink.messages.value(sink.messages.size() - 1).toStdString(),
                      ((atHome ? homeFailed : searchFailed) + QStringLiteral("\n原因：") + c.reason).toStdString());
            EXPECT_TRUE(learner.cmdOK->isEnabled());
        }
    }
    EXPECT_EQ(ctx.arrays.Sites.size(), sites);
}

TEST_F(LearnerWindowTest, ClosingDuringTheLearningClosesWhenItEnds)
{
    testsupport::FixtureResponse never;
    never.neverAnswer = true;
    server.add("/slow", never);
    const qsizetype sites = ctx.arrays.Sites.size();
    frmAddSite learner(ctx, nam, true, -1);
    learner.txtName->setText("慢");
    learner.txtUrl->setText(server.root() + "/slow");
    learner.show();
    learner.cmdOK_Click();
    // Once the request has reached the server the learner is surely in the middle of a fetch,
    // which is the state the close has to end.
    ASSERT_TRUE(testsupport::waitFor([&] { return server.hits("/slow") == 1; }, 30000));
    EXPECT_TRUE(learner.learning());
    EXPECT_TRUE(learner.isVisible());
    learner.reject();
    // Checked right after reject() without a wait: the learning has ended and the window is hidden
    // by the time the call returns.
    EXPECT_FALSE(learner.learning());
    EXPECT_FALSE(learner.isVisible());
    EXPECT_TRUE(sink.messages.isEmpty());
    EXPECT_EQ(ctx.arrays.Sites.size(), sites);
}

// A new site is learnt from the eighth built-in site, whose second address rewrite (".htm" → "/") serves only that
// site: the learnt site starts without it, so its contents addresses stay whole, and the dialog shows both fields.
TEST_F(LearnerWindowTest, ALearntSiteKeepsItsContentsAddressesWhole)
{
    ASSERT_EQ(ctx.arrays.Sites.at(7).FindStr2, ".htm"); // the template carries a rewrite of its own
    // Replaces the fixture's result page. The newest chapter now links to a chapter page instead
    // of the contents, so the contents address can be confirmed only by following b12_1.html to
    // its 返回目录 link.
    server.addBytes("/s.php",
                    "<html><body>书籍列表<table><tr><td>书名</td><td>最新章节</td></tr><tr><td>"
                    "<a href=\"/book/12/index.html\">我的小说</a></td><td><a href=\"b12_1.html\">第一章</a></td></tr>"
                    "</table></body></html>",
                    "text/html; charset=utf-8");
    server.addBytes("/b12_1.html", "<html><body>第一章 <a href=\"/book/12/index.html\">返回目录</a></body></html>",
                    "text/html; charset=utf-8");
    frmAddSite learner(ctx, nam, true, -1);
    learner.txtName->setText("新站");
    learner.txtUrl->setText(server.root());
    learner.cmdOK_Click();
    ASSERT_TRUE(testsupport::waitFor([&] { return !learner.learning(); }, 30000));
    ASSERT_EQ(learner.result(), QDialog::Accepted) << qPrintable(sink.messages.join('|'));
    const core::SiteRecord& site = ctx.arrays.Sites.last();
    EXPECT_EQ(site.iType, 1);
    EXPECT_TRUE(site.FindStr2.isEmpty());
    EXPECT_TRUE(site.ReplaceStr2.isEmpty());
    const QString contents = server.url("/book/12/index.html");
    // The address must come back unchanged. With the template's rewrite still in place, replacing
    // ".htm" by "/" would turn index.html into index/l.
    EXPECT_EQ(SearchResultParser::ContentsAddress(site, contents, "/book/12/index.html"), contents);
    EXPECT_TRUE(learner.txtFindStr2->text().isEmpty());
    EXPECT_TRUE(learner.txtReplaceStr2->text().isEmpty());

    // Editing a site shows its rewrite fields, and what the user types there is stored.
    ctx.arrays.Sites.last().FindStr2 = "index.html";
    ctx.arrays.Sites.last().ReplaceStr2 = "list.html";
    // With false and a row index the same dialog edits an existing site; the index is that of the
    // last row, the site just learnt.
    frmAddSite editor(ctx, nam, false, int(ctx.arrays.Sites.size()) - 1);
    EXPECT_EQ(editor.txtFindStr2->text(), "index.html");
    EXPECT_EQ(editor.txtReplaceStr2->text(), "list.html");
    editor.txtReplaceStr2->setText("mulu.html");
    // setText() does not emit textEdited, which Qt keeps for typing by the user, so the signal is
    // sent by hand to imitate it.
    emit editor.txtReplaceStr2->textEdited("mulu.html");
    editor.cmdOK_Click();
    // Saving these edited fields is done within the click, so the table can be read at once.
    EXPECT_EQ(ctx.arrays.Sites.last().ReplaceStr2, "mulu.html");
}
