#include "libraryfixture.h"

#include "app/assembly.h"
#include "app/startup.h"
#include "core/commands/librarynames.h"
#include "core/commands/runnames.h"
#include "core/commands/sitesnames.h"
#include "core/commands/toolbarnames.h"
#include "core/commands/toolsnames.h"
#include "core/datatablexml.h"
#include "core/dbaccess.h"
#include "core/fileroutines.h"
#include "core/platform/charset.h"
#include "core/settingsstore.h"
#include "library/ui/frmaddnovel.h"
#include "mainwindow/chrome/frmmessage.h"
#include "mainwindow/ui/bookchrome.h"
#include "mainwindow/ui/frmbook.h"
#include "sites/ui/frmurlselect.h"
#include "support/browserprobe.h"
#include "support/fixtureserver.h"
#include "support/modaldialog.h"
#include "support/runend.h"
#include "tools/ui/frmbookset.h"
#include "update/progresspage.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QWebEngineScript>
#include <QWebEngineView>

namespace cmd = core::cmd;

using mainwindow::frmBook;
using testsupport::LibraryFixture;

class UpdateRun : public LibraryFixture
{
protected:
    // A novel of `chapters` chapters "第N章 <title>" under `folder` on the site, in the library as `id`.
    void addSiteNovel(const QString& folder, const QString& id, const QString& name, int chapters, const QString& title)
    {
        serveNovel(folder, chapters, title);
        ASSERT_TRUE(core::ExecuteSQL(ctx->DBConnection,
                                     "insert into book_novel (NovelID, NovelName, ListUrl, ListStart, ListEnd, "
                                     "ContentStart, ContentEnd, bIsEnd, Displayorder) values (?, ?, ?, "
                                     "'<!--LIST START-->', '<!--LIST END-->', '<div id=content>', '</div>', '0', 1)",
                                     {id, name, server.url(folder + QLatin1Char('/'))}));
        ctx->settings.NovelConnTimeOut = "5";
        ctx->settings.bIsNovelPicDown = "0";
    }
    // The site's contents page of `chapters` chapters, `header` above the list, and the chapters' pages (a later
    // call lists more chapters).
    void serveNovel(const QString& folder, int chapters, const QString& title, const QString& header = QString())
    {
        QString contents = QStringLiteral("<html><head><title>目录</title></head><body>") + header +
                           QStringLiteral("<!--LIST START--><ul>");
        for (int i = 1; i <= chapters; ++i) {
            const QString path = folder + QStringLiteral("/c%1.htm").arg(i);
            contents += QStringLiteral("<li><a href=\"%1\">第%2章 %3</a></li>").arg(path).arg(i).arg(title);
            server.addBytes(path,
                            QStringLiteral("<html><head><title>第%1章</title></head><body><div id=content>"
                                           "第%1章的正文：秦羽站在山顶，望着远方连绵的群山。</div></body></html>")
                                .arg(i)
                                .toUtf8(),
                            "text/html; charset=utf-8");
        }
        contents += QStringLiteral("</ul><!--LIST END--></body></html>");
        server.addBytes(folder + QLatin1Char('/'), contents.toUtf8(), "text/html; charset=utf-8");
    }

    testsupport::FixtureServer server;

    // The assembled window, loaded and shown.
    static void start(frmBook& form)
    {
        form.Form_Load();
        form.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form.book().bIsLoading; }, 30000));
    }

    // The pane's page as a browser decodes it: by the charset the file declares.
    QString paneFile()
    {
        const QByteArray bytes = dir.read("temp/pane.htm");
        const QString declared = core::DeclaredPageCharset(QString::fromLatin1(bytes));
        return declared.isEmpty() ? QString::fromUtf8(bytes) : core::charset::decode(bytes, declared);
    }
    static QString paneText(frmBook& form)
    {
        return testsupport::runScript(*form.Web1->page(), QStringLiteral("document.body.innerText"));
    }
    // Every status cell of the progress page, the first included, ends as `text`: in the page's kept text and on
    // screen.
    void expectEveryCell(frmBook& form, int cells, const QString& text)
    {
        QStringList expected;
        for (int n = 0; n < cells; ++n)
            expected << QStringLiteral("downloadview%1=%2").arg(n).arg(text);
        const QString& page = form.book().state.DownListHtml; // shown again when the user comes back to it
        for (int n = 0; n < cells; ++n)
            EXPECT_TRUE(page.contains(QStringLiteral("id=downloadview%1>%2</td>").arg(n).arg(text))) << n;
        auto onScreen = [&] {
            return testsupport::runScript(
                       *form.Web1->page(),
                       QStringLiteral("Array.prototype.map.call(document.querySelectorAll('td[id^=downloadview]'),"
                                      "function(e){return e.id+'='+e.innerHTML;}).join('|')"))
                .split(QLatin1Char('|'));
        };
        (void)QTest::qWaitFor([&] { return onScreen() == expected; }, 30000);
        EXPECT_EQ(onScreen(), expected);
    }
};

