/*
 * Exercises the web browsing window and its link dialog over a library whose default links are
 * redirected to a local page. The links live in a LinkTable, so tests open a second window or read
 * the table again to tell a stored change from one made just in the tree. Capturing a book page
 * depends on the selected tree item, the address and the page loaded in the view, and its result
 * goes to the callback given to the constructor. Page loads are asynchronous, so those tests wait
 * on signals or conditions before they check.
 */
#include "core/data/builtinsites.h"
#include "core/storage/dbaccess.h"
#include "libraryfixture.h"
#include "reading/bookpagecapture.h"
#include "reading/linktable.h"
#include "reading/ui/frmaddwebview.h"
#include "reading/ui/frmvbwebview.h"
#include "support/fixtureserver.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <QWebEngineView>

using reading::frmVBWebView;
using testsupport::LibraryFixture;

class WebBrowse : public LibraryFixture
{
protected:
    void SetUp() override
    {
        // The base comes first because the table below is built on its ctx. The table must exist
        // before its links can be read and redirected.
        LibraryFixture::SetUp();
        reading::LinkTable table(*ctx);
        ASSERT_TRUE(table.ensureTable());
        // The default links lead off the machine: local pages stand in for them.
        dir.write("rank.htm", "<html><body><a href='http://www.example-novels01.test/files/article/html/1/7/"
                              "index.html'>斗罗大陆</a></body></html>");
        for (const auto& l : table.links("0001"))
            table.update(l.id, l.Name, QUrl::fromLocalFile(dir.file("rank.htm")).toString());
        // Set before a test builds its window; the capture test uses the same list to work out the
        // address it expects.
        ctx->arrays.Sites = core::BuiltInSites();
    }
    // Lists the children of the first root in the order shown, so a move can be checked by
    // comparing names.
    QStringList names(frmVBWebView& v)
    {
        QStringList n;
        QTreeWidgetItem* root = v.tvwBar->topLevelItem(0);
        for (int i = 0; i < root->childCount(); ++i)
            n << root->child(i)->text(0);
        return n;
    }
};

TEST_F(WebBrowse, LinksAreListedMovedAndDeleted)
{
    frmVBWebView view(*ctx, {});
    EXPECT_EQ(view.tvwBar->topLevelItem(0)->text(0), QStringLiteral("小说排行榜"));
    EXPECT_EQ(names(view), (QStringList{"起点排行榜", "幻剑排行榜", "逐浪排行榜", "翠微居排行榜"}));
    EXPECT_EQ(view.tvwBar->currentItem()->text(0), QStringLiteral("起点排行榜"));
    view.MoveLinkUp(); // first: nothing
    view.tvwBar->setCurrentItem(view.tvwBar->topLevelItem(0)->child(1));
    view.MoveLinkUp();
    EXPECT_EQ(names(view).mid(0, 2), (QStringList{"幻剑排行榜", "起点排行榜"}));
    // The selection follows the moved link, so DeleteLink below acts on 幻剑排行榜 and not on the row
    // it used to hold.
    EXPECT_EQ(view.tvwBar->currentItem()->text(0), QStringLiteral("幻剑排行榜"));
    // A new window on the same context shows that the new order was stored.
    frmVBWebView again(*ctx, {});
    EXPECT_EQ(names(again).mid(0, 2), (QStringList{"幻剑排行榜", "起点排行榜"}));

    view.DeleteLink();
    EXPECT_EQ(sink.questions.last(), QStringLiteral("您是否确定删除\"幻剑排行榜\"的链接?"));
    EXPECT_EQ(names(view).size(), 3);

    // The arguments are progress and maximum: 50 of 200 is 25 percent. Reaching the maximum hides
    // the bar.
    view.Web1_ProgressChange(50, 200);
    EXPECT_EQ(view.ProgressBar1->value(), 25);
    view.Web1_ProgressChange(200, 200);
    EXPECT_TRUE(view.ProgressBar1->isHidden());
}

