/*
 * Tests the novel search joined to the add-novel dialog, from pressing the search button until the
 * dialog is usable again. The fixture ties a real dialog, a fake view and a recording message sink
 * to one program context whose chosen site points at a local HTTP server. A test sets what the
 * server or the site table offers, starts the search by the button or by run(), and waits on
 * isRunning() where an answer has to arrive. It then checks the dialog's fields and button text,
 * the messages and questions the sink kept, and the context's empty-result flag.
 */
#include "core/data/builtinsites.h"
#include "core/programcontext.h"
#include "library/core/fakeview.h"
#include "library/librarycommands.h"
#include "library/ui/frmaddnovel.h"
#include "sites/novelsearch.h"
#include "sites/learnersites.h"
#include "sites/sitesdb.h"
#include "sites/ui/addnovelsearch.h"
#include "sites/ui/frmurlselect.h"
#include "support/fixtureserver.h"
#include "support/tempdatadir.h"
#include "support/waitfor.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace sites;

namespace {

class AddNovelSearchTest : public ::testing::Test
{
protected:
    // Members are destroyed in reverse order, so the dialog goes before the commands, view and
    // context it was built on, and the data folder goes last.
    testsupport::TempDataDir home;
    std::unique_ptr<core::ProgramContext> ctx;
    core::RecordingMessageSink sink;
    QNetworkAccessManager nam;
    testsupport::FixtureServer server;
    core::RecordArrays arrays;
    std::unique_ptr<FakeView> view;
    std::unique_ptr<library::LibraryCommands> commands;
    std::unique_ptr<library::frmAddNovel> dialog;
    // Set by join() and kept as a plain pointer; the fixture does not delete it.
    AddNovelSearch* joined = nullptr;
    int siteListShown = 0;

    void SetUp() override
    {
        ctx = std::make_unique<core::ProgramContext>(home.path());
        ctx->setMessageSink(&sink);
        createSchemaDatabase(*ctx);
        ctx->settings.NovelConnTimeOut = "5";
        ctx->settings.bIsSearchSelSite = "1";
        // This one site, answered by the fixture server, is the whole table, so a result or a
        // failure can come from nowhere else.
        ctx->arrays.Sites = {testsupport::chosenSearchSite(server)};
        view = std::make_unique<FakeView>(*ctx);
        commands = std::make_unique<library::LibraryCommands>(*ctx, *view, arrays);
        dialog =
            std::make_unique<library::frmAddNovel>(*ctx, *commands, arrays, true, QString(), "http://none/", QString());
        // The last argument takes the place of the site list window: it counts the calls and opens
        // nothing.
        joined = AddNovelSearch::join(*ctx, nam, view.get(), *dialog, [this](QWidget*) { ++siteListShown; });
    }
};

} // namespace

TEST_F(AddNovelSearchTest, SearchButtonFindsAndTheChoiceFillsTheDialog)
{
    server.addBytes("/s", "<a href=\"/book/7.html\">我的小说</a>", "text/html; charset=utf-8");
    EXPECT_TRUE(dialog->cmdFind->isEnabled());
    // The first-character search is the one entry that must be disabled; the others have to be
    // usable even while the name box is empty.
    for (QAction* item : dialog->cmdFind->menu()->actions())
        EXPECT_EQ(item->isEnabled(), item->text() != "搜索漫画（需带首字）") << qPrintable(item->text());
    dialog->txtNovelName->setText("我的");
    bool sawStop = false;
    QObject frame; // the timer goes with this test, fired or not
    // A zero timer fires on the next pass of the event loop, after click() has begun the search,
    // so the button's text is read while the search is under way.
    QTimer::singleShot(0, &frame, [&] { sawStop = dialog->cmdOK->text() == "停止"; });
    // Answers the chooser as soon as it is shown.
    QTimer poll;
    // The chooser is modal, so a timer looks for it every 5 ms and presses OK on the choice it
    // offers. Stopping the timer first keeps a later tick from pressing OK again.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* chooser = qobject_cast<frmUrlSelect*>(QApplication::activeModalWidget())) {
            poll.stop();
            EXPECT_FALSE(chooser->cmdDown->isHidden()); // the dialog adds a novel
            chooser->cmdOK_Click();
        }
    });
    poll.start(5);
    dialog->cmdFind->click();
    ASSERT_TRUE(testsupport::waitFor([&] { return !joined->search().isRunning(); }, 30000));
    EXPECT_TRUE(sawStop);
    EXPECT_EQ(dialog->txtNovelName->text(), "我的小说-甲");
    EXPECT_EQ(dialog->txtListUrl->text(), server.root() + "/book/7.html");
    EXPECT_EQ(dialog->cmdOK->text(), "确定");
    EXPECT_FALSE(dialog->bIsSearching);
    EXPECT_TRUE(dialog->txtNovelName->isEnabled());
}