TEST_F(UpdateRun, TheUpdateCommandDownloadsANovelAndAChapterOpensFromTheList)
{
    addSiteNovel("/n1", "000001", QStringLiteral("星辰变"), 3, QStringLiteral("出山"));
    ctx->settings.DelayTime = "0";
    ctx->settings.bIsNewMessageView = "1";
    ASSERT_EQ(ctx->settings.MultGetNums, "5"); // the parallel path

    frmBook form(*ctx, *registry, app::Assembly::assemble);
    start(form);
    const int node = form.book().tree().indexOfKey("栏目000001");
    QAction* update = form.command(cmd::Toolbar1::AllReNew);
    ASSERT_TRUE(update && update->isEnabled());
    // As at start-up, the run begins while the blank pane is still loading: the progress page replaces that load.
    form.Web1->load(QUrl(QStringLiteral("about:blank")));
    // Every request is read by the window thread in the loop this test turns: no wait of the run nests a loop.
    const int outerLevel = QThread::currentThread()->loopLevel();
    int deepestLevel = -1;
    server.onRequest = [&](const testsupport::FixtureRequest&) {
        deepestLevel = std::max(deepestLevel, QThread::currentThread()->loopLevel());
    };
    update->trigger(); // returns at the run's first wait; the window stays alive while it runs
    EXPECT_TRUE(form.book().bIsDownloading);
    ASSERT_TRUE(testsupport::waitForRuns());
    server.onRequest = nullptr;
    EXPECT_EQ(deepestLevel, outerLevel);

    EXPECT_FALSE(form.book().bIsDownloading);
    core::Recordset rs;
    rs.open(ctx->DBConnection, "select count(*) from book_novelcontent where NovelID='000001' and WordNums>0");
    EXPECT_EQ(rs.field(0).toInt(), 3);
    EXPECT_EQ(form.book().tree().node(node).text, QStringLiteral("星辰变(3)"));
    // The progress page went to the pane (which the run did not wait for), with every chapter marked as it arrived.
    EXPECT_TRUE(paneFile().contains(QStringLiteral("第3章 出山")));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return form.Web1->url().fileName() == QLatin1String("pane.htm") &&
                   paneText(form).contains(QStringLiteral("第3章 出山"));
        },
        30000))
        << paneText(form).toStdString();
    expectEveryCell(form, 3, QStringLiteral("下载成功"));
    // The new-chapter popup came up during the parallel download.
    ASSERT_TRUE(form.chrome() && form.chrome()->popup());
    EXPECT_TRUE(form.chrome()->popup()->isVisible());
    EXPECT_TRUE(form.chrome()->popup()->lblMessage->text().startsWith(QStringLiteral("《星辰变》出新章节")));
    form.chrome()->popup()->close();
    // The current download list comes back readable, from the menu and from the status bar.
    form.Web1->setUrl(QUrl(QStringLiteral("about:blank")));
    ASSERT_TRUE(form.command(cmd::mnuDownList) && form.command(cmd::mnuDownList)->isEnabled());
    form.command(cmd::mnuDownList)->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Web1->url().fileName() == QLatin1String("pane.htm"); }, 30000));
    EXPECT_TRUE(paneText(form).contains(QStringLiteral("第1章 出山"))) << paneText(form).toStdString();
    EXPECT_TRUE(form.command(cmd::Toolbar1::AllReNew)->isVisible());
    EXPECT_FALSE(form.command(cmd::Toolbar1::Stop)->isVisible());

    form.tvwBar->setCurrentIndex(form.book().tree().indexOf(node));

    ASSERT_TRUE(QTest::qWaitFor([&] { return form.book().list().count() == 3; }, 30000));
    form.book().clearListSelection();
    form.book().selectRow(1, true);
    form.book().setCurrentRow(1);
    form.book().ListView1_ItemClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Web1->url().query() == QLatin1String("op=read"); }, 30000));
    EXPECT_EQ(form.book().tree().node(node).text, QStringLiteral("星辰变(2)"));
}