TEST_F(WebBrowse, LinkDialogChecksAndStoresExactly)
{
    // The leading blanks and capitals show that the address is recognised regardless of both,
    // offered as it was copied, and trimmed when stored with its case kept.
    QApplication::clipboard()->setText("  HTTP://X.EXAMPLE/");
    // Id 0 opens the dialog for a new link; an existing id, as further down, opens it for editing.
    reading::frmAddWebView add(*ctx, "0001", 0);
    EXPECT_EQ(add.windowTitle(), QStringLiteral("新增网址"));
    EXPECT_EQ(add.txtUrl->text(), QStringLiteral("  HTTP://X.EXAMPLE/"));
    // A name of blanks counts as empty, so the dialog refuses it.
    add.txtName->setText("  ");
    add.cmdOK_Click();
    EXPECT_EQ(sink.messages.last(), QStringLiteral("网站名称不能为空"));
    // The apostrophe must come through storage intact, while the outer blanks are dropped.
    add.txtName->setText(" O'Neil 榜 ");
    add.cmdOK_Click();
    EXPECT_EQ(add.result(), QDialog::Accepted);
    reading::ShowTopLink stored;
    ASSERT_TRUE(reading::LinkTable(*ctx).link(add.record().id, stored));
    EXPECT_EQ(stored.Name, QStringLiteral("O'Neil 榜"));
    EXPECT_EQ(stored.url, QStringLiteral("HTTP://X.EXAMPLE/"));
    // Four default links are there already, so the new one is placed fifth.
    EXPECT_EQ(stored.displayorder, 5);

    // A secure address is taken like a plain one; anything else is left out.
    for (const auto& [clip, taken] : {std::pair<const char*, bool>{"https://y.example/", true},
                                      {" HTTPS://Y.EXAMPLE/b", true},
                                      {"ftp://y.example/", false},
                                      {"httpsy.example", false}}) {
        QApplication::clipboard()->setText(clip);
        reading::frmAddWebView second(*ctx, "0001", 0);
        EXPECT_EQ(second.txtUrl->text(), taken ? QString::fromLatin1(clip) : QString()) << clip;
    }
    reading::frmAddWebView edit(*ctx, "0001", add.record().id);
    EXPECT_EQ(edit.windowTitle(), QStringLiteral("编辑网址"));
    EXPECT_EQ(edit.txtName->text(), QStringLiteral("O'Neil 榜"));
    edit.txtUrl->setText("");
    edit.cmdOK_Click();
    EXPECT_EQ(sink.messages.last(), QStringLiteral("链接地址不能为空"));
}

TEST_F(WebBrowse, ABookPageLinkOpensTheAddNovelDialogWithItsContentsAddress)
{
    int opened = 0;
    QString handed;
    QApplication::clipboard()->setText(QStringLiteral("用户自己复制的一段话"));
    frmVBWebView view(*ctx, [&](const QString& handOff) {
        ++opened;
        handed = handOff;
    });
    // The first link's page starts loading with the window. Its signal comes through the event
    // loop, so a spy made here still catches it.
    QSignalSpy loaded(view.Web1, &QWebEngineView::loadFinished);
    ASSERT_TRUE(loaded.wait(15000));
    const QString book = "http://www.example-novels01.test/files/article/html/1/7/index.html";
    view.tvwBar->setCurrentItem(view.tvwBar->topLevelItem(0));
    // The address is right, but the selected item is no link.
    EXPECT_FALSE(view.CheckNovelPage(book)); // the root selected: not captured
    view.tvwBar->setCurrentItem(view.tvwBar->topLevelItem(0)->child(0));
    // A link is selected now, but the address lacks index.html and is not taken for a book page.
    EXPECT_FALSE(view.CheckNovelPage("http://www.example-novels01.test/files/article/html/1/7/"));
    EXPECT_TRUE(view.CheckNovelPage(book));
    // The callback may run after CheckNovelPage has returned, so events are processed until it
    // has.
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened == 1; }, 30000));
    const QString listUrl = reading::BookPageCapture::GetListPageUrl(book, ctx->arrays.Sites);
    // The hand-off is the contents address, ||, and the novel's name. The test supplies that name
    // just as the link text in rank.htm, so it has to come from the loaded page.
    EXPECT_EQ(handed.toStdString(), (listUrl + QStringLiteral("||斗罗大陆")).toStdString());
    // The user's clipboard is not the way to the dialog: it keeps what the user copied.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("用户自己复制的一段话"));
}

TEST_F(WebBrowse, TheProgressBarShowsWhileAPageIsPendingAndGoesWhenItIsIn)
{
    // Declared before the window, so the server outlives the view that loads from it.
    testsupport::FixtureServer server;
    testsupport::FixtureResponse pending;
    pending.neverAnswer = true;
    server.add("/slow.htm", pending);
    server.addBytes("/done.htm", "<html><body>排行</body></html>");
    frmVBWebView view(*ctx, {});
    view.show();
    // isVisible depends on the whole window being shown, so the bar can be judged only after this.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, 30000));
    QSignalSpy finished(view.Web1, &QWebEngineView::loadFinished);

    view.Web1->load(QUrl(server.url("/slow.htm")));
    // Once the server has seen the request, the page is certain to be pending, as no answer will
    // come.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.hits("/slow.htm") > 0; }, 30000));
    EXPECT_TRUE(view.ProgressBar1->isVisible());

    view.Web1->load(QUrl(server.url("/done.htm")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The spy can also hold the opening page or the abandoned slow load, so success and
            // the address are both checked.
            return !finished.isEmpty() && finished.last().value(0).toBool() && view.Web1->url().path() == "/done.htm";
        },
        30000));
    EXPECT_FALSE(view.ProgressBar1->isVisible());
}