TEST_F(AddNovelSearchTest, StopButtonEndsTheSearchWithoutAMessage)
{
    testsupport::FixtureResponse never;
    never.neverAnswer = true;
    server.add("/s", never);
    dialog->txtNovelName->setText("我的");
    joined->run("Search");
    // The sites are asked while the dialog stays live: its Stop button reaches the search.
    EXPECT_TRUE(dialog->bIsSearching);
    EXPECT_EQ(dialog->cmdOK->text(), "停止");
    // Waiting for the request to arrive makes the stop hit a search with a pending answer; pressed
    // sooner, it could end one that had asked nothing yet.
    ASSERT_TRUE(testsupport::waitFor([&] { return server.requests().size() == 1; }, 30000));
    dialog->cmdOK->click();
    ASSERT_TRUE(testsupport::waitFor([&] { return !joined->search().isRunning(); }, 30000));
    EXPECT_EQ(dialog->cmdOK->text(), "确定");
    // Stopping must drop the connection too, since the server would otherwise hold it open for an
    // answer that never comes.
    EXPECT_TRUE(testsupport::waitFor([&] { return server.openConnections() == 0; }, 30000));
    EXPECT_FALSE(dialog->bIsSearching);
    EXPECT_TRUE(sink.messages.isEmpty());
    EXPECT_TRUE(sink.questions.isEmpty());
    EXPECT_TRUE(ctx->bIsSearchResultEmpty);

    // The stopped search left the result flagged empty, so asking for the last result gives a
    // message instead of a list.
    joined->run("LastSearch");
    EXPECT_EQ(sink.messages.last(), "上次搜索结果为空或尚未进行搜索");
    joined->run("MoreSite");
    EXPECT_EQ(siteListShown, 1);
}

TEST_F(AddNovelSearchTest, OnlyPlaceholderSitesChosenSaysSoInsteadOfBlamingTheNetwork)
{
    // The shipped table with a site ticked, and the shipped engine: nothing real to ask.
    ctx->arrays.Sites = core::BuiltInSites();
    ctx->arrays.Sites[0].bIsSelect = true;
    ctx->settings.bIsSearchSelSite = "0";
    // The question is answered with yes, and that answer leads to the single site list call
    // counted below.
    sink.answer = true;
    dialog->txtNovelName->setText("我的");
    dialog->cmdFind->click();
    // The question is asked within click() itself, so there is no search to wait for.
    ASSERT_EQ(sink.questions.size(), 1);
    EXPECT_TRUE(sink.questions[0].startsWith("没有选择可以搜索的小说网站")) << qPrintable(sink.questions[0]);
    EXPECT_TRUE(sink.messages.isEmpty()) << qPrintable(sink.messages.join("|"));
    EXPECT_EQ(siteListShown, 1);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_FALSE(dialog->bIsSearching);
    EXPECT_TRUE(ctx->bIsSearchResultEmpty);
}

// A site that answers 401 is named with its reason when the search button finds nothing else; never only
// "搜索不到该小说".
TEST_F(AddNovelSearchTest, ASiteThatFailsIsNamedWithItsReason)
{
    server.addStatus("/s", 401);
    dialog->txtNovelName->setText("我的");
    dialog->cmdFind->click();
    ASSERT_TRUE(testsupport::waitFor([&] { return !joined->search().isRunning(); }, 30000));
    EXPECT_TRUE(sink.questions.isEmpty()) << qPrintable(sink.questions.join('|'));
    // The first line counts the failed sites, and each failure follows as name and reason: here 1
    // site, 甲, with its HTTP 401.
    EXPECT_EQ(sink.messages,
              QStringList{"搜索小说\"我的\"失败，1个网站搜索失败：\n甲：网页需要登录才能访问（HTTP 401）"});
    EXPECT_EQ(dialog->cmdOK->text(), "确定");
    EXPECT_TRUE(dialog->txtNovelName->isEnabled());
}