TEST_F(UpdateRun, AfterAParallelRunEveryCellTheStatusTextAndTheTreeShowTheEnd)
{
    addSiteNovel("/n2", "000002", QStringLiteral("远行记"), 40, QStringLiteral("远行"));
    ctx->settings.MultGetNums = "8";

    frmBook form(*ctx, *registry, app::Assembly::assemble);
    start(form);
    form.command(cmd::Toolbar1::AllReNew)->trigger();
    ASSERT_TRUE(testsupport::waitForRuns());

    // The cells of the page on screen were marked in batches; once the run has ended every one shows its end.
    int done = -1;
    auto countDone = [&] {
        form.Web1->page()->runJavaScript(
            QStringLiteral("Array.prototype.filter.call(document.querySelectorAll('td[id^=downloadview]'),"
                           "function(e){return e.innerHTML=='下载成功';}).length"),
            QWebEngineScript::ApplicationWorld, [&](const QVariant& v) { done = v.toInt(); });
    };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            countDone();
            QTest::qWait(50);
            return done == 40;
        },
        30000))
        << done;
    expectEveryCell(form, 40, QStringLiteral("下载成功"));
    // The status bar shows the run's last text, and the novel's node its forty unread chapters.
    EXPECT_EQ(form.book().statusText(1), QStringLiteral("共有40个新章节"));
    EXPECT_EQ(form.panels[0]->text(), form.book().statusText(1));
    EXPECT_EQ(form.book().tree().node(form.book().tree().indexOfKey("栏目000002")).text, QStringLiteral("远行记(40)"));
}

// With parallel slots a chapter left waiting by an earlier run is queued again, and the progress page is shown a
// second time: the run neither waits for the pane nor touches what a finished call left behind.
TEST_F(UpdateRun, UpdateAllWithAWaitingChapterNeverWaitsForThePane)
{
    addSiteNovel("/n3", "000003", QStringLiteral("归途"), 4, QStringLiteral("归途"));
    ctx->settings.MultGetNums = "4";
    // Chapter 1 was queued by an earlier run that ended before its text came.
    ASSERT_TRUE(core::ExecuteSQL(ctx->DBConnection,
                                 "insert into book_novelcontent(NovelID,Title,ComeFrom,Displayorder,bIsRead,WordNums) "
                                 "values('000003','第1章 归途',?,1,'0',null)",
                                 {server.url("/n3/c1.htm")}));

    frmBook form(*ctx, *registry, app::Assembly::assemble);
    start(form);
    // A long progress page, which the pane takes a while to have in.
    QString model = update::ProgressPage::loadModel();
    model.replace(QRegularExpression("<body[^>]*>", QRegularExpression::CaseInsensitiveOption),
                  "$&<div style=\"display:none\">" + QString(400000, QChar(0x5B57)) + "</div>");
    form.book().state.DownListModel = model;
    // Whether the pane was still loading the progress page when the first chapter was asked for.
    int loadingAtFirstChapter = -1;
    server.onRequest = [&](const testsupport::FixtureRequest& r) {
        if (loadingAtFirstChapter < 0 && r.target.startsWith("/n3/c"))
            loadingAtFirstChapter = form.isPaneLoading();
    };
    form.command(cmd::Toolbar1::AllReNew)->trigger();
    ASSERT_TRUE(testsupport::waitForRuns());
    server.onRequest = nullptr;

    EXPECT_EQ(loadingAtFirstChapter, 1);
    core::Recordset rs;
    rs.open(ctx->DBConnection, "select count(*) from book_novelcontent where NovelID='000003' and WordNums>0");
    EXPECT_EQ(rs.field(0).toInt(), 4);
    rs.open(ctx->DBConnection, "select count(*) from book_novelcontent where NovelID='000003'");
    EXPECT_EQ(rs.field(0).toInt(), 4);
    // Once the page is in, its cells (the three new chapters and the waiting one after them) show what the run
    // stored while it loaded.
    const QStringList expected = {"downloadview1=下载成功", "downloadview2=下载成功", "downloadview3=下载成功",
                                  "downloadview4=下载成功"};
    auto onScreen = [&] {
        return testsupport::runScript(
                   *form.Web1->page(),
                   QStringLiteral("Array.prototype.map.call(document.querySelectorAll('td[id^=downloadview]'),"
                                  "function(e){return e.id+'='+e.innerHTML;}).join('|')"))
            .split(QLatin1Char('|'));
    };
    (void)QTest::qWaitFor([&] { return onScreen() == expected; }, 30000);
    EXPECT_EQ(onScreen(), expected);
}

