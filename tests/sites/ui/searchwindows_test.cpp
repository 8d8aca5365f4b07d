/*
 * Drives the search-result chooser and the site list window without a user: the tests set widget
 * state, call the click slots directly and read back the outcome. Each test gets a fresh context
 * on a temporary data folder, seeded with one set of search results. The windows report through a
 * recording message sink, so a refused action shows as the last message. The final test goes
 * through the main window's entry point, whose modal chooser has to be operated from a timer.
 */
#include "core/programcontext.h"
#include "core/data/sitetable.h"
#include "library/core/fakeview.h"
#include "library/librarycommands.h"
#include "sites/sitesdb.h"
#include "sites/ui/frmsite.h"
#include "sites/ui/frmurlselect.h"
#include "support/tempdatadir.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace sites;

namespace {

class SearchWindowsTest : public ::testing::Test
{
protected:
    // Declared before the context, so it is destroyed after it and the folder outlasts the open
    // database.
    testsupport::TempDataDir home;
    std::unique_ptr<core::ProgramContext> ctx;
    core::RecordingMessageSink sink;

    void SetUp() override
    {
        ctx = std::make_unique<core::ProgramContext>(home.path());
        ctx->setMessageSink(&sink);
        createSchemaDatabase(*ctx);
        ctx->bIsSearchResultEmpty = false;
        // The three lists are parallel: one index is one result. The empty middle entry checks
        // that the chooser skips a result without shifting the others.
        ctx->SearchNovelNames = {"甲/书-站A", "", "乙书-站B"};
        ctx->SearchListUrls = {"http://a.example/1/", "", "http://b.example/2/"};
        ctx->SearchNewestChapters = {"第一章", "", ""};
    }
    static QStringList keys(const frmUrlSelect& w)
    {
        QStringList k;
        for (int i = 0; i < w.ListView1->topLevelItemCount(); ++i)
            k << w.ListView1->topLevelItem(i)->data(0, Qt::UserRole).toString();
        return k;
    }
};

} // namespace

TEST_F(SearchWindowsTest, ChooserListsFiltersAndHandsOver)
{
    frmUrlSelect w(*ctx, 1, false, nullptr);
    EXPECT_EQ(w.windowTitle(), "选择目录页网址");
    // Keys carry the 1-based position in the search lists, not the row in the widget: the entry at
    // index 1 is dropped, yet the last one stays 章节3.
    EXPECT_EQ(keys(w), QStringList({"章节1", "章节3"}));
    EXPECT_TRUE(w.cmdDown->isHidden());

    // Changing the text refilters at once. No name contains this one, so the OK click below finds
    // nothing selected.
    w.txtFind->setText("无");
    EXPECT_EQ(w.ListView1->topLevelItemCount(), 0);
    w.cmdOK_Click();
    EXPECT_EQ(sink.messages.last(), "请选择具体项");
    EXPECT_FALSE(w.chosen);

    // The blanks around the filter text are ignored: 书 occurs in both names, so both rows return.
    w.txtFind->setText(" 书 ");
    ASSERT_EQ(w.ListView1->topLevelItemCount(), 2);
    w.ListView1->topLevelItem(0)->setSelected(true);
    w.cmdOK_Click();
    EXPECT_TRUE(w.chosen);
    // The slash in the found name becomes an underscore, while the site suffix stays.
    EXPECT_EQ(w.chosenName, "甲_书-站A");
    EXPECT_EQ(w.chosenUrl, "http://a.example/1/");
    EXPECT_FALSE(ctx->bIsCancel);
}

TEST_F(SearchWindowsTest, ChooserChapterMode)
{
    ctx->SearchContentTitles = {"第一章", "第二章"};
    ctx->SearchContentUrls = {"http://a.example/1.html", "http://a.example/2.html"};
    frmUrlSelect w(*ctx, 2, true, nullptr);
    EXPECT_EQ(w.windowTitle(), "选择章节网址");
    EXPECT_TRUE(w.fraFind->isHidden());
    EXPECT_TRUE(w.cmdDown->isHidden());
    w.ListView1->topLevelItem(1)->setSelected(true);
    w.cmdOK_Click();
    EXPECT_EQ(w.chosenUrl, "http://a.example/2.html");
}

