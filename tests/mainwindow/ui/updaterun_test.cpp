#include "libraryfixture.h"

#include "core/dbaccess.h"
#include "mainwindow/ui/frmbook.h"
#include "support/fixtureserver.h"

#include <QAction>
#include <QTest>
#include <QTreeView>
#include <QWebEngineView>

using mainwindow::frmBook;
using testsupport::LibraryFixture;

class UpdateRun : public LibraryFixture
{
};

TEST_F(UpdateRun, TheUpdateCommandDownloadsANovelAndAChapterOpensFromTheList)
{
    testsupport::FixtureServer server;
    QString contents = QStringLiteral("<html><head><title>目录</title></head><body><!--LIST START--><ul>");
    for (int i = 1; i <= 3; ++i) {
        contents += QStringLiteral("<li><a href=\"/n1/c%1.htm\">第%1章 出山</a></li>").arg(i);
        server.addBytes(QStringLiteral("/n1/c%1.htm").arg(i),
                        QStringLiteral("<html><head><title>第%1章</title></head><body><div id=content>"
                                       "第%1章的正文：秦羽站在山顶，望着远方连绵的群山。</div></body></html>")
                            .arg(i)
                            .toUtf8(),
                        "text/html; charset=utf-8");
    }
    contents += QStringLiteral("</ul><!--LIST END--></body></html>");
    server.addBytes(QStringLiteral("/n1/"), contents.toUtf8(), "text/html; charset=utf-8");
    ASSERT_TRUE(core::ExecuteSQL(ctx->DBConnection,
                                 "insert into book_novel (NovelID, NovelName, ListUrl, ListStart, ListEnd, "
                                 "ContentStart, ContentEnd, bIsEnd, Displayorder) values ('000001', '星辰变', ?, "
                                 "'<!--LIST START-->', '<!--LIST END-->', '<div id=content>', '</div>', '0', 1)",
                                 {server.url("/n1/")}));
    ctx->settings.NovelConnTimeOut = "5";
    ctx->settings.DelayTime = "0";
    ctx->settings.bIsNovelPicDown = "0";

    frmBook form(*ctx, *registry);
    form.Form_Load();
    form.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.book().bIsLoading; }, 5000));
    const int node = form.book().tree().indexOfKey("栏目000001");
    QAction* update = form.command("Toolbar1.AllReNew"); // from the root: the pane is blank
    ASSERT_TRUE(update && update->isEnabled());
    update->trigger(); // returns when the run has ended; the window stays alive meanwhile

    EXPECT_FALSE(form.book().bIsDownloading);
    core::Recordset rs;
    rs.open(ctx->DBConnection, "select count(*) from book_novelcontent where NovelID='000001' and WordNums>0");
    EXPECT_EQ(rs.field(0).toInt(), 3);
    EXPECT_EQ(form.book().tree().node(node).text, QStringLiteral("星辰变(3)"));
    // The progress page went to the pane, with every chapter marked as it arrived.
    EXPECT_EQ(form.Web1->url().fileName(), QStringLiteral("pane.htm"));
    const QString page = QString::fromUtf8(dir.read("temp/pane.htm"));
    EXPECT_TRUE(page.contains(QStringLiteral("第3章 出山")));
    EXPECT_TRUE(form.command("Toolbar1.AllReNew")->isVisible());
    EXPECT_FALSE(form.command("Toolbar1.Stop")->isVisible());

    form.tvwBar->setCurrentIndex(form.book().tree().indexOf(node));

    ASSERT_TRUE(QTest::qWaitFor([&] { return form.book().list().count() == 3; }, 5000));
    form.book().clearListSelection();
    form.book().selectRow(1, true);
    form.book().setCurrentRow(1);
    form.book().ListView1_ItemClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Web1->url().query() == QLatin1String("op=read"); }, 15000));
    EXPECT_EQ(form.book().tree().node(node).text, QStringLiteral("星辰变(2)"));
}