// Updating every novel keeps each novel's failures and shows them all at the end, first on the page: each novel with
// the page that failed (the contents page or which chapter) and its own cause, again at a double click on the status
// text; a chapter that failed is neither unread nor dated.
TEST_F(UpdateRun, UpdateAllShowsEveryNovelThatFailedAndWhy)
{
    addSiteNovel("/ok", "000011", QStringLiteral("好书"), 3, QStringLiteral("好"));
    server.addStatus("/ok/c2.htm", 404);
    addSiteNovel("/gone", "000012", QStringLiteral("失踪"), 1, QStringLiteral("失"));
    server.addStatus("/gone/", 404);
    addSiteNovel("/nolist", "000013", QStringLiteral("无目录"), 1, QStringLiteral("无"));
    server.addBytes("/nolist/", "<html><body>没有章节的页面</body></html>", "text/html; charset=utf-8");
    // A site that takes connections and never answers.
    addSiteNovel("/mute", "000014", QStringLiteral("沉默"), 1, QStringLiteral("默"));
    testsupport::FixtureResponse mute;
    mute.neverAnswer = true;
    server.add("/mute/", mute);
    ctx->settings.NovelConnTimeOut = "1";
    ctx->settings.MultGetNums = "4";

    frmBook form(*ctx, *registry, app::Assembly::assemble);
    start(form);
    form.command(cmd::Toolbar1::AllReNew)->trigger();
    ASSERT_TRUE(testsupport::waitForRuns());

    EXPECT_EQ(form.book().statusText(1), QStringLiteral("共有2个新章节；4本小说更新失败，双击此处查看"));
    // The pane shows the pages that failed, each with its cause; only the silent site names the network.
    auto expectFailuresFirst = [&] {
        ASSERT_TRUE(QTest::qWaitFor([&] { return paneText(form).contains(QStringLiteral("更新失败的小说")); }, 30000));
        const QString text = paneText(form);
        const QStringList lines = text.split(QLatin1Char('\n'));
        auto lineOf = [&](const QString& name) {
            for (const QString& l : lines)
                if (l.startsWith(name))
                    return l;
            return QString();
        };
        EXPECT_EQ(lineOf(QStringLiteral("好书")), QStringLiteral("好书\t第2章 好\t网页不存在（HTTP 404）"));
        EXPECT_EQ(lineOf(QStringLiteral("失踪")), QStringLiteral("失踪\t目录页\t目录页不存在（HTTP 404）"));
        EXPECT_EQ(lineOf(QStringLiteral("无目录")),
                  QStringLiteral("无目录\t目录页\t目录页中没有找到章节，请检查目录的开始和结束标记"));
        EXPECT_EQ(lineOf(QStringLiteral("沉默")), QStringLiteral("沉默\t目录页\t网站没有响应（超时），请查看网络连接"));
        EXPECT_EQ(text.count(QStringLiteral("请查看网络连接")), 1);
        // Above the last novel's progress rows, not below them.
        if (text.contains(QStringLiteral("http://")))
            EXPECT_LT(text.indexOf(QStringLiteral("更新失败的小说")), text.indexOf(QStringLiteral("http://")));
    };
    expectFailuresFirst();
    // Another page in the pane; a double click on the status text brings the failures back, first.
    form.Web1->setHtml(QStringLiteral("<html><body>别的页面</body></html>"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return paneText(form) == QStringLiteral("别的页面"); }, 30000));
    QLabel* panel = form.statusBar()->findChildren<QLabel*>().value(0);
    ASSERT_TRUE(panel);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->text().contains(QStringLiteral("双击此处查看")); }, 30000));
    QTest::mouseDClick(panel, Qt::LeftButton);
    expectFailuresFirst();

    // The failed chapter waits for the next update: no download time, and not among the unread.
    core::Recordset rs;
    rs.open(
        ctx->DBConnection,
        "select DownDate, DownTime, WordNums from book_novelcontent where NovelID='000011' and Title like '第2章%'");
    ASSERT_FALSE(rs.atEnd());
    EXPECT_TRUE(rs.field(0).isNull());
    EXPECT_TRUE(rs.field(1).isNull());
    EXPECT_TRUE(rs.field(2).isNull());
    EXPECT_EQ(form.book().tree().node(form.book().tree().indexOfKey("栏目000011")).text, QStringLiteral("好书(2)"));
}

TEST_F(UpdateRun, AFeedNamesANamelessNovelInTheTreeAndTheListAtOnce)
{
    QString feed = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\"><channel>"
                                  "<title>订阅小说</title>");
    for (int i = 1; i <= 2; ++i) {
        const QString path = QStringLiteral("/f/c%1.htm").arg(i);
        feed += QStringLiteral("<item><title>第%1章</title><link>%2</link></item>").arg(i).arg(server.url(path));
        server.addBytes(path,
                        QStringLiteral("<html><body><div id=content>第%1章的正文</div></body></html>").arg(i).toUtf8(),
                        "text/html; charset=utf-8");
    }
    server.addBytes("/f/rss.xml", (feed + QStringLiteral("</channel></rss>")).toUtf8(), "text/xml");
    ASSERT_TRUE(core::ExecuteSQL(ctx->DBConnection,
                                 "insert into book_novel (NovelID, NovelName, ListUrl, ContentStart, ContentEnd, "
                                 "bIsEnd, Displayorder) values ('000001', '新小说1', ?, '<div id=content>', '</div>', "
                                 "'0', 1)",
                                 {server.url("/f/rss.xml")}));
    ctx->settings.NovelConnTimeOut = "5";
    ctx->settings.DelayTime = "0";

    frmBook form(*ctx, *registry, app::Assembly::assemble);
    start(form);
    ASSERT_EQ(form.book().tree().selectedKey(), QStringLiteral("栏目")); // the list shows the novel rows
    form.command(cmd::Toolbar1::AllReNew)->trigger();
    ASSERT_TRUE(testsupport::waitForRuns());

    const int node = form.book().tree().indexOfKey("栏目000001");
    EXPECT_TRUE(form.book().tree().node(node).text.startsWith(QStringLiteral("订阅小说")))
        << form.book().tree().node(node).text.toStdString();
    const int row = form.book().list().positionOfKey("栏目000001");
    ASSERT_GE(row, 1);
    EXPECT_EQ(form.book().list().row(row).cells[0], QStringLiteral("订阅小说"));
}