TEST_F(SearchWindowsTest, DirectDownloadAddsNovelsWithTheirSiteRules)
{
    ASSERT_TRUE(ctx->DBConnection.exec("insert into dic_noveltype(DM,MC) values('01','玄幻')"));
    core::SiteSignRecord rule;
    rule.name = "A";
    // The capital in the host differs from the result's a.example, so the match must ignore case.
    rule.url = "http://A.example/";
    rule.ListStart = "<dl>";
    core::SiteSignRecord any;
    any.name = "无址"; // a rule without an address matches nothing
    any.ListStart = "wrong";
    // The rule without an address comes first: if it matched, the first novel would get "wrong" as
    // its ListStart.
    ctx->arrays.SiteSigns = {any, rule};
    FakeView view(*ctx);
    view.selected = "组别01";
    frmUrlSelect w(*ctx, 1, true, &view);
    EXPECT_FALSE(w.cmdDown->isHidden());
    w.ListView1->selectAll();
    w.cmdDown_Click();
    EXPECT_EQ(w.added, 2);
    core::Recordset rs;
    ASSERT_TRUE(rs.open(ctx->DBConnection, "select NovelName, LB, ListStart from book_novel order by NovelID"));
    ASSERT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(rs.text("NovelName"), "甲_书-站A");
    EXPECT_EQ(rs.text("LB"), "01");
    EXPECT_EQ(rs.text("ListStart"), "<dl>");
    rs.MoveNext();
    // No rule covers b.example, so the second novel is added without one.
    EXPECT_TRUE(rs.field("ListStart").isNull() || rs.text("ListStart").isEmpty());
    EXPECT_TRUE(QFile::exists(home.file("chm/000001/List.htm")));
    EXPECT_EQ(view.selected, "栏目000001");

    // The same names again: nothing added, the window says so and stays.
    frmUrlSelect again(*ctx, 1, true, &view);
    again.ListView1->selectAll();
    again.cmdDown_Click();
    EXPECT_EQ(again.added, 0);
    EXPECT_EQ(sink.messages.last(), "没有选择具体小说或相应小说已在列表中存在");
}

TEST_F(SearchWindowsTest, SiteListTicksDeleteAndSave)
{
    // The "2" is a 1-based position, so the row at index 1 starts ticked.
    core::BuildDefaultSiteList(ctx->arrays, ctx->ProgramFolder, "2");
    frmSite w(*ctx);
    const int builtIn = w.ListView1->topLevelItemCount();
    ASSERT_GT(builtIn, 2);
    EXPECT_EQ(w.ListView1->topLevelItem(1)->checkState(0), Qt::Checked);
    EXPECT_EQ(w.ListView1->topLevelItem(0)->text(3), "系统");
    EXPECT_FALSE(w.cmdAdd->isEnabled()); // no learner joined

    w.DeleteSite();
    EXPECT_EQ(sink.messages.last(), "请点选具体自增项进行删除");
    w.ListView1->topLevelItem(0)->setSelected(true);
    w.DeleteSite();
    EXPECT_EQ(sink.messages.last(), "系统项不能删除");
    w.EditSite();
    EXPECT_EQ(sink.messages.last(), "系统项不能修改");

    w.chkAll->click();
    w.chkNext->click();
    for (int i = 0; i < builtIn; ++i)
        EXPECT_EQ(w.ListView1->topLevelItem(i)->checkState(0), Qt::Unchecked);
    w.ListView1->topLevelItem(0)->setCheckState(0, Qt::Checked);
    w.cmdOK_Click();
    // Saving writes the ticked rows as 1-based positions (row 0 gives "1") and also updates the
    // flags in the site array.
    EXPECT_EQ(ctx->settings.DownSiteStr, "1");
    EXPECT_TRUE(ctx->arrays.Sites[0].bIsSelect);
    EXPECT_FALSE(ctx->arrays.Sites[1].bIsSelect);

    w.cmdOut_Click();
    EXPECT_EQ(sink.messages.last(), "没有自增项");
}

TEST_F(SearchWindowsTest, LastSearchFromTheMainWindow)
{
    FakeView view(*ctx);
    core::RecordArrays arrays;
    library::LibraryCommands commands(*ctx, view, arrays);
    QStringList handOffs;
    commands.showNovelDialog = [&](bool isAdd, const QString& handOff, const QString& chosenName) {
        EXPECT_TRUE(isAdd);
        handOffs << handOff + "||" + chosenName;
        ctx->bIsCancel = false; // the dialog added the novel
    };
    // No timer is running yet, so this call must return without opening a modal chooser.
    ctx->bIsSearchResultEmpty = true;
    frmUrlSelect::mnuLastSearch_Click(*ctx, view, commands, nullptr);
    EXPECT_EQ(sink.messages.last(), "上次搜索结果为空或尚未进行搜索");

    ctx->bIsSearchResultEmpty = false;
    ctx->settings.bIsNovelNewDown = "1";
    // The next call blocks in the chooser's modal loop, so the timer must be started first. It
    // polls until the chooser is the active modal window, then stops so that it is operated once.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* chooser = qobject_cast<frmUrlSelect*>(QApplication::activeModalWidget())) {
            poll.stop();
            EXPECT_FALSE(chooser->cmdDown->isHidden());
            // Row 1 is the third search result, since the empty one has no row; hence the
            // b.example address below.
            chooser->ListView1->topLevelItem(1)->setSelected(true);
            chooser->cmdOK_Click();
        }
    });
    poll.start(5);
    frmUrlSelect::mnuLastSearch_Click(*ctx, view, commands, nullptr);
    EXPECT_EQ(handOffs, QStringList({"http://b.example/2/||乙书-站B"}));
    EXPECT_TRUE(view.log.contains("enable"));
    EXPECT_TRUE(view.log.last().startsWith("update "));
}