// Closing the window while a run waits for its chapters stops the run; the window closes by itself once the run has
// ended, with every chapter stored so far kept and none half-applied.
TEST_F(UpdateRun, AWindowClosedDuringARunStopsItAndClosesOnceItHasEnded)
{
    constexpr int kChapters = 40;
    addSiteNovel("/n1", "000001", QStringLiteral("星辰变"), kChapters, QStringLiteral("出山"));
    for (int i = 1; i <= kChapters; ++i) {
        testsupport::FixtureResponse slow;
        slow.body = QStringLiteral("<html><body><div id=content>第%1章的正文</div></body></html>").arg(i).toUtf8();
        slow.contentType = "text/html; charset=utf-8";
        slow.delayMs = 150; // the close lands while chapters are still on their way
        server.add(QStringLiteral("/n1/c%1.htm").arg(i), slow);
    }
    ctx->settings.DelayTime = "0";

    frmBook form(*ctx, *registry, app::Assembly::assemble);
    start(form);
    form.command(cmd::Toolbar1::AllReNew)->trigger();
    ASSERT_TRUE(form.book().bIsDownloading);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.hits(QStringLiteral("/n1/c1.htm")) > 0; }, 30000));

    EXPECT_FALSE(form.close()); // refused while the run goes on; the run sees Stop
    EXPECT_TRUE(form.isVisible());
    ASSERT_TRUE(testsupport::waitForRuns());
    EXPECT_FALSE(form.book().bIsDownloading);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.isVisible(); }, 30000));
    core::Recordset rs;
    rs.open(ctx->DBConnection, "select count(*) from book_novelcontent where NovelID='000001' and WordNums>0");
    EXPECT_LT(rs.field(0).toInt(), kChapters);
    // Every chapter stored has its page; none stands half-applied.
    rs.open(ctx->DBConnection, "select id from book_novelcontent where NovelID='000001' and WordNums>0");
    for (; !rs.atEnd(); rs.MoveNext())
        EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("chm/000001/%1.htm").arg(rs.field(0).toLongLong()))));
}

// Every command that starts a run returns at the run's first wait while the run goes on in its task, and Stop ends
// the run there.
TEST_F(UpdateRun, EveryRunCommandReturnsAtItsFirstWaitAndStopEndsTheRun)
{
    // A site that reads every request and answers none.
    testsupport::FixtureResponse silent;
    silent.neverAnswer = true;
    server.add("/hang/", silent);
    server.add("/hang/c1.htm", silent);
    ASSERT_TRUE(core::ExecuteSQL(ctx->DBConnection, "insert into dic_noveltype (DM, MC) values ('01', '玄幻')"));
    ASSERT_TRUE(core::ExecuteSQL(ctx->DBConnection,
                                 "insert into book_novel (NovelID, NovelName, ListUrl, ListStart, ListEnd, LB, bIsEnd, "
                                 "Displayorder) values ('000001', '星辰变', ?, '<ul>', '</ul>', '01', '0', 1)",
                                 {server.url("/hang/")}));
    ASSERT_TRUE(
        core::ExecuteSQL(ctx->DBConnection,
                         "insert into book_novelcontent (NovelID, Title, ComeFrom, DownDate, DownTime, bIsRead, "
                         "displayorder, WordNums) values ('000001', '第1章', ?, '2026-12-01', '08:00:00', '0', "
                         "1, 0)",
                         {server.url("/hang/c1.htm")}));
    ctx->settings.bIsNovelPicDown = "0";

    frmBook form(*ctx, *registry, app::Assembly::assemble);
    start(form);
    auto selectNode = [&](const QString& key, int rows) {
        form.tvwBar->setCurrentIndex(form.book().tree().indexOf(form.book().tree().indexOfKey(key)));
        return QTest::qWaitFor([&] { return form.book().list().count() == rows; }, 30000);
    };
    auto selectFirstRow = [&] {
        form.book().clearListSelection();
        form.book().selectRow(1, true);
        form.book().setCurrentRow(1);
    };
    enum Where { Novel, Chapter, Category, NovelRow, Anywhere };
    const struct
    {
        core::CommandName name;
        Where where;
    } cases[] = {
        // 作者等信息 of one novel asks first and needs the site's information markers; its run is the one
        // 分卷名称 starts.
        {cmd::mnuReNew, Novel},
        {cmd::mnuVolumeReNew, Novel},
        {cmd::mnuEqual, Novel},
        {cmd::extContentReNew, Chapter},
        {cmd::mnuReNewLB, Category},
        {cmd::mnuVolumeBatchReNew, NovelRow},
        {cmd::mnuOtherInfoBatchReNew, NovelRow},
        {cmd::mnuAllReNew, Anywhere},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toString().toStdString());
        switch (c.where) {
        case Novel:
        case Chapter:
            ASSERT_TRUE(selectNode(QStringLiteral("栏目000001"), 1));
            if (c.where == Chapter)
                selectFirstRow();
            break;
        case Category:
            ASSERT_TRUE(selectNode(QStringLiteral("组别01"), 1));
            break;
        case NovelRow:
            ASSERT_TRUE(selectNode(QStringLiteral("栏目"), 1));
            selectFirstRow();
            break;
        case Anywhere:
            break;
        }
        QAction* action = form.command(c.name);
        ASSERT_TRUE(action && action->isEnabled());
        const int asked = server.requests().size();
        action->trigger();
        // Back at once: the run waits for the silent site in its task.
        EXPECT_TRUE(form.book().bIsDownloading);
        EXPECT_EQ(core::openTasks(), 1);
        EXPECT_TRUE(QTest::qWaitFor([&] { return server.requests().size() > asked; }, 30000));
        form.command(cmd::mnuStop)->trigger();
        ASSERT_TRUE(testsupport::waitForRuns());
        EXPECT_FALSE(form.book().bIsDownloading);
    }
}

// New chapters found while the reader reads one: only the chapter list is filled again. The chapter read and its
// selection stay, a stored chapter's row shows its download time at once, and the tree and the status bar count
// the same unread chapters (a chapter that failed is not among them).
TEST_F(UpdateRun, TheChapterBeingReadStaysWhileItsNovelGetsNewChapters)
{
    addSiteNovel("/n1", "000001", QStringLiteral("星辰变"), 3, QStringLiteral("出山"));
    ctx->settings.DelayTime = "0";
    ASSERT_EQ(ctx->settings.MultGetNums, "5"); // the parallel path
    frmBook form(*ctx, *registry, app::Assembly::assemble);
    start(form);
    const int node = form.book().tree().indexOfKey("栏目000001");
    form.tvwBar->setCurrentIndex(form.book().tree().indexOf(node));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.book().selectedNovelId() == "000001"; }, 30000));
    form.command(cmd::mnuReNew)->trigger();
    ASSERT_TRUE(testsupport::waitForRuns());
    ASSERT_EQ(form.book().list().count(), 3);

    // The reader opens chapter 2.
    form.book().clearListSelection();
    form.book().selectRow(2, true);
    form.book().setCurrentRow(2);
    form.book().ListView1_ItemClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Web1->url().query() == QLatin1String("op=read"); }, 30000));
    const QUrl reading = form.Web1->url();

    // Two new chapters; the fifth answers 404.
    serveNovel("/n1", 5, QStringLiteral("出山"));
    server.addStatus("/n1/c5.htm", 404);
    QList<QUrl> navigated;
    QObject::connect(&form.book(), &mainwindow::BookWindow::navigate, &form,
                     [&](const QUrl& url) { navigated << url; });
    form.command(cmd::mnuReNew)->trigger();
    ASSERT_TRUE(testsupport::waitForRuns());

    ASSERT_EQ(form.book().list().count(), 5);
    for (const QUrl& url : std::as_const(navigated))
        EXPECT_NE(url.fileName().toLower(), "list.htm") << url.toString().toStdString();
    EXPECT_EQ(form.Web1->url(), reading);
    EXPECT_TRUE(form.book().isRowSelected(2));
    EXPECT_FALSE(form.book().isRowSelected(4));
    EXPECT_EQ(form.book().currentPosition(), 2);
    const mainwindow::BookListModel& list = form.book().list();
    EXPECT_TRUE(list.row(4).cells[1].startsWith(QDate::currentDate().toString("yyyy-MM-dd")))
        << list.row(4).cells[1].toStdString();
    EXPECT_TRUE(list.row(5).cells[1].trimmed().isEmpty()); // failed: no download time
    EXPECT_EQ(form.book().tree().node(node).text, QStringLiteral("星辰变(3)"));
    EXPECT_EQ(form.book().statusText(4), QStringLiteral("5篇章节,3篇未读"));
    // Clicking the novel again shows the same.
    form.book().CurNodeIndex = -1;
    form.book().tvwBar_NodeClick(node);
    EXPECT_EQ(form.book().statusText(4), QStringLiteral("5篇章节,3篇未读"));
    EXPECT_TRUE(form.book().list().row(4).cells[1].startsWith(QDate::currentDate().toString("yyyy-MM-dd")));
}

// A new novel's contents page is empty: the progress page takes the pane, with one slot or several, whether the
// page had answered before the run asked for the pane or answers after.
TEST_F(UpdateRun, AnEmptyContentsPageGivesWayToTheProgressPage)
{
    const struct
    {
        QString folder, id, lanes;
        bool pageAnsweredFirst;
    } cases[] = {{"/e1", "000001", "1", true}, {"/e2", "000002", "5", false}};
    for (const auto& c : cases) {
        addSiteNovel(c.folder, c.id, QStringLiteral("新书") + c.id, 2, QStringLiteral("开篇"));
        dir.write("chm/" + c.id + "/List.htm", QByteArray()); // as 新增小说 leaves it
    }
    ctx->settings.DelayTime = "0";
    frmBook form(*ctx, *registry, app::Assembly::assemble);
    start(form);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lanes.toStdString());
        ctx->settings.MultGetNums = c.lanes;
        form.tvwBar->setCurrentIndex(form.book().tree().indexOf(form.book().tree().indexOfKey("栏目" + c.id)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.Web1->url().fileName() == QLatin1String("List.htm"); }, 30000));
        if (c.pageAnsweredFirst)
            ASSERT_TRUE(QTest::qWaitFor([&] { return form.paneText() == frmBook::PaneText::Empty; }, 30000));
        form.command(cmd::mnuReNew)->trigger();
        ASSERT_TRUE(testsupport::waitForRuns());
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return form.Web1->url().fileName() == QLatin1String("pane.htm") &&
                       paneText(form).contains(QStringLiteral("第2章 开篇"));
            },
            30000))
            << form.Web1->url().toString().toStdString();
    }
}

// The first update of a session reads the novel's information (author) by the site's rule set: the rules are
// loaded at start-up, and the add-novel dialog and the update use the same set.
TEST_F(UpdateRun, TheFirstUpdateOfANewNovelReadsItsInformation)
{
    serveNovel("/n7", 2, QStringLiteral("启程"), QStringLiteral("<p>作者：<span id=author>林风</span></p>"));
    core::SiteSignRecord rule;
    rule.name = QStringLiteral("测试站");
    rule.url = server.root() + "/";
    rule.ListStart = "<!--LIST START-->";
    rule.ListEnd = "<!--LIST END-->";
    rule.ContentStart = "<div id=content>";
    rule.ContentEnd = "</div>";
    rule.BriefUrlStart = "#";
    rule.BriefUrlEnd = "#";
    rule.AuthorStart = "<span id=author>";
    rule.AuthorEnd = "</span>";
    ASSERT_TRUE(core::WriteTextFile(core::GetSiteSignDataTableXML({rule}), dir.file("sitesign.xml")));
    ctx->settings.NovelConnTimeOut = "5";
    ctx->settings.bIsNovelPicDown = "0";
    ctx->settings.bIsNovelNewDown = "1";
    ctx->settings.DelayTime = "0";

    frmBook form(*ctx, *registry, app::Assembly::assemble);
    start(form);
    testsupport::onModalDialog<library::frmAddNovel>(&form, [&](library::frmAddNovel& d) {
        d.txtNovelName->setText(QStringLiteral("远山"));
        d.txtListUrl->setText(server.url("/n7/"));
        d.chkAutoRead->setChecked(true);
        d.cmdOK->click();
    });
    form.command(cmd::mnuNew)->trigger();
    ASSERT_TRUE(testsupport::waitForRuns());
    core::Recordset rs;
    rs.open(ctx->DBConnection, "select Author, NovelID from book_novel where NovelName='远山'");
    ASSERT_FALSE(rs.atEnd());
    EXPECT_EQ(rs.field(0).toString(), QStringLiteral("林风"));
    const QString id = rs.field(1).toString();
    rs.open(ctx->DBConnection, "select count(*) from book_novelcontent where NovelID=? and WordNums>0", {id});
    EXPECT_EQ(rs.field(0).toInt(), 2);
}

// Esc in the add-novel dialog cancels, also after a search result was chosen: no update of the novel selected in
// the main window starts.
TEST_F(UpdateRun, EscInTheAddNovelDialogAfterAChosenResultCancels)
{
    addSiteNovel("/n1", "000001", QStringLiteral("星辰变"), 1, QStringLiteral("出山"));
    ctx->SearchNovelNames = {QStringLiteral("斗破苍穹-甲站")};
    ctx->SearchListUrls = {server.url("/dp/")};
    ctx->SearchNewestChapters = {QStringLiteral("第一章")};
    ctx->bIsSearchResultEmpty = false;
    frmBook form(*ctx, *registry, app::Assembly::assemble);
    start(form);
    form.tvwBar->setCurrentIndex(form.book().tree().indexOf(form.book().tree().indexOfKey("栏目000001")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.book().selectedNovelId() == "000001"; }, 30000));
    bool addShown = false;
    testsupport::onModalDialog<sites::frmUrlSelect>(&form, [](sites::frmUrlSelect& d) {
        d.ListView1->topLevelItem(0)->setSelected(true);
        d.cmdOK->click();
    });
    testsupport::onModalDialog<library::frmAddNovel>(&form, [&](library::frmAddNovel& d) {
        addShown = true;
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    QAction* last = form.command(cmd::mnuLastSearch);
    ASSERT_TRUE(last && last->isEnabled());
    last->trigger();
    ASSERT_TRUE(addShown);
    EXPECT_TRUE(ctx->bIsCancel);
    EXPECT_FALSE(form.book().bIsDownloading);
    EXPECT_EQ(core::openTasks(), 0);
    EXPECT_EQ(server.hits("/n1/"), 0);
    core::Recordset rs;
    rs.open(ctx->DBConnection, "select count(*) from book_novel");
    EXPECT_EQ(rs.field(0).toInt(), 1);
}

// The chapter style chosen in 参数设置 holds across starts: the next start reads it from book.ini, 参数设置 shows it,
// and the chapters a download stores after that start are written from its template.
TEST_F(UpdateRun, TheChosenChapterStyleHoldsAcrossAStart)
{
    dir.write("usermodel/我的样式/chaptermodel.htm",
              core::charset::toGbk("<html><head><title>[[title]]</title></head><body class=\"mine\">"
                                   "<!--BookContent Start-->[[Content]]<!--BookContent End--></body></html>"));
    const struct
    {
        const char* style;
        const char* body; // the body tag of its chapter pages
    } styles[] = {
        {"简洁样式", "<body class=\"pv-page pv-simple\">"},
        {"外框样式", "<body class=\"pv-page pv-framed\">"},
        {"我的样式", "<body class=\"mine\">"},
        {"普通样式", "<body class=\"pv-page pv-plain\">"},
    };
    window.reset(); // each start below makes its own window over its own context
    int novel = 0;
    for (const auto& s : styles) {
        const QString style = QString::fromUtf8(s.style);
        SCOPED_TRACE(s.style);
        {
            frmBook form(*ctx, *registry, app::Assembly::assemble);
            start(form);
            bool chosen = false;
            testsupport::onModalDialog<tools::frmBookSet>(&form, [&](tools::frmBookSet& d) {
                d.cboArticleStyle->setCurrentIndex(d.cboArticleStyle->findText(style));
                chosen = d.cboArticleStyle->currentText() == style;
                d.cmdOK->click();
            });
            form.command(cmd::mnuProp)->trigger();
            ASSERT_TRUE(chosen);
        }
        EXPECT_EQ(core::GetIniString(*ctx, "Main", "ArticleStyle").toStdString(), s.style);

        // The program starts again on the same data folder.
        registry = std::make_unique<core::Registry>(dir.file(QStringLiteral("registry.ini")));
        ctx = std::make_unique<core::ProgramContext>(dir.path());
        ctx->setMessageSink(&sink);
        ASSERT_EQ(app::Startup::loadSettingsAndDatabase(*ctx, *registry), app::Startup::Result::Ok);
        frmBook form(*ctx, *registry, app::Assembly::assemble);
        start(form);
        EXPECT_EQ(ctx->settings.ArticleStyle.toStdString(), s.style);
        QString shown;
        testsupport::onModalDialog<tools::frmBookSet>(&form, [&](tools::frmBookSet& d) {
            shown = d.cboArticleStyle->currentText();
            d.cmdCancel->click();
        });
        form.command(cmd::mnuProp)->trigger();
        EXPECT_EQ(shown.toStdString(), s.style);

        const QString id = QStringLiteral("%1").arg(++novel, 6, 10, QLatin1Char('0'));
        addSiteNovel(QStringLiteral("/s%1").arg(novel), id, QStringLiteral("书%1").arg(novel), 1,
                     QStringLiteral("开篇"));
        ASSERT_TRUE(form.book().FillNavTree());
        form.command(cmd::Toolbar1::AllReNew)->trigger();
        ASSERT_TRUE(testsupport::waitForRuns());
        core::Recordset rs;
        ASSERT_TRUE(rs.open(ctx->DBConnection, "select id from book_novelcontent where NovelID=?", {id}));
        ASSERT_FALSE(rs.atEnd());
        const QString page =
            core::ReadPageFile(dir.file(QStringLiteral("chm/%1/%2.htm").arg(id, rs.field(0).toString())));
        EXPECT_TRUE(page.contains(QString::fromUtf8(s.body))) << page.left(600).toStdString();
        EXPECT_TRUE(page.contains(QStringLiteral("秦羽站在山顶"))) << page.left(600).toStdString();
        EXPECT_EQ(core::GetIniString(*ctx, "Main", "ArticleStyle").toStdString(), s.style);
    }
}
