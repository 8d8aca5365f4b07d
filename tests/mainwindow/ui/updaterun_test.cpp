#include "libraryfixture.h"

#include "app/assembly.h"
#include "app/runjoin.h"
#include "app/startup.h"
#include "chapters/ui/frmcontentsel.h"
#include "core/data/bookmarkanchors.h"
#include "core/commands/chapternames.h"
#include "core/commands/librarynames.h"
#include "core/commands/readingnames.h"
#include "core/commands/runnames.h"
#include "core/commands/sitesnames.h"
#include "core/commands/toolbarnames.h"
#include "core/commands/toolsnames.h"
#include "core/commands/windownames.h"
#include "core/library/contentsbehind.h"
#include "core/library/contentsfailures.h"
#include "core/data/datatablexml.h"
#include "core/storage/dbaccess.h"
#include "core/storage/fileroutines.h"
#include "core/storage/filesafety.h"
#include "core/library/novelqueries.h"
#include "core/storage/novelrecord.h"
#include "core/tasks/task.h"
#include "core/text/charset.h"
#include "core/html/htmldocument.h"
#include "core/html/htmlelement.h"
#include "core/library/settingsstore.h"
#include "core/text/stringroutines.h"
#include "core/text/webroutines.h"
#include "download/chapterpagewriter.h"
#include "download/chapterredownloader.h"
#include "download/downloadservice.h"
#include "download/novelpagewriter.h"
#include "download/pagetemplates.h"
#include "library/librarycommands.h"
#include "library/ui/deleteconfirm.h"
#include "library/ui/frmaddnovel.h"
#include "mainwindow/chrome/frmmessage.h"
#include "mainwindow/missingpage.h"
#include "mainwindow/ui/bookchrome.h"
#include "mainwindow/ui/frmbook.h"
#include "mainwindow/ui/panepage.h"
#include "reading/bookmarkservice.h"
#include "sites/ui/frmurlselect.h"
#include "support/browserprobe.h"
#include "support/dayspan.h"
#include "support/fixtureserver.h"
#include "support/focus.h"
#include "support/modaldialog.h"
#include "support/relayproxy.h"
#include "support/renderend.h"
#include "support/runend.h"
#include "support/scopedhook.h"
#include "tools/ui/frmbookset.h"
#include "update/chapterfailures.h"
#include "update/chaptersync.h"
#include "update/failurereport.h"
#include "update/novelupdater.h"
#include "update/progresspage.h"
#include "update/updaterunner.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTcpServer>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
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
    void serveNovel(const QString& folder, int chapters, const QString& title, const QString& header = QString(),
                    int chapterDelayMs = 0, int contentsDelayMs = 0)
    {
        const auto serve = [this](const QString& path, const QString& page, int delayMs) {
            testsupport::FixtureResponse r;
            r.body = page.toUtf8();
            r.contentType = "text/html; charset=utf-8";
            r.delayMs = delayMs;
            server.add(path, r);
        };
        QString contents = QStringLiteral("<html><head><title>目录</title></head><body>") + header +
                           QStringLiteral("<!--LIST START--><ul>");
        for (int i = 1; i <= chapters; ++i) {
            const QString path = folder + QStringLiteral("/c%1.htm").arg(i);
            contents += QStringLiteral("<li><a href=\"%1\">第%2章 %3</a></li>").arg(path).arg(i).arg(title);
            serve(path,
                  QStringLiteral("<html><head><title>第%1章</title></head><body><div id=content>"
                                 "第%1章的正文：秦羽站在山顶，望着远方连绵的群山。</div></body></html>")
                      .arg(i),
                  chapterDelayMs);
        }
        contents += QStringLiteral("</ul><!--LIST END--></body></html>");
        serve(folder + QLatin1Char('/'), contents, contentsDelayMs);
    }

    testsupport::FixtureServer server;

    // The program ends and starts again on the same data folder: a new context reads the library and the settings
    // from the files, and nothing the last one held in memory.
    void restart()
    {
        window.reset();
        ctx.reset();
        ctx = std::make_unique<core::ProgramContext>(dir.path());
        ctx->setMessageSink(&sink);
        ASSERT_EQ(app::Startup::loadSettingsAndDatabase(*ctx, *registry), app::Startup::Result::Ok);
        ctx->settings.bIsAutoAllReNew = "0";
        ctx->settings.NovelConnTimeOut = "5";
        ctx->settings.bIsNovelPicDown = "0";
        ctx->settings.DelayTime = "0";
    }

    // The assembled window, loaded and shown.
    static void start(frmBook& form)
    {
        form.Form_Load();
        form.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form.book().bIsLoading; }, 30000));
    }

    // Closes the window while its run goes on: the close is refused, the run sees Stop and ends, and the window then
    // closes by itself.
    static void closeDuringTheRun(frmBook& form)
    {
        EXPECT_FALSE(form.close());
        EXPECT_TRUE(form.isVisible());
        ASSERT_TRUE(testsupport::waitForRuns());
        EXPECT_FALSE(form.book().bIsDownloading);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form.isVisible(); }, 60000));
    }
    // Clicks the novel's node, and waits until the window shows the novel.
    static bool selectNovel(frmBook& form, const QString& id)
    {
        form.tvwBar->setCurrentIndex(form.book().tree().indexOf(form.book().tree().indexOfKey("栏目" + id)));
        return QTest::qWaitFor([&] { return form.book().selectedNovelId() == id; }, 30000);
    }
    // Updates the novel as the reader does: its node clicked, then 更新小说; returns once the run has ended.
    static bool updateNovel(frmBook& form, const QString& id)
    {
        if (!selectNovel(form, id))
            return false;
        form.command(cmd::mnuReNew)->trigger();
        return testsupport::waitForRuns();
    }
    // The reader opens the chapter at the list's position, and the pane shows it. As a reader does, it first lets a
    // progress page still coming in arrive: on a busy machine the web view's very first page can be taken in after a
    // page asked for later.
    static bool readRow(frmBook& form, int position)
    {
        if (!QTest::qWaitFor([&] { return !form.isPaneLoading(); }, 60000))
            return false;
        clickRow(form, position);
        return QTest::qWaitFor(
            [&] {
                return form.Web1->url().query() == QLatin1String("op=read") &&
                       testsupport::runScript(*form.Web1->page(), QStringLiteral("location.search")) ==
                           QLatin1String("?op=read");
            },
            60000);
    }

    // The row at the list's position clicked as the reader clicks it.
    static void clickRow(frmBook& form, int position)
    {
        form.book().clearListSelection();
        form.book().selectRow(position, true);
        form.book().setCurrentRow(position);
        form.book().ListView1_ItemClick();
    }
    // Clicks the chapter at the list's position, and waits for the pane to show the notice headed `heading` in place
    // of its page; false when it does not come.
    static bool showsNotice(frmBook& form, int position, const QString& heading)
    {
        clickRow(form, position);
        return QTest::qWaitFor(
            [&] {
                return mainwindow::MissingPage::pageTitle(form.Web1->url()) == heading &&
                       testsupport::runScript(*form.Web1->page(), QStringLiteral("document.title")) == heading;
            },
            30000);
    }

    // The pane's page as a browser decodes it: by the charset the file declares.
    QString paneFile()
    {
        const QByteArray bytes = dir.read("temp/pane.htm");
        const QString declared = core::DeclaredPageCharset(QString::fromLatin1(bytes));
        return declared.isEmpty() ? QString::fromUtf8(bytes) : core::charset::decode(bytes, declared);
    }
    // The pane's text once its page has come whole: on a busy machine a long page is read in parts, and a wait for
    // its first lines would otherwise read a page whose last rows are still to come.
    static QString paneText(frmBook& form)
    {
        return testsupport::runScript(
            *form.Web1->page(),
            QStringLiteral("document.readyState == 'complete' && document.body ? document.body.innerText : ''"));
    }
    // What the pane's engine was asked and what it reported, said when the pane does not come to the page a test
    // waits for: each navigation as the engine checks it (its kind), each load's start and end. Kept past the
    // window, whose going may still report.
    static std::shared_ptr<QStringList> recordPane(frmBook& form)
    {
        auto log = std::make_shared<QStringList>();
        const auto check = form.page()->beforeNavigate;
        form.page()->beforeNavigate = [log, check](const QUrl& url, QWebEnginePage::NavigationType type) {
            log->append(QStringLiteral("checked %1 %2").arg(int(type)).arg(url.toString().right(40)));
            return check && check(url, type);
        };
        QObject::connect(form.Web1->page(), &QWebEnginePage::loadingChanged, &form,
                         [log](const QWebEngineLoadingInfo& info) {
                             log->append(QStringLiteral("load %1 %2 %3")
                                             .arg(int(info.status()))
                                             .arg(info.url().toString().right(40), info.errorString()));
                         });
        return log;
    }
    // The site's novel 000001 of `chapters` chapters, stored by 更新小说 in the window, which is shown.
    void storeSiteNovel(frmBook& form, const QString& folder, const QString& name, int chapters, const QString& title)
    {
        addSiteNovel(folder, "000001", name, chapters, title);
        ctx->settings.DelayTime = "0";
        start(form);
        ASSERT_TRUE(updateNovel(form, "000001"));
        ASSERT_EQ(form.book().list().count(), chapters);
    }
    // The progress page comes into the pane and lists the chapter `title`.
    static bool showsProgressWith(frmBook& form, const QString& title)
    {
        return QTest::qWaitFor(
            [&] { return form.Web1->url().fileName() == QLatin1String("pane.htm") && paneText(form).contains(title); },
            30000);
    }
    // A chapter the novel stored before the run, read, with its text.
    void storeChapter(const QString& id, const QString& title, const QString& address, int order)
    {
        ASSERT_TRUE(core::ExecuteSQL(ctx->DBConnection,
                                     "insert into book_novelcontent(NovelID,Title,ComeFrom,DownDate,DownTime,bIsRead,"
                                     "displayorder,WordNums) values(?,?,?,'2026-01-01','08:00:00','1',?,100)",
                                     {id, title, address, order}));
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
        EXPECT_EQ(testsupport::settledOn(onScreen, expected, 30000), expected);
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
    std::optional<testsupport::ScopedHook<void(const testsupport::FixtureRequest&)>> hook;
    hook.emplace(server.onRequest, [&](const testsupport::FixtureRequest&) {
        deepestLevel = std::max(deepestLevel, QThread::currentThread()->loopLevel());
    });
    update->trigger(); // returns at the run's first wait; the window stays alive while it runs
    EXPECT_TRUE(form.book().bIsDownloading);
    ASSERT_TRUE(testsupport::waitForRuns());
    hook.reset();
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
    // The pane names its new page before the page is in: its text is waited for.
    QString shown;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return form.Web1->url().fileName() == QLatin1String("pane.htm") &&
                   (shown = paneText(form)).contains(QStringLiteral("第1章 出山"));
        },
        30000))
        << shown.toStdString();
    EXPECT_TRUE(form.command(cmd::Toolbar1::AllReNew)->isVisible());
    EXPECT_FALSE(form.command(cmd::Toolbar1::Stop)->isVisible());

    form.tvwBar->setCurrentIndex(form.book().tree().indexOf(node));

    ASSERT_TRUE(QTest::qWaitFor([&] { return form.book().list().count() == 3; }, 30000));
    ASSERT_TRUE(readRow(form, 1));
    EXPECT_EQ(form.book().tree().node(node).text, QStringLiteral("星辰变(2)"));
}

// The update at start-up begins once the pane's first page is in: the web engine starts on the window thread, and a
// run begun beside that start shares the thread with it at every turn.
TEST_F(UpdateRun, TheUpdateAtStartUpBeginsOnceThePanesFirstPageIsIn)
{
    addSiteNovel("/n1", "000001", QStringLiteral("星辰变"), 2, QStringLiteral("出山"));
    ctx->settings.DelayTime = "0";
    ctx->settings.bIsAutoAllReNew = "1";
    frmBook form(*ctx, *registry, app::Assembly::assemble);
    int loadsEnded = 0;
    QObject::connect(form.Web1, &QWebEngineView::loadFinished, &form, [&] { ++loadsEnded; });
    int endedAtTheRequest = -1;
    const testsupport::ScopedHook<void(const testsupport::FixtureRequest&)> hook(
        server.onRequest, [&](const testsupport::FixtureRequest&) {
            if (endedAtTheRequest < 0)
                endedAtTheRequest = loadsEnded;
        });
    start(form);
    ASSERT_TRUE(QTest::qWaitFor([&] { return endedAtTheRequest >= 0; }, 30000));
    EXPECT_GE(endedAtTheRequest, 1);
    ASSERT_TRUE(testsupport::waitForRuns());
    core::Recordset rs;
    rs.open(ctx->DBConnection, "select count(*) from book_novelcontent where NovelID='000001' and WordNums>0");
    EXPECT_EQ(rs.field(0).toInt(), 2);
}

// The progress page comes into the pane from the text it was shown with: the marks the run sent to it since are
// sent again whenever it comes in afresh, by the reader's 刷新 or after its renderer ended as a crash ends it.
TEST_F(UpdateRun, TheProgressPageKeepsItsMarksWhenItComesIntoThePaneAgain)
{
    addSiteNovel("/n1", "000001", QStringLiteral("星辰变"), 3, QStringLiteral("出山"));
    ctx->settings.DelayTime = "0";

    frmBook form(*ctx, *registry, app::Assembly::assemble);
    start(form);
    form.command(cmd::Toolbar1::AllReNew)->trigger();
    ASSERT_TRUE(testsupport::waitForRuns());
    ASSERT_TRUE(showsProgressWith(form, QStringLiteral("第3章 出山")));
    expectEveryCell(form, 3, QStringLiteral("下载成功"));
    const QUrl shown = form.Web1->url();

    const std::pair<const char*, std::function<void()>> comings[] = {
        {"刷新", [&] { form.command(cmd::tbrWeb::Refresh)->trigger(); }},
        {"renderer ended", [&] { ASSERT_TRUE(testsupport::endRenderer(*form.Web1->page())); }},
    };
    for (const auto& [what, bringBack] : comings) {
        SCOPED_TRACE(what);
        QSignalSpy loaded(form.Web1, &QWebEngineView::loadFinished);
        bringBack();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !loaded.isEmpty(); }, 60000));
        EXPECT_EQ(form.Web1->url(), shown);
        ASSERT_TRUE(showsProgressWith(form, QStringLiteral("第3章 出山")));
        expectEveryCell(form, 3, QStringLiteral("下载成功"));
    }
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
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            done = testsupport::askPage(*form.Web1->page(),
                                        QStringLiteral("Array.prototype.filter.call(document.querySelectorAll("
                                                       "'td[id^=downloadview]'),function(e){return e.innerHTML=="
                                                       "'下载成功';}).length"))
                       .value_or(-1)
                       .toInt();
            return done == 40;
        },
        30000))
        << done << " " << form.Web1->url().toString().toStdString() << "\n"
        << testsupport::runScript(*form.Web1->page(),
                                  QStringLiteral("Array.prototype.map.call(document.querySelectorAll("
                                                 "'td[id^=downloadview]'),function(e){return e.innerHTML;}).join('|')"))
               .toStdString()
        << "\n"
        << paneText(form).left(500).toStdString();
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
    std::optional<testsupport::ScopedHook<void(const testsupport::FixtureRequest&)>> hook;
    hook.emplace(server.onRequest, [&](const testsupport::FixtureRequest& r) {
        if (loadingAtFirstChapter < 0 && r.target.startsWith("/n3/c"))
            loadingAtFirstChapter = form.isPaneLoading();
    });
    form.command(cmd::Toolbar1::AllReNew)->trigger();
    ASSERT_TRUE(testsupport::waitForRuns());
    hook.reset();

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
    EXPECT_EQ(testsupport::settledOn(onScreen, expected, 30000), expected);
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
    ctx->settings.NovelConnTimeOut = "5"; // the sites that answer do so within it on a busy machine too
    ctx->settings.MultGetNums = "4";

    frmBook form(*ctx, *registry, app::Assembly::assemble);
    start(form);
    form.command(cmd::Toolbar1::AllReNew)->trigger();
    ASSERT_TRUE(testsupport::waitForRuns());

    EXPECT_EQ(form.book().statusText(1), QStringLiteral("共有2个新章节；4本小说更新失败，双击此处查看"));
    // The pane shows the pages that failed, each with its cause; only the silent site names the network.
    auto expectFailuresFirst = [&] {
        // The report first; the last novel's own page, below it, fills its cells as they come.
        (void)QTest::qWaitFor([&] { return paneText(form).count(QStringLiteral("请查看网络连接")) == 2; }, 30000);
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
        // Only for the silent site: its line, and the state of its contents page on its own page (the run's last).
        EXPECT_EQ(text.count(QStringLiteral("请查看网络连接")), 2);
        // Above the last novel's progress rows, not below them.
        if (text.contains(QStringLiteral("http://"))) {
            EXPECT_LT(text.indexOf(QStringLiteral("更新失败的小说")), text.indexOf(QStringLiteral("http://")));
        }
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

namespace {
// The run's report on screen: each heading with the novels under it, in order ("heading=name,name|…").
QString reportOnScreen(frmBook& form)
{
    return testsupport::runScript(
        *form.Web1->page(),
        QStringLiteral("Array.prototype.map.call(document.querySelectorAll('h3 + table[id$=novels]'), function(t) {"
                       " return t.previousElementSibling.innerText + '=' + Array.prototype.map.call(t.rows,"
                       " function(r) { return r.cells[0].innerText; }).join(','); }).join('|')"));
}
} // namespace

// Updating every novel files each novel of its report under the heading of its kind, and nowhere else, with one slot
// and four: a contents page that did not come under the failures, a novel stored with content markers that matched
// nothing under the notes, one whose picture did not come under the pictures, one whose contents page moved for good
// under the moves. A feed lists its items without list markers: updated, it is in no heading, under no old name; one
// without items fails without advice on markers; and the status asks to check markers only when a novel's markers need
// it.
TEST_F(UpdateRun, TheRunsReportFilesEachNovelUnderTheHeadingOfItsKind)
{
    const struct
    {
        QString lanes;
        bool markerFault;
    } cases[] = {{"1", true}, {"4", true}, {"1", false}, {"4", false}};
    const auto idOf = [](int round, int novel) {
        return QStringLiteral("00%1%2").arg(round, 2, 10, QLatin1Char('0')).arg(novel, 2, 10, QLatin1Char('0'));
    };
    for (int round = 1; round <= int(std::size(cases)); ++round) {
        const QString r = QString::number(round);
        // A feed, under the name a novel added without one gets, whose rule has list markers the feed lacks.
        QString feed = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\"><channel>"
                                      "<title>订阅%1</title>")
                           .arg(r);
        for (int i = 1; i <= 3; ++i) {
            const QString path = QStringLiteral("/r%1f/c%2.htm").arg(r).arg(i);
            feed += QStringLiteral("<item><title>第%1章</title><link>%2</link></item>").arg(i).arg(server.url(path));
            server.addBytes(
                path, QStringLiteral("<html><body><div id=content>第%1章的正文</div></body></html>").arg(i).toUtf8(),
                "text/html; charset=utf-8");
        }
        server.addBytes("/r" + r + "f/rss.xml", (feed + QStringLiteral("</channel></rss>")).toUtf8(), "text/xml");
        addSiteNovel("/r" + r + "f", idOf(round, 1), QStringLiteral("新小说") + r, 0, QString());
        ASSERT_TRUE(core::ExecuteSQL(ctx->DBConnection, "update book_novel set ListUrl=? where NovelID=?",
                                     {server.url("/r" + r + "f/rss.xml"), idOf(round, 1)}));
        // A contents page that moved for good.
        addSiteNovel("/r" + r + "old", idOf(round, 2), QStringLiteral("搬家") + r, 0, QString());
        serveNovel("/r" + r + "new", 2, QStringLiteral("搬"));
        server.addRedirect("/r" + r + "old/", server.url("/r" + r + "new/").toUtf8(), 301);
        // A chapter whose picture does not come.
        addSiteNovel("/r" + r + "p", idOf(round, 3), QStringLiteral("有图") + r, 1, QStringLiteral("图"));
        server.addBytes("/r" + r + "p/c1.htm",
                        QStringLiteral("<html><body><div id=content>第1章的正文：图在下面。<img src=\"/r%1p/a.jpg\">"
                                       "</div></body></html>")
                            .arg(r)
                            .toUtf8(),
                        "text/html; charset=utf-8");
        server.addStatus("/r" + r + "p/a.jpg", 404);
        // Content markers that match nothing, or a novel without a fault.
        addSiteNovel("/r" + r + "m", idOf(round, 4), QStringLiteral("无标志") + r, 1, QStringLiteral("标"));
        if (cases[round - 1].markerFault) {
            ASSERT_TRUE(core::ExecuteSQL(ctx->DBConnection,
                                         "update book_novel set ContentStart='<div id=nothing>' where NovelID=?",
                                         {idOf(round, 4)}));
        }
        // A contents page that does not come.
        addSiteNovel("/r" + r + "x", idOf(round, 5), QStringLiteral("失踪") + r, 1, QStringLiteral("失"));
        server.addStatus("/r" + r + "x/", 404);
        // A feed without items, after the others.
        addSiteNovel("/r" + r + "e", idOf(round, 6), QStringLiteral("空订阅") + r, 0, QString());
        server.addBytes("/r" + r + "e/rss.xml",
                        "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>空</title></channel></rss>",
                        "text/xml");
        ASSERT_TRUE(core::ExecuteSQL(ctx->DBConnection,
                                     "update book_novel set ListUrl=?, Displayorder=9 where NovelID=?",
                                     {server.url("/r" + r + "e/rss.xml"), idOf(round, 6)}));
    }
    ASSERT_TRUE(core::ExecuteSQL(ctx->DBConnection, "update book_novel set bIsEnd='1'"));
    ctx->settings.bIsNovelPicDown = "1";
    ctx->settings.DelayTime = "0";
    frmBook form(*ctx, *registry, app::Assembly::assemble);
    start(form);
    for (int round = 1; round <= int(std::size(cases)); ++round) {
        const auto& c = cases[round - 1];
        const QString r = QString::number(round);
        SCOPED_TRACE(c.lanes.toStdString() + (c.markerFault ? " markers" : ""));
        ctx->settings.MultGetNums = c.lanes;
        // This round's novels only.
        ASSERT_TRUE(core::ExecuteSQL(ctx->DBConnection, "update book_novel set bIsEnd='1'"));
        ASSERT_TRUE(core::ExecuteSQL(ctx->DBConnection, "update book_novel set bIsEnd='0' where NovelID like ?",
                                     {idOf(round, 0).left(4) + "%"}));
        form.command(cmd::Toolbar1::AllReNew)->trigger();
        ASSERT_TRUE(testsupport::waitForRuns()) << form.book().statusText(1).toStdString() << "\n"
                                                << paneText(form).toStdString();

        const QString expected = QStringLiteral("更新失败的小说=失踪") + r + QStringLiteral(",空订阅") + r +
                                 (c.markerFault ? QStringLiteral("|更新完成但需要注意的小说=无标志") + r : QString()) +
                                 QStringLiteral("|有图片没有下载的小说=有图") + r +
                                 QStringLiteral("|目录页已移到新地址的小说=搬家") + r;
        EXPECT_EQ(testsupport::settledOn([&] { return reportOnScreen(form); }, expected, 30000), expected);
        EXPECT_EQ(form.book().statusText(1),
                  QStringLiteral("共有7个新章节；2本小说更新失败，") +
                      (c.markerFault ? QStringLiteral("有小说的标志需要检查，") : QString()) +
                      QStringLiteral("有章节的图片没有下载，有小说的目录页已移到新地址，双击此处查看"));
        // The headings are in the page before its last parts have come in: its text is read once it is whole.
        QString text;
        (void)QTest::qWaitFor([&] { return !(text = paneText(form)).isEmpty(); }, 30000);
        EXPECT_TRUE(
            text.contains(QStringLiteral("空订阅%1\t目录页\t").arg(r) + update::UpdateRunner::noFeedItemsFailure()))
            << text.toStdString();
        for (const QString& never : {QStringLiteral("新小说") + r, update::FailureReport::listStartMissed(),
                                     update::FailureReport::listEndMissed(), QStringLiteral("开始和结束标记")})
            EXPECT_FALSE(text.contains(never)) << never.toStdString() << "\n" << text.toStdString();
        if (c.markerFault) {
            EXPECT_TRUE(text.contains(QStringLiteral("无标志%1\t章节正文\t").arg(r) +
                                      update::FailureReport::contentMarkersMissed()))
                << text.toStdString();
        }
        core::Recordset rs;
        rs.open(ctx->DBConnection, "select NovelName from book_novel where NovelID=?", {idOf(round, 1)});
        EXPECT_EQ(rs.field(0).toString(), QStringLiteral("订阅") + r);
        rs.open(ctx->DBConnection, "select count(*) from book_novelcontent where NovelID like ? and WordNums>0",
                {idOf(round, 0).left(4) + "%"});
        EXPECT_EQ(rs.field(0).toInt(), 7);
    }
}

// A contents page that does not come, and a novel without a contents address: the progress page is the novel's own,
// named by its title, with its contents page's row saying why in the state column, when one novel is updated or
// synchronised as when every novel is; no address the user never typed is asked or named.
TEST_F(UpdateRun, AContentsPageThatDidNotComeIsShownOnTheNovelsOwnPageWithWhy)
{
    addSiteNovel("/gone", "000001", QStringLiteral("失踪"), 1, QStringLiteral("失"));
    server.addStatus("/gone/", 404);
    addSiteNovel("/none", "000002", QStringLiteral("无址"), 1, QStringLiteral("无"));
    ASSERT_TRUE(
        core::ExecuteSQL(ctx->DBConnection, "update book_novel set ListUrl='', Displayorder=2 where NovelID='000002'"));
    frmBook form(*ctx, *registry, app::Assembly::assemble);
    start(form);
    const auto pane = recordPane(form);
    const QString notFound = QStringLiteral("目录页不存在（HTTP 404）");
    const QString noAddress = update::NovelUpdater::noContentsAddressText();
    const struct
    {
        core::CommandName command;
        QString id, name, why;
    } cases[] = {{cmd::mnuReNew, "000001", QStringLiteral("失踪"), notFound},
                 {cmd::mnuReNew, "000002", QStringLiteral("无址"), noAddress},
                 {cmd::mnuEqual, "000001", QStringLiteral("失踪"), notFound},
                 // Every novel: the last novel's page stays.
                 {cmd::Toolbar1::AllReNew, "000002", QStringLiteral("无址"), noAddress}};
    for (const auto& c : cases) {
        const bool all = c.command == cmd::Toolbar1::AllReNew;
        SCOPED_TRACE(c.name.toStdString() + " " + std::string(c.command.view()));
        pane->append(QStringLiteral("-- ") + c.name + QLatin1Char(' ') + QLatin1String(c.command.view()));
        sink.messages.clear();
        if (all) {
            form.command(c.command)->trigger();
        } else {
            ASSERT_TRUE(selectNovel(form, c.id));
            // The novel has no contents page of its own yet: the pane shows that notice first, or, once a run has
            // failed to fetch it, why it did not come.
            const bool failedBefore = c.command == cmd::mnuEqual;
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    const QUrl url = form.Web1->url();
                    return (failedBefore ? mainwindow::MissingPage::pageTitle(url) == update::ProgressPage::title()
                                         : mainwindow::MissingPage::isContentsNotice(url)) &&
                           !form.isPaneLoading();
                },
                30000));
            form.command(c.command)->trigger();
        }
        ASSERT_TRUE(testsupport::waitForRuns());
        EXPECT_EQ(sink.messages, QStringList()); // no 同步书目完成 either
        if (all) {
            // The program's choice, whatever order the failures came in: the run's last page under its report, given
            // to the pane at the run's end and not undone by a page asked for before it. What is read below is read
            // from that page once it is in.
            EXPECT_EQ(form.book().state.DownListShownPage, form.book().state.DownListPage);
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    return !form.isPaneLoading() && !form.isNavigationPending() &&
                           QLatin1Char('?') + form.Web1->url().query() == form.paneLoadSearch();
                },
                30000))
                << form.Web1->url().toString().left(80).toStdString() << " " << form.paneLoadSearch().toStdString()
                << " loading " << form.isPaneLoading() << " pending " << form.isNavigationPending() << "\n"
                << pane->join(QLatin1Char('\n')).toStdString();
        }
        const QString report =
            all ? QStringLiteral("更新失败的小说=失踪,无址") : QStringLiteral("更新失败的小说=") + c.name;
        // The contents page's row, and why it did not come in its state column.
        // A question sent while the pane still navigates loses its answer: while waiting it is asked again soon.
        const auto state = [&](int timeoutMs = 60000) {
            return testsupport::runScript(
                *form.Web1->page(),
                QStringLiteral("Array.prototype.filter.call(document.querySelectorAll('tr'), function(r) {"
                               " return r.cells.length == 4 && r.cells[2].innerText == '目录页'; })"
                               ".map(function(r) { return r.cells[3].innerText; }).join('|')"),
                timeoutMs);
        };
        const QString failedState = QStringLiteral("下载失败\n") + c.why;
        // The pane may be shown again once more after the run (the novel's own page in place of the progress page):
        // what it says is read at once, all of it from one page that stands.
        struct Seen
        {
            QString report, state, text;
        } seen;
        (void)QTest::qWaitFor(
            [&] {
                seen = {reportOnScreen(form), state(2000), paneText(form)};
                return seen.report == report && seen.state == failedState &&
                       seen.text.contains(c.name + QStringLiteral("\t目录页\t") + c.why);
            },
            30000);
        EXPECT_EQ(seen.report, report);
        EXPECT_EQ(seen.state, failedState)
            << form.Web1->url().toString().toStdString() << " " << form.paneLoadSearch().toStdString() << " "
            << form.book().state.DownListPage << " " << form.book().state.DownListShownPage;
        EXPECT_TRUE(seen.text.contains(QStringLiteral("《") + c.name + QStringLiteral("》下载列表")));
        for (const QString& never : {QStringLiteral("没有新内容"), QStringLiteral("《》"), QStringLiteral("tempafd")})
            EXPECT_FALSE(seen.text.contains(never)) << seen.text.toStdString();
        EXPECT_TRUE(seen.text.contains(c.name + QStringLiteral("\t目录页\t") + c.why)) << seen.text.toStdString();
        EXPECT_EQ(form.book().statusText(1),
                  all ? QStringLiteral("没有新章节；2本小说更新失败，双击此处查看")
                      : QStringLiteral("更新小说《") + c.name + QStringLiteral("》失败：") + c.why);
    }
    EXPECT_EQ(server.requests().size(), 3); // the page that failed, once a run; none for the novel without one
}

// A novel whose contents address is a redirecting site's asks the redirect probe first, through the program's one
// reader, with the desktop's proxy and the fetch's time-out: each way the probe fails is named in the run's report in
// the reader's words, never as an invalid address the program made up; a probe that names the contents page reads
// the novel.
TEST_F(UpdateRun, ARedirectingContentsAddressSaysWhyItsProbeFailed)
{
    testsupport::ProxyEnvironment env;
    env.clear();
    testsupport::RelayProxy guarded;
    guarded.requireLogin("walker", "pw");
    serveNovel("/ok", 2, QStringLiteral("好"));
    // The path of a shipped pattern: a site whose article files only redirect.
    const QString redirecting = QStringLiteral("/www.novels-two.example/files/article/");
    const auto raw = [](const QByteArray& bytes) {
        testsupport::FixtureResponse r;
        r.raw = bytes;
        r.closeConnection = true;
        return r;
    };
    testsupport::FixtureResponse silent;
    silent.neverAnswer = true;
    const QByteArray toContents = "HTTP/1.1 302 Found\r\nLocation: /ok/\r\nContent-Length: 0\r\n\r\n";
    const struct
    {
        QString id, name;
        testsupport::FixtureResponse probe;
        bool proxied;
        QString why; // empty: the novel is read
    } rows[] = {
        {"000071", "跳转", raw(toContents), false, QString()},
        {"000072", "乱码", raw("HELLO THERE\r\n\r\n"), false, "网站的回答格式错误（回答的开头不是状态行）"},
        {"000073", "两个长度",
         raw("HTTP/1.1 302 Found\r\nLocation: /ok/\r\nContent-Length: 0\r\nContent-Length: 7\r\n\r\n"), false,
         "网站的回答格式错误（给出了互相矛盾的内容长度）"},
        {"000074", "两次分块",
         raw("HTTP/1.1 302 Found\r\nLocation: /ok/\r\nTransfer-Encoding: chunked, chunked\r\n\r\n0\r\n\r\n"), false,
         "网站的回答格式错误（不支持的传输编码）"},
        {"000075", "沉默", silent, false, "网站没有响应（超时），请查看网络连接"},
        {"000076", "要登录", raw(toContents), true, "代理服务器需要登录（HTTP 407）"},
    };
    int order = 0;
    for (const auto& row : rows) {
        const QString path = redirecting + row.id + QStringLiteral("/index.html");
        server.add(path, row.probe);
        // Through a proxy the site is asked by its name: a loopback address never goes through one.
        const QString address = row.proxied ? testsupport::named(server.url(path)) : server.url(path);
        ASSERT_TRUE(core::ExecuteSQL(ctx->DBConnection,
                                     "insert into book_novel (NovelID, NovelName, ListUrl, ListStart, ListEnd, "
                                     "ContentStart, ContentEnd, bIsEnd, Displayorder) values (?, ?, ?, "
                                     "'<!--LIST START-->', '<!--LIST END-->', '<div id=content>', '</div>', '0', ?)",
                                     {row.id, row.name, address, ++order}));
    }
    ctx->settings.NovelConnTimeOut = "5"; // the sites that answer do so within it on a busy machine too
    ctx->settings.bIsNovelPicDown = "0";
    ctx->settings.MultGetNums = "4";
    env.set("http_proxy", guarded.address().toLatin1());

    frmBook form(*ctx, *registry, app::Assembly::assemble);
    start(form);
    form.command(cmd::Toolbar1::AllReNew)->trigger();
    ASSERT_TRUE(testsupport::waitForRuns());
    ASSERT_TRUE(QTest::qWaitFor([&] { return paneText(form).contains(QStringLiteral("更新失败的小说")); }, 30000));
    const QString text = paneText(form);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        if (row.why.isEmpty())
            EXPECT_FALSE(text.contains(row.name + QStringLiteral("\t"))) << text.toStdString();
        else
            EXPECT_TRUE(text.contains(row.name + QStringLiteral("\t目录页\t") + row.why)) << text.toStdString();
    }
    for (const QString& never : {QStringLiteral("tempafd"), QStringLiteral("无效的网址")})
        EXPECT_FALSE(text.contains(never)) << text.toStdString();
    core::Recordset rs;
    ASSERT_TRUE(
        rs.open(ctx->DBConnection, "select count(*) from book_novelcontent where NovelID='000071' and WordNums>0"));
    EXPECT_EQ(rs.field(0).toInt(), 2);
    // The proxy refused the probe: the site never saw it, nor the contents page.
    EXPECT_EQ(server.hits(redirecting + QStringLiteral("000076/index.html")), 0);
    EXPECT_EQ(
        std::count_if(guarded.requests().cbegin(), guarded.requests().cend(),
                      [](const testsupport::FixtureRequest& r) { return r.target.contains("000076/index.html"); }),
        1);

    // A proxy that cannot be reached, for the one novel.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    env.set("http_proxy", "http://127.0.0.1:" + QByteArray::number(closed.serverPort()));
    closed.close();
    ASSERT_TRUE(updateNovel(form, QStringLiteral("000076")));
    EXPECT_EQ(form.book().statusText(1),
              QStringLiteral("更新小说《要登录》失败：代理服务器拒绝连接，请查看网络连接"));
}

// A new chapter that fails keeps a row waiting for its text, in its place among the new ones, with one slot as with
// four: 空白章节 finds it, and fetches it once it answers.
TEST_F(UpdateRun, AFailedNewChapterWaitsForItsTextOnEverySlotCount)
{
    // Each slot count has a novel of its own, named by it.
    const QStringList lanes = {"1", "4"};
    for (const QString& n : lanes) {
        addSiteNovel("/w" + n, "00000" + n, QStringLiteral("等待") + n, 3, QStringLiteral("等"));
        server.addStatus("/w" + n + "/c2.htm", 404);
    }
    ctx->settings.DelayTime = "0";
    frmBook form(*ctx, *registry, app::Assembly::assemble);
    start(form);
    for (const QString& n : lanes) {
        SCOPED_TRACE(n.toStdString());
        ctx->settings.MultGetNums = n;
        const QString id = "00000" + n;
        const QString second = "/w" + n + "/c2.htm";
        ASSERT_TRUE(updateNovel(form, id));
        const auto rows = [&] {
            QStringList out;
            core::Recordset rs;
            rs.open(ctx->DBConnection,
                    "select Title, WordNums from book_novelcontent where NovelID=? order by displayorder, id", {id});
            for (; !rs.atEnd(); rs.MoveNext())
                out << rs.field(0).toString() + (rs.field(1).isNull() ? QStringLiteral(" 等待") : QString());
            return out;
        };
        EXPECT_EQ(rows(), (QStringList{"第1章 等", "第2章 等 等待", "第3章 等"}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.book().list().count() == 3; }, 30000))
            << form.book().list().count();

        server.addBytes(
            second, QStringLiteral("<html><body><div id=content>第2章的正文，终于来了。</div></body></html>").toUtf8(),
            "text/html; charset=utf-8");
        sink.messages.clear();
        form.command(cmd::mnuReNewEmpty)->trigger();
        ASSERT_TRUE(testsupport::waitForRuns());
        EXPECT_EQ(sink.messages, QStringList());
        EXPECT_EQ(rows(), (QStringList{"第1章 等", "第2章 等", "第3章 等"}));
        EXPECT_EQ(server.hits(second), 2);
    }
}

// 缺图章节 fetches only the pictures that did not come, with one slot as with four: a picture whose file is there is
// not asked again, and once every picture is there no chapter lacks one.
TEST_F(UpdateRun, ChaptersLackingPicturesFetchOnlyTheMissingOnes)
{
    const QByteArray jpg = QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(20, '\2');
    // Each slot count has a novel of its own, named by it.
    const QStringList lanes = {"1", "4"};
    for (const QString& n : lanes) {
        const QString folder = "/p" + n;
        addSiteNovel(folder, "00000" + n, QStringLiteral("缺图") + n, 1, QStringLiteral("图"));
        server.addBytes(folder + "/c1.htm",
                        QStringLiteral("<html><body><div id=content>第1章的正文。<img src=\"%1/a.jpg\">"
                                       "<img src=\"%1/b.jpg\"></div></body></html>")
                            .arg(folder)
                            .toUtf8(),
                        "text/html; charset=utf-8");
        server.addBytes(folder + "/a.jpg", jpg, "image/jpeg");
        server.addStatus(folder + "/b.jpg", 404);
    }
    ctx->settings.bIsNovelPicDown = "1";
    frmBook form(*ctx, *registry, app::Assembly::assemble);
    start(form);
    for (const QString& n : lanes) {
        SCOPED_TRACE(n.toStdString());
        ctx->settings.MultGetNums = n;
        const QString folder = "/p" + n;
        ASSERT_TRUE(updateNovel(form, "00000" + n));
        ASSERT_EQ(server.hits(folder + "/a.jpg"), 1);
        ASSERT_EQ(server.hits(folder + "/b.jpg"), 1);

        server.addBytes(folder + "/b.jpg", jpg, "image/jpeg");
        sink.messages.clear();
        form.command(cmd::mnuLackPicReNew)->trigger();
        ASSERT_TRUE(testsupport::waitForRuns());
        EXPECT_EQ(sink.messages, QStringList());
        EXPECT_EQ(server.hits(folder + "/a.jpg"), 1);
        EXPECT_EQ(server.hits(folder + "/b.jpg"), 2);
        form.command(cmd::mnuLackPicReNew)->trigger();
        ASSERT_TRUE(testsupport::waitForRuns());
        EXPECT_EQ(sink.messages, QStringList{"没有缺图章节"});
        EXPECT_EQ(server.hits(folder + "/a.jpg"), 1);
        EXPECT_EQ(server.hits(folder + "/b.jpg"), 2);
    }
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

    closeDuringTheRun(form);
    core::Recordset rs;
    rs.open(ctx->DBConnection, "select count(*) from book_novelcontent where NovelID='000001' and WordNums>0");
    EXPECT_LT(rs.field(0).toInt(), kChapters);
    // Every chapter stored has its page; none stands half-applied.
    rs.open(ctx->DBConnection, "select id from book_novelcontent where NovelID='000001' and WordNums>0");
    for (; !rs.atEnd(); rs.MoveNext())
        EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("chm/000001/%1.htm").arg(rs.field(0).toLongLong()))));
}

// The same while four slots fetch over https and the answers fail in mixed ways: no HTTP, cut short, a status, a
// body that never ends, an interim answer with a length and an answer left behind it, slow pages still on their
// way. The run stops, the window closes once it has ended, and every chapter stored has its own page.
// scripts/run-valgrind.sh runs this under valgrind's memory checker.
TEST_F(UpdateRun, AWindowClosedDuringAParallelRunOverHttpsWithMixedFailuresClosesOnceItHasEnded)
{
    testsupport::FixtureServer tls(testsupport::FixtureServer::Scheme::Https);
    constexpr int kChapters = 24;
    QString contents = QStringLiteral("<html><body><!--LIST START--><ul>");
    for (int i = 1; i <= kChapters; ++i) {
        const QString path = QStringLiteral("/h/c%1.htm").arg(i);
        contents += QStringLiteral("<li><a href=\"%1\">第%2章</a></li>").arg(path).arg(i);
        const QByteArray page =
            QStringLiteral("<html><body><div id=content>第%1章的正文</div></body></html>").arg(i).toUtf8();
        const QByteArray answer = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                                  QByteArray::number(page.size()) + "\r\n\r\n" + page;
        testsupport::FixtureResponse r;
        r.contentType = "text/html; charset=utf-8";
        r.body = page;
        switch (i % 6) {
        case 1:
            r.raw = "THIS IS NO HTTP ANSWER\r\n\r\n";
            r.closeConnection = true;
            break;
        case 2:
            r.raw = answer.left(answer.size() - 10);
            r.closeConnection = true;
            break;
        case 3:
            r.status = 404;
            break;
        case 4:
            r.endlessBody = true;
            break;
        case 5:
            r.raw =
                "HTTP/1.1 100 Continue\r\nContent-Length: " + QByteArray::number(answer.size()) + "\r\n\r\n" + answer;
            r.owed = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nSTALE";
            break;
        default:
            r.delayMs = 150;
        }
        tls.add(path, r);
    }
    contents += QStringLiteral("</ul><!--LIST END--></body></html>");
    tls.addBytes("/h/", contents.toUtf8(), "text/html; charset=utf-8");
    ASSERT_TRUE(core::ExecuteSQL(ctx->DBConnection,
                                 "insert into book_novel (NovelID, NovelName, ListUrl, ListStart, ListEnd, "
                                 "ContentStart, ContentEnd, bIsEnd, Displayorder) values ('000001', '混站', ?, "
                                 "'<!--LIST START-->', '<!--LIST END-->', '<div id=content>', '</div>', '0', 1)",
                                 {tls.url("/h/")}));
    ctx->settings.NovelConnTimeOut = "60"; // the close ends the endless bodies; valgrind slows every answer
    ctx->settings.bIsNovelPicDown = "0";
    ctx->settings.DelayTime = "0";
    ctx->settings.MultGetNums = "4";

    frmBook form(*ctx, *registry, app::Assembly::assemble);
    start(form);
    form.command(cmd::Toolbar1::AllReNew)->trigger();
    ASSERT_TRUE(form.book().bIsDownloading);
    // Long waits: scripts/run-valgrind.sh runs this test many times slower.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tls.answered(QStringLiteral("/h/c6.htm")) > 0; }, 600000));

    closeDuringTheRun(form);
    core::Recordset rs;
    rs.open(ctx->DBConnection, "select id, Title from book_novelcontent where NovelID='000001' and WordNums>0");
    for (; !rs.atEnd(); rs.MoveNext()) {
        const QString title = rs.field(1).toString();
        const QString file =
            core::charset::fromGbk(dir.read(QStringLiteral("chm/000001/%1.htm").arg(rs.field(0).toLongLong())));
        EXPECT_TRUE(file.contains(title + QStringLiteral("的正文"))) << file.toStdString();
        EXPECT_FALSE(file.contains(QStringLiteral("STALE")));
    }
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
    const testsupport::DaySpan days;
    addSiteNovel("/n1", "000001", QStringLiteral("星辰变"), 3, QStringLiteral("出山"));
    ctx->settings.DelayTime = "0";
    ASSERT_EQ(ctx->settings.MultGetNums, "5"); // the parallel path
    frmBook form(*ctx, *registry, app::Assembly::assemble);
    start(form);
    const int node = form.book().tree().indexOfKey("栏目000001");
    ASSERT_TRUE(updateNovel(form, "000001"));
    ASSERT_EQ(form.book().list().count(), 3);

    // The reader opens chapter 2.
    ASSERT_TRUE(readRow(form, 2));
    const QUrl reading = form.Web1->url();

    // Two new chapters; the fifth answers 404.
    serveNovel("/n1", 5, QStringLiteral("出山"));
    server.addStatus("/n1/c5.htm", 404);
    QList<QUrl> navigated;
    QObject frame; // the connection goes before the list it fills
    QObject::connect(&form.book(), &mainwindow::BookWindow::navigate, &frame,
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
    EXPECT_TRUE(days.holds(list.row(4).cells[1])) << list.row(4).cells[1].toStdString();
    EXPECT_TRUE(list.row(5).cells[1].trimmed().isEmpty()); // failed: no download time
    EXPECT_EQ(form.book().tree().node(node).text, QStringLiteral("星辰变(3)"));
    EXPECT_EQ(form.book().statusText(4), QStringLiteral("5篇章节,3篇未读"));
    // Clicking the novel again shows the same.
    form.book().CurNodeIndex = -1;
    form.book().tvwBar_NodeClick(node);
    EXPECT_EQ(form.book().statusText(4), QStringLiteral("5篇章节,3篇未读"));
    EXPECT_TRUE(days.holds(form.book().list().row(4).cells[1]));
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
        // The empty page says nothing: the pane says the page was never fetched.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return mainwindow::MissingPage::pageTitle(form.Web1->url()) == QStringLiteral("目录页尚未下载");
            },
            30000));
        if (c.pageAnsweredFirst) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return form.paneText() == frmBook::PaneText::NotEmpty; }, 30000));
        }
        form.command(cmd::mnuReNew)->trigger();
        ASSERT_TRUE(testsupport::waitForRuns());
        EXPECT_TRUE(showsProgressWith(form, QStringLiteral("第2章 开篇"))) << form.Web1->url().toString().toStdString();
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
    const auto answer = testsupport::onModalDialog<library::frmAddNovel>(&form, [&](library::frmAddNovel& d) {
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
    ASSERT_TRUE(selectNovel(form, "000001"));
    bool addShown = false;
    const auto chooserAnswer = testsupport::onModalDialog<sites::frmUrlSelect>(&form, [](sites::frmUrlSelect& d) {
        d.ListView1->topLevelItem(0)->setSelected(true);
        d.cmdOK->click();
    });
    const auto addAnswer = testsupport::onModalDialog<library::frmAddNovel>(&form, [&](library::frmAddNovel& d) {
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

// The progress page in the pane of a 1280-pixel window: every state a chapter's cell can show stands whole in the
// 状态 column, a failure's long reason wrapped below it, nothing past the column's edge or the page's.
TEST_F(UpdateRun, TheProgressPagesStateColumnShowsEveryStateWhole)
{
    frmBook form(*ctx, *registry, app::Assembly::assemble);
    start(form);
    form.showNormal();
    form.resize(1280, 960);
    const QString states[] = {
        update::ProgressPage::queueDoneText(),
        update::ProgressPage::doneText(),
        update::ProgressPage::doneCell(update::ProgressPage::doneText(), 12),
        update::ProgressPage::failedCell(QStringLiteral("HTTP 404")),
        update::ProgressPage::failedCell(
            QStringLiteral("连接超时（30 秒）：http://novels.example/book/123456/chapter-0000012345-very-long.html")),
    };
    QString rows;
    update::ProgressCellMarks marks;
    for (int n = 0; n < int(std::size(states)); ++n) {
        rows += update::ProgressPage::row(n, QStringLiteral("http://novels.example/book/123456/%1.html").arg(n),
                                          QStringLiteral("第一卷"), QStringLiteral("第%1章 远山").arg(n + 1));
        marks.mark(n, states[n]);
    }
    QString page = update::ProgressPage::build(update::ProgressPage::loadModel(), QStringLiteral("星辰变"), rows);
    marks.apply(page);
    form.Web1->setHtml(page);
    // The pane may still report the end of the page it showed before: the check waits for this page's rows.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return testsupport::runScript(*form.Web1->page(),
                                          QStringLiteral("document.readyState == 'complete' && "
                                                         "document.querySelectorAll('td[id^=downloadview]').length")) ==
                   QString::number(std::size(states));
        },
        30000));
    ASSERT_GT(form.Web1->width(), 400);
    const QString cut = testsupport::runScript(
        *form.Web1->page(),
        QStringLiteral("var edge = document.documentElement.clientWidth;"
                       "Array.prototype.filter.call(document.querySelectorAll('td[id^=downloadview], th'),"
                       "function(e){ return e.scrollWidth > e.clientWidth || e.getBoundingClientRect().right > edge; })"
                       ".map(function(e){ return (e.id || e.innerText) + ' ' + e.scrollWidth + '/' + e.clientWidth; })"
                       ".join('|')"));
    EXPECT_EQ(cut.toStdString(), "") << "pane " << form.Web1->width() << " px";
    EXPECT_TRUE(testsupport::runScript(*form.Web1->page(), QStringLiteral("document.body.innerText"))
                    .contains(QStringLiteral("12张图片没有下载")));
}

// The chapter style chosen in 参数设置 holds across starts: the next start reads it from book.ini, 参数设置 shows it,
// and the chapters a download stores after that start are written from its template.
TEST_F(UpdateRun, TheChosenChapterStyleHoldsAcrossAStart)
{
    dir.write("usermodel/我的样式/chaptermodel.htm",
              core::charset::toGbk("<html><head><!--Pelvora样式--><title>[[title]]</title></head><body class=\"mine\">"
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
            const auto answer = testsupport::onModalDialog<tools::frmBookSet>(&form, [&](tools::frmBookSet& d) {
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
        const auto answer = testsupport::onModalDialog<tools::frmBookSet>(&form, [&](tools::frmBookSet& d) {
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

// Stopping 更新所有小说 mid-run says that it was stopped, how many chapters it stored, and what it left: the chapters
// still without their text and the novels it never reached. With several slots and with one.
TEST_F(UpdateRun, AStoppedUpdateOfAllNovelsSaysWhatItStoredAndWhatItLeft)
{
    const struct
    {
        QString lanes;
        int first; // the novels of the case: three from this number on
    } cases[] = {{"2", 1}, {"1", 4}};
    const auto novels = [](int first) {
        QStringList ids;
        for (int n = first; n < first + 3; ++n)
            ids << QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0'));
        return ids;
    };
    for (int n = 1; n <= 6; ++n) {
        const QString folder = QStringLiteral("/slow%1").arg(n);
        addSiteNovel(folder, QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0')), QStringLiteral("慢书%1").arg(n), 20,
                     QStringLiteral("慢"));
        for (int i = 1; i <= 20; ++i) {
            testsupport::FixtureResponse slow;
            slow.body = QStringLiteral("<html><body><div id=content>第%1章的正文</div></body></html>").arg(i).toUtf8();
            slow.contentType = "text/html; charset=utf-8";
            slow.delayMs = 150;
            server.add(folder + QStringLiteral("/c%1.htm").arg(i), slow);
        }
    }
    const QString inSecond = "NovelID in ('" + novels(4).join("','") + "')";
    ASSERT_TRUE(core::ExecuteSQL(ctx->DBConnection, "update book_novel set bIsEnd='1' where " + inSecond));
    ctx->settings.DelayTime = "0";
    frmBook form(*ctx, *registry, app::Assembly::assemble);
    start(form);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lanes.toStdString());
        ctx->settings.MultGetNums = c.lanes;
        const QString in = "NovelID in ('" + novels(c.first).join("','") + "')";
        ASSERT_TRUE(core::ExecuteSQL(ctx->DBConnection, "update book_novel set bIsEnd='0' where " + in));
        // The stop comes once the fourth chapter of the first novel is asked for.
        bool fourthAsked = false;
        std::optional<testsupport::ScopedHook<void(const testsupport::FixtureRequest&)>> hook;
        hook.emplace(server.onRequest, [&](const testsupport::FixtureRequest& r) {
            if (r.target.endsWith("/c4.htm"))
                fourthAsked = true;
        });
        form.command(cmd::Toolbar1::AllReNew)->trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return fourthAsked; }, 30000));
        form.command(cmd::mnuStop)->trigger();
        ASSERT_TRUE(testsupport::waitForRuns());
        hook.reset();

        int reached = 0;
        for (int n = c.first; n < c.first + 3; ++n)
            reached += server.hits(QStringLiteral("/slow%1/").arg(n));
        EXPECT_EQ(reached, 1); // one novel was being updated, the two others never asked for
        core::Recordset rs;
        rs.open(ctx->DBConnection, "select count(*) from book_novelcontent where " + in + " and WordNums>0");
        const int stored = rs.field(0).toInt();
        // One rule for every slot count: the rows the run made for the chapters it had not reached wait for their
        // text, so the next update fetches exactly those.
        rs.open(ctx->DBConnection, "select count(*) from book_novelcontent where " + in + " and WordNums is null");
        const int left = rs.field(0).toInt();
        EXPECT_GT(left, 0);
        EXPECT_EQ(stored + left, 20);
        EXPECT_EQ(form.book().statusText(1),
                  QStringLiteral("已停止更新，下载了%1个新章节；%2个章节未下载，2本小说未更新").arg(stored).arg(left));
        EXPECT_EQ(form.panels[0]->text(), form.book().statusText(1));
        ASSERT_TRUE(core::ExecuteSQL(ctx->DBConnection, "update book_novel set bIsEnd='1' where " + in));
    }
}

// A contents page that moved answers with a redirect to a page whose links are relative: they resolve against the
// address that answered, so the new chapters come, and the chapters stored from the old folder are known in the new
// one. A permanent move (301, 308) is told with the new address and becomes the novel's contents address, so the
// next update asks there at once; a temporary one (302) changes nothing stored.
TEST_F(UpdateRun, AContentsPageThatMovedIsReadWhereItAnswersAndAPermanentMoveIsFollowed)
{
    // The last one is a page address, asked with the no-cache parameter, which the site keeps in its answer.
    const struct
    {
        int status;
        QString lanes;
        QString page, location;
    } cases[] = {{301, "5", "", ""}, {308, "1", "", ""}, {302, "5", "", ""}, {301, "5", "index.htm", "?tempafd=7"}};
    const auto folders = [](int k) {
        return std::pair{QStringLiteral("/old%1/").arg(k), QStringLiteral("/new%1/").arg(k)};
    };
    for (int k = 1; k <= 4; ++k) {
        const QString id = QStringLiteral("00000%1").arg(k);
        const auto [old, moved] = folders(k);
        const auto& c = cases[k - 1];
        QString contents = QStringLiteral("<html><body><!--LIST START-->");
        for (int i = 1; i <= 4; ++i) {
            contents += QStringLiteral("<a href=\"c%1.htm\">第%1章 搬家</a><br>").arg(i);
            server.addBytes(
                moved + QStringLiteral("c%1.htm").arg(i),
                QStringLiteral("<html><body><div id=content>第%1章的正文</div></body></html>").arg(i).toUtf8(),
                "text/html; charset=utf-8");
        }
        server.addBytes(moved + c.page, (contents + QStringLiteral("<!--LIST END--></body></html>")).toUtf8(),
                        "text/html; charset=utf-8");
        server.addRedirect(old + c.page, (moved + c.page + c.location).toUtf8(), c.status);
        ASSERT_TRUE(core::ExecuteSQL(ctx->DBConnection,
                                     "insert into book_novel (NovelID, NovelName, ListUrl, ListStart, ListEnd, "
                                     "ContentStart, ContentEnd, bIsEnd, Displayorder) values (?, ?, ?, "
                                     "'<!--LIST START-->', '<!--LIST END-->', '<div id=content>', '</div>', '0', ?)",
                                     {id, QStringLiteral("搬家") + id, server.url(old + c.page), k}));
        // The first two chapters were stored before the move, from the old folder.
        for (int i = 1; i <= 2; ++i)
            storeChapter(id, QStringLiteral("第%1章 搬家").arg(i), server.url(old + QStringLiteral("c%1.htm").arg(i)),
                         i);
    }
    ctx->settings.NovelConnTimeOut = "5";
    ctx->settings.bIsNovelPicDown = "0";
    ctx->settings.DelayTime = "0";
    frmBook form(*ctx, *registry, app::Assembly::assemble);
    start(form);
    int k = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        ctx->settings.MultGetNums = c.lanes;
        const QString id = QStringLiteral("00000%1").arg(++k);
        const auto [old, moved] = folders(k);
        SCOPED_TRACE(old.toStdString());
        ASSERT_TRUE(updateNovel(form, id));

        core::Recordset rs;
        rs.open(ctx->DBConnection,
                "select Title, ComeFrom, WordNums from book_novelcontent where NovelID=? order by displayorder, id",
                {id});
        QStringList titles, addresses, expectedTitles, expectedAddresses;
        for (; !rs.atEnd(); rs.MoveNext()) {
            titles << rs.field(0).toString();
            addresses << rs.field(1).toString();
            EXPECT_GT(rs.field(2).toInt(), 0);
        }
        for (int i = 1; i <= 4; ++i) {
            expectedTitles << QStringLiteral("第%1章 搬家").arg(i);
            expectedAddresses << server.url(moved + QStringLiteral("c%1.htm").arg(i));
        }
        EXPECT_EQ(titles, expectedTitles);
        EXPECT_EQ(addresses, expectedAddresses); // the stored ones now under the address the page gives
        EXPECT_EQ(server.hits(old + "c3.htm"), 0);
        const bool permanent = c.status != 302;
        rs.open(ctx->DBConnection, "select ListUrl from book_novel where NovelID=?", {id});
        EXPECT_EQ(rs.field(0).toString(), server.url((permanent ? moved : old) + c.page));
        const QString told = update::NovelUpdater::movedText(server.url(moved + c.page));
        EXPECT_EQ(form.book().statusText(1).contains(told), permanent) << form.book().statusText(1).toStdString();
        if (permanent) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return paneText(form).contains(told); }, 30000))
                << paneText(form).toStdString();
        }

        // The next update goes straight to the new address after a permanent move.
        const int asked = server.hits(old + c.page);
        form.command(cmd::mnuReNew)->trigger();
        ASSERT_TRUE(testsupport::waitForRuns());
        EXPECT_EQ(server.hits(old + c.page), asked + (permanent ? 0 : 1));
        rs.open(ctx->DBConnection, "select count(*) from book_novelcontent where NovelID=?", {id});
        EXPECT_EQ(rs.field(0).toInt(), 4);
    }
}

// A novel without its contents page (List.htm deleted, or imported without one): the notice that it is missing is
// no page of the novel, so the progress page takes its place; a run that writes the page without a progress page
// (分卷名称) puts the page in its place.
TEST_F(UpdateRun, TheMissingContentsNoticeGivesWayToTheProgressPageAndToTheWrittenPage)
{
    const struct
    {
        core::CommandName command;
        QString lanes;
        bool progress; // else the contents page
    } cases[] = {{cmd::mnuReNew, "5", true}, {cmd::mnuReNew, "1", true}, {cmd::mnuVolumeReNew, "5", false}};
    for (int k = 1; k <= int(std::size(cases)); ++k) {
        const QString id = QStringLiteral("00000%1").arg(k);
        addSiteNovel(QStringLiteral("/m%1").arg(k), id, QStringLiteral("无目录%1").arg(k), 2, QStringLiteral("开篇"));
    }
    ctx->settings.DelayTime = "0";
    frmBook form(*ctx, *registry, app::Assembly::assemble);
    start(form);
    int k = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(k);
        const QString id = QStringLiteral("00000%1").arg(++k);
        ctx->settings.MultGetNums = c.lanes;
        ASSERT_FALSE(QFile::exists(dir.file("chm/" + id + "/List.htm")));
        form.tvwBar->setCurrentIndex(form.book().tree().indexOf(form.book().tree().indexOfKey("栏目" + id)));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return mainwindow::MissingPage::isContentsNotice(form.Web1->url()) && !form.isPaneLoading(); },
            30000));
        // Nothing was ever fetched for it: the notice says so, not that a page was deleted.
        ASSERT_TRUE(paneText(form).contains(QStringLiteral("目录页尚未下载")));
        EXPECT_FALSE(paneText(form).contains(QStringLiteral("已被删除或移走")));
        form.command(c.command)->trigger();
        ASSERT_TRUE(testsupport::waitForRuns());
        ASSERT_TRUE(QFile::exists(dir.file("chm/" + id + "/List.htm")));
        if (c.progress)
            EXPECT_TRUE(showsProgressWith(form, QStringLiteral("第2章 开篇")))
                << form.Web1->url().toString().toStdString();
        else
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return form.Web1->url() == QUrl::fromLocalFile(dir.file("chm/" + id + "/List.htm")); }, 30000))
                << form.Web1->url().toString().toStdString();
    }
}

// 空白章节 downloads the chapters without text again and leaves the reader where it was: the chapter being read stays
// in the pane, and no chapter it fetched is marked read.
TEST_F(UpdateRun, ReDownloadingBlankChaptersLeavesThePaneAndTheReadMarks)
{
    addSiteNovel("/b", "000001", QStringLiteral("空白"), 4, QStringLiteral("空"));
    ctx->settings.DelayTime = "0";
    frmBook form(*ctx, *registry, app::Assembly::assemble);
    start(form);
    const int node = form.book().tree().indexOfKey("栏目000001");
    ASSERT_TRUE(updateNovel(form, "000001"));
    ASSERT_EQ(form.book().list().count(), 4);
    const auto mark = [&](int chapter) {
        core::Recordset rs;
        rs.open(ctx->DBConnection, "select bIsRead from book_novelcontent where Title=?",
                {QStringLiteral("第%1章 空").arg(chapter)});
        return rs.field(0).isNull() ? QStringLiteral("null") : rs.field(0).toString();
    };
    for (const QString lanes : {"1", "5"}) {
        SCOPED_TRACE(lanes.toStdString());
        ctx->settings.MultGetNums = lanes;
        // Chapter 3 still waits for its text, chapter 4 failed; the reader reads chapter 1.
        ASSERT_TRUE(core::ExecuteSQL(ctx->DBConnection, "update book_novelcontent set WordNums=null, bIsRead=null "
                                                        "where Title like '第3章%'"));
        ASSERT_TRUE(core::ExecuteSQL(ctx->DBConnection, "update book_novelcontent set WordNums=0, bIsRead='0' "
                                                        "where Title like '第4章%'"));
        ASSERT_TRUE(core::ExecuteSQL(ctx->DBConnection, "update book_novelcontent set bIsRead='0' "
                                                        "where Title like '第2章%'"));
        form.book().CurNodeIndex = -1;
        form.book().tvwBar_NodeClick(node);
        ASSERT_TRUE(readRow(form, 1));
        const QUrl reading = form.Web1->url();

        form.command(cmd::mnuReNewEmpty)->trigger();
        ASSERT_TRUE(testsupport::waitForRuns());
        core::Recordset rs;
        rs.open(ctx->DBConnection, "select count(*) from book_novelcontent where WordNums>0");
        EXPECT_EQ(rs.field(0).toInt(), 4);
        QTest::qWait(200); // a page the run would have shown is asked for by now
        EXPECT_EQ(form.Web1->url(), reading);
        EXPECT_EQ(mark(1), "1");
        EXPECT_EQ(mark(2), "0");
        EXPECT_EQ(mark(3), "0");
        EXPECT_EQ(mark(4), "0");
        EXPECT_EQ(form.book().statusText(4), QStringLiteral("4篇章节,3篇未读"));
    }
}

// Chapters that fail for different reasons are each counted under their own: three malformed answers and an empty
// one are named as such, the most frequent first. A failed chapter's waiting row is drawn as the counts count it:
// neither bold nor with the unread picture.
TEST_F(UpdateRun, MixedFailuresNameEachReasonWithItsCount)
{
    const QStringList lanes = {"5", "1"};
    for (int k = 1; k <= 2; ++k) {
        const QString folder = QStringLiteral("/x%1").arg(k);
        addSiteNovel(folder, QStringLiteral("00000%1").arg(k), QStringLiteral("坏站%1").arg(k), 5,
                     QStringLiteral("坏"));
        for (int i = 1; i <= 3; ++i) {
            testsupport::FixtureResponse broken;
            broken.raw = "THIS IS NO HTTP ANSWER\r\n\r\n";
            broken.closeConnection = true;
            server.add(folder + QStringLiteral("/c%1.htm").arg(i), broken);
        }
        server.addBytes(folder + "/c4.htm", QByteArray(), "text/html; charset=utf-8");
    }
    ctx->settings.DelayTime = "0";
    frmBook form(*ctx, *registry, app::Assembly::assemble);
    start(form);
    for (int k = 1; k <= 2; ++k) {
        SCOPED_TRACE(lanes[k - 1].toStdString());
        ctx->settings.MultGetNums = lanes[k - 1];
        const QString id = QStringLiteral("00000%1").arg(k);
        const QString folder = QStringLiteral("/x%1").arg(k);
        ASSERT_TRUE(updateNovel(form, id));

        const auto reason = [&](int chapter) {
            core::Recordset rs;
            rs.open(ctx->DBConnection, "select Reason from book_failedchapter where NovelID=? and ComeFrom=?",
                    {id, server.url(folder + QStringLiteral("/c%1.htm").arg(chapter))});
            return rs.atEnd() ? QString() : rs.field(0).toString();
        };
        const QString malformed = reason(1);
        ASSERT_FALSE(malformed.isEmpty());
        EXPECT_EQ(reason(2), malformed);
        EXPECT_EQ(reason(3), malformed);
        const QString empty = reason(4);
        ASSERT_FALSE(empty.isEmpty());
        EXPECT_NE(empty, malformed);
        const QString failures = QStringLiteral("4个章节下载失败：") + malformed + QStringLiteral("（3个）；") + empty +
                                 QStringLiteral("（1个）");
        EXPECT_TRUE(form.book().statusText(1).contains(failures)) << form.book().statusText(1).toStdString();

        // The failed chapters' rows (several slots keep them, waiting) are no unread chapters, as the counts have it.
        const mainwindow::BookListModel& list = form.book().list();
        int waiting = 0;
        for (int p = 1; p <= list.count(); ++p) {
            const bool failed = list.row(p).cells[1].trimmed().isEmpty();
            SCOPED_TRACE(list.row(p).cells[0].toStdString());
            EXPECT_EQ(list.row(p).bold, !failed);
            EXPECT_EQ(list.row(p).picture, failed ? QStringLiteral("Wait") : QStringLiteral("NotRead"));
            // As the list view draws it.
            const QAbstractItemModel* drawn = form.ListView1->model();
            EXPECT_EQ(drawn->data(drawn->index(p - 1, 1), mainwindow::BookListModel::BoldRole).toBool(), !failed);
            EXPECT_EQ(drawn->data(drawn->index(p - 1, 0), mainwindow::BookListModel::PictureRole).toString(),
                      list.row(p).picture);
            waiting += failed;
        }
        EXPECT_EQ(waiting, 4); // one slot keeps them too
        EXPECT_EQ(form.book().statusText(4), QStringLiteral("%1篇章节,1篇未读").arg(list.count()));
    }
}

// With 手动选择下载章节 a chapter chosen in the dialog takes its place by the contents page's order, whatever the
// dialog's order: a chapter the novel lacked goes between its neighbours, one after the stored ones after them.
TEST_F(UpdateRun, ChaptersChosenByHandTakeTheirPlaceByTheContentsOrder)
{
    ctx->settings.bIsManualSelect = "1";
    ctx->settings.DelayTime = "0";
    const QStringList lanes = {"5", "1"};
    for (int k = 1; k <= 2; ++k) {
        const QString id = QStringLiteral("00000%1").arg(k), folder = QStringLiteral("/h%1").arg(k);
        addSiteNovel(folder, id, QStringLiteral("手选%1").arg(k), 14, QStringLiteral("选"));
        // Stored: chapters 1 and 3 to 12; chapter 2 is missing.
        int order = 0;
        for (int i = 1; i <= 12; ++i)
            if (i != 2)
                storeChapter(id, QStringLiteral("第%1章 选").arg(i),
                             server.url(folder + QStringLiteral("/c%1.htm").arg(i)), ++order);
    }
    frmBook form(*ctx, *registry, app::Assembly::assemble);
    start(form);
    for (int k = 1; k <= 2; ++k) {
        SCOPED_TRACE(lanes[k - 1].toStdString());
        ctx->settings.MultGetNums = lanes[k - 1];
        const QString id = QStringLiteral("00000%1").arg(k);
        ASSERT_TRUE(selectNovel(form, id));
        bool chosen = false;
        // Untick all, tick 第13章 and 第2章, and sort by title: the dialog hands 第13章 over first.
        const auto answer = testsupport::onModalDialog<chapters::frmContentSel>(&form, [&](chapters::frmContentSel& d) {
            d.cmdAllNot->click();
            for (int r = 0; r < d.ListView1->topLevelItemCount(); ++r) {
                QTreeWidgetItem* item = d.ListView1->topLevelItem(r);
                if (item->text(1) == QStringLiteral("第13章 选") || item->text(1) == QStringLiteral("第2章 选"))
                    item->setCheckState(0, Qt::Checked);
            }
            d.sortBy(2);
            chosen = d.ListView1->topLevelItem(0)->text(1) == QStringLiteral("第13章 选");
            d.cmdOK->click();
        });
        form.command(cmd::mnuReNew)->trigger();
        ASSERT_TRUE(testsupport::waitForRuns());
        EXPECT_TRUE(chosen);

        QStringList expected;
        for (int i = 1; i <= 13; ++i)
            expected << QStringLiteral("第%1章 选").arg(i);
        core::Recordset rs;
        rs.open(ctx->DBConnection, "select Title from book_novelcontent where NovelID=? order by displayorder, id",
                {id});
        QStringList titles;
        for (; !rs.atEnd(); rs.MoveNext())
            titles << rs.field(0).toString();
        EXPECT_EQ(titles, expected);
        // The contents page lists them in that order.
        const QString page = core::ReadPageFile(dir.file("chm/" + id + "/List.htm"));
        qsizetype at = -1;
        for (const QString& title : std::as_const(expected)) {
            const qsizetype next = page.indexOf(core::HtmlEncode(title) + QLatin1Char('<'));
            EXPECT_GT(next, at) << title.toStdString();
            at = next;
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.book().list().count() == 13; }, 30000));
        for (int p = 1; p <= 13; ++p)
            EXPECT_EQ(form.book().list().row(p).cells[0], expected[p - 1]);
    }
}

// 同步书目 with one slot and with four, over a site whose contents page moves for good between two runs. The first
// run (the page where it was) fetches the two chapters the novel lacks; the second (the old address answers 301 to
// a new folder whose links are relative) knows the chapters stored from the old folder as the page's chapters there:
// none is deleted or asked about, each keeps its id, read mark and page and takes the address the page gives now,
// the new chapter comes, and the move is told. Neither run shows a chapter it fetched or marks one read: the reader
// stays on the chapter it reads.
TEST_F(UpdateRun, SynchronisingKeepsTheStoredChaptersAndTheReaderWhenThePageMoves)
{
    const QStringList lanes = {"1", "4"};
    // The site's contents page in `folder` listing chapters 1..n by relative links, and their pages.
    const auto serveFolder = [&](const QString& folder, int n) {
        QString contents = QStringLiteral("<html><body><!--LIST START-->");
        for (int i = 1; i <= n; ++i) {
            contents += QStringLiteral("<a href=\"c%1.htm\">第%1章 搬家</a><br>").arg(i);
            server.addBytes(folder + QStringLiteral("c%1.htm").arg(i),
                            QStringLiteral("<html><body><div id=content>第%1章的正文，山路漫长。</div></body></html>")
                                .arg(i)
                                .toUtf8(),
                            "text/html; charset=utf-8");
        }
        server.addBytes(folder, (contents + QStringLiteral("<!--LIST END--></body></html>")).toUtf8(),
                        "text/html; charset=utf-8");
    };
    QHash<QString, QHash<int, qint64>> stored; // novel → chapter number → id
    for (int k = 1; k <= 2; ++k) {
        const QString id = QStringLiteral("00000%1").arg(k);
        const QString old = QStringLiteral("/mv%1/old/").arg(k);
        serveFolder(old, 6);
        ASSERT_TRUE(core::ExecuteSQL(ctx->DBConnection,
                                     "insert into book_novel (NovelID, NovelName, ListUrl, ListStart, ListEnd, "
                                     "ContentStart, ContentEnd, bIsEnd, Displayorder) values (?, ?, ?, "
                                     "'<!--LIST START-->', '<!--LIST END-->', '<div id=content>', '</div>', '0', ?)",
                                     {id, QStringLiteral("搬家") + id, server.url(old), k}));
        // Chapters 1, 3, 4 and 6 stored from the old folder, 1 and 3 read; 2 and 5 missing.
        int order = 0;
        for (int i : {1, 3, 4, 6}) {
            const QString title = QStringLiteral("第%1章 搬家").arg(i);
            const core::SqlStatus st = core::ExecuteSQL(
                ctx->DBConnection,
                "insert into book_novelcontent(NovelID,Title,ComeFrom,DownDate,DownTime,bIsRead,displayorder,WordNums) "
                "values(?,?,?,'2026-01-01','08:00:00',?,?,20)",
                {id, title, server.url(old + QStringLiteral("c%1.htm").arg(i)), i <= 3 ? "1" : "0", ++order});
            ASSERT_TRUE(st.ok);
            stored[id][i] = st.insertId;
            QDir().mkpath(dir.file("chm/" + id));
            ASSERT_TRUE(core::WritePageFile(
                download::ChapterPageWriter::wrapChapter(download::PageTemplates::chapterTemplate(*ctx),
                                                         title + QStringLiteral("的正文"), title),
                dir.file(QStringLiteral("chm/%1/%2.htm").arg(id).arg(st.insertId)), core::PageForm::Gbk));
        }
    }
    ctx->settings.NovelConnTimeOut = "5";
    ctx->settings.bIsNovelPicDown = "0";
    ctx->settings.DelayTime = "0";
    frmBook form(*ctx, *registry, app::Assembly::assemble);
    start(form);
    for (int k = 1; k <= 2; ++k) {
        SCOPED_TRACE(lanes[k - 1].toStdString());
        ctx->settings.MultGetNums = lanes[k - 1];
        const QString id = QStringLiteral("00000%1").arg(k);
        const QString old = QStringLiteral("/mv%1/old/").arg(k);
        const QString moved = QStringLiteral("/mv%1/new/").arg(k);
        const auto row = [&](int i) {
            core::Recordset rs;
            rs.open(ctx->DBConnection,
                    "select id, bIsRead, ComeFrom, WordNums from book_novelcontent where NovelID=? and Title=?",
                    {id, QStringLiteral("第%1章 搬家").arg(i)});
            return rs.atEnd() ? QVariantList() : QVariantList{rs.field(0), rs.field(1), rs.field(2), rs.field(3)};
        };
        ASSERT_TRUE(selectNovel(form, id));
        readRow(form, 1);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return form.Web1->url().path().endsWith(QStringLiteral("/%1/%2.htm").arg(id).arg(stored[id][1])); },
            30000));
        const QUrl reading = form.Web1->url();
        const auto sync = [&] {
            sink.questions.clear();
            sink.messages.clear();
            sink.answer = true;
            form.command(cmd::mnuEqual)->trigger();
            ASSERT_TRUE(testsupport::waitForRuns());
            EXPECT_EQ(sink.questions, QStringList{update::ChapterSync::confirmText()});
            QTest::qWait(200); // a page the run would have shown is asked for by now
            EXPECT_EQ(form.Web1->url(), reading) << form.Web1->url().toString().toStdString();
        };

        sync();
        EXPECT_EQ(sink.messages, QStringList{"同步书目完成"});
        for (int i = 1; i <= 6; ++i) {
            SCOPED_TRACE(i);
            const QVariantList r = row(i);
            ASSERT_EQ(r.size(), 4);
            if (stored[id].contains(i)) {
                EXPECT_EQ(r[0].toLongLong(), stored[id][i]);
            }
            EXPECT_EQ(r[1].toString(), i <= 3 && i != 2 ? "1" : "0");
            EXPECT_GT(r[3].toInt(), 0);
        }

        // The page moves for good and gains a chapter.
        serveFolder(moved, 7);
        server.addRedirect(old, server.url(moved).toUtf8(), 301);
        sync();
        EXPECT_EQ(sink.messages,
                  QStringList{QStringLiteral("同步书目完成\n") + update::NovelUpdater::movedText(server.url(moved))});
        core::Recordset rs;
        rs.open(ctx->DBConnection, "select ListUrl from book_novel where NovelID=?", {id});
        EXPECT_EQ(rs.field(0).toString(), server.url(moved));
        for (int i = 1; i <= 7; ++i) {
            SCOPED_TRACE(i);
            const QVariantList r = row(i);
            ASSERT_EQ(r.size(), 4);
            if (stored[id].contains(i)) {
                EXPECT_EQ(r[0].toLongLong(), stored[id][i]);
                EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("chm/%1/%2.htm").arg(id).arg(stored[id][i]))));
            }
            EXPECT_EQ(r[1].toString(), i <= 3 && i != 2 ? "1" : "0");
            EXPECT_EQ(r[2].toString(), server.url(moved + QStringLiteral("c%1.htm").arg(i)));
            EXPECT_GT(r[3].toInt(), 0);
        }
        EXPECT_EQ(server.hits(moved + "c1.htm"), 0);
        EXPECT_EQ(server.hits(moved + "c7.htm"), 1);
        rs.open(ctx->DBConnection, "select count(*) from book_novelcontent where NovelID=?", {id});
        EXPECT_EQ(rs.field(0).toInt(), 7);
    }
}

// 重新下载 › 章节内容 of chapters under bookmarks, one slot and several, over pages stored as GBK, UTF-8 and UTF-16:
// where the new text still holds a bookmark's passage its anchor goes back before it; where it does not, the run
// names the bookmark, the bookmark list says so, and 跳至本书书签 says so and opens the chapter at its top.
TEST_F(UpdateRun, AReDownloadPutsBookmarksBackWhereTheirTextStillStands)
{
    addSiteNovel("/bm", "000001", QStringLiteral("书签"), 3, QStringLiteral("章"));
    ctx->settings.DelayTime = "0";
    ctx->settings.bIsOneBookMark = "0";
    frmBook form(*ctx, *registry, app::Assembly::assemble);
    start(form);
    ASSERT_TRUE(updateNovel(form, "000001"));
    ASSERT_EQ(form.book().list().count(), 3);
    auto path = [&](int position) { return form.book().chapterFilePath("000001", form.book().chapterIdAt(position)); };
    QStringList stored;
    for (int p = 1; p <= 3; ++p)
        stored << core::ReadPageFile(path(p));
    ASSERT_TRUE(stored[0].contains(QStringLiteral("望着远方")));
    // The site's texts change: chapter 1 gains a sentence before the passage, chapter 3 changes a word before it,
    // chapter 2 is written anew without it.
    const QString passage = QStringLiteral("望着远方");
    const QStringList newTexts = {QStringLiteral("新添的一句。第1章的正文：秦羽站在山顶，望着远方连绵的群山。"),
                                  QStringLiteral("第2章改写：全然不同的文字。"),
                                  QStringLiteral("第3章的正文：秦羽站在山巅，望着远方连绵的群山。")};
    for (int p = 1; p <= 3; ++p)
        server.addBytes(QStringLiteral("/bm/c%1.htm").arg(p),
                        ("<html><body><div id=content>" + newTexts[p - 1] + "</div></body></html>").toUtf8(),
                        "text/html; charset=utf-8");
    const core::PageForm forms[] = {core::PageForm::Gbk, core::PageForm::Utf8, core::PageForm::Utf16Le};
    const QString lostName = QStringLiteral("《书签》第2章 章 - 望着远方");

    for (const QString lanes : {"1", "5"}) {
        SCOPED_TRACE(lanes.toStdString());
        ctx->settings.MultGetNums = lanes;
        QFile::remove(dir.file("bookmark.xml"));
        // Each page as first stored, in its form, with a bookmark on the passage; chapter 2's is the newest.
        for (int p : {1, 3, 2}) {
            ASSERT_TRUE(core::WritePageFile(stored[p - 1], path(p), forms[p - 1]));
            reading::BookmarkService marks(*ctx);
            reading::BookmarkService::ShownPage shown;
            shown.novelId = "000001";
            shown.novelName = QStringLiteral("书签");
            shown.chapterId = form.book().chapterIdAt(p);
            shown.chapterTitle = QStringLiteral("第%1章 章").arg(p);
            shown.documentTitle = shown.chapterTitle;
            shown.url = QUrl::fromLocalFile(path(p));
            shown.selection = passage;
            reading::BookmarkService::Pending pending;
            ASSERT_TRUE(marks.begin(shown, pending));
            const QString body = core::GetBetween(stored[p - 1], "<!--BookContent Start-->", "<!--BookContent End-->");
            ASSERT_TRUE(marks.finish(pending, QString(body).replace(passage, marks.placeholder() + passage), true));
        }
        const QString anchored = core::BookmarkAnchors::markup("001") + passage;
        for (int p = 1; p <= 3; ++p)
            ASSERT_TRUE(core::ReadPageFile(path(p)).contains(anchored)) << p;
        sink.messages.clear();

        form.book().clearListSelection();
        for (int p = 1; p <= 3; ++p)
            form.book().selectRow(p, true);
        form.book().setCurrentRow(1);
        form.command(cmd::extContentReNew)->trigger();
        ASSERT_TRUE(testsupport::waitForRuns());

        const QString first = core::ReadPageFile(path(1));
        EXPECT_TRUE(first.contains(QStringLiteral("新添的一句。")));
        EXPECT_TRUE(first.contains(anchored)) << qPrintable(first);
        EXPECT_TRUE(core::ReadPageFile(path(3)).contains(QStringLiteral("秦羽站在山巅，") + anchored));
        EXPECT_FALSE(core::ReadPageFile(path(2)).contains(QStringLiteral("bookmark.gif")));
        EXPECT_EQ(sink.messages, QStringList{download::ChapterReDownloader::lostBookmarksText({lostName})});

        sink.messages.clear();
        form.command(cmd::mnuBookmarkEnter)->trigger();
        EXPECT_EQ(sink.messages, QStringList{reading::BookmarkService::lostPlaceText(lostName)});
        form.command(cmd::mnuBookmarkList)->trigger();
        const QString list = core::ReadTextFile(dir.file("bookmark.htm"));
        EXPECT_EQ(list.count(QStringLiteral("（已找不到原来的位置）")), 1) << qPrintable(list);
        EXPECT_TRUE(list.contains(lostName.toHtmlEscaped() + QStringLiteral("</a>（已找不到原来的位置）")));
    }
}

// An update of any origin leaves the chapter being read on screen, with one slot and several: the window's timer,
// 更新所有小说 and 更新小说 alike. The run's progress page waits for a double click on the status text.
TEST_F(UpdateRun, TheChapterBeingReadStaysWhateverStartedTheUpdate)
{
    addSiteNovel("/t", "000001", QStringLiteral("定时"), 3, QStringLiteral("定时"));
    ctx->settings.DelayTime = "0";
    ctx->settings.IntervalTime = "1";
    frmBook form(*ctx, *registry, app::Assembly::assemble);
    start(form);
    ASSERT_TRUE(updateNovel(form, "000001"));
    ASSERT_EQ(form.book().list().count(), 3);

    const struct
    {
        const char* origin;
        std::function<void()> start;
    } origins[] = {{"timer", [&] { form.autoRenewTick(); }},
                   {"update all", [&] { form.command(cmd::mnuAllReNew)->trigger(); }},
                   {"update the novel", [&] { form.command(cmd::mnuReNew)->trigger(); }}};
    int chapters = 3;
    for (const QString lanes : {"1", "4"}) {
        for (const auto& o : origins) {
            SCOPED_TRACE(lanes.toStdString() + " " + o.origin);
            ctx->settings.MultGetNums = lanes;
            ASSERT_TRUE(readRow(form, 2));
            const QUrl reading = form.Web1->url();
            serveNovel("/t", ++chapters, QStringLiteral("定时"));
            o.start();
            ASSERT_TRUE(testsupport::waitForRuns());
            ASSERT_EQ(form.book().list().count(), chapters);
            QTest::qWait(200); // a page the run would have shown is asked for by now
            EXPECT_EQ(form.Web1->url(), reading) << form.Web1->url().toString().toStdString();
            EXPECT_FALSE(form.isPaneLoading());
        }
    }
}

// A re-download with one slot marks its own progress page: the page of the run before it, still in the pane, keeps
// its cells, and the new page, shown in its place, says how each chosen chapter went.
TEST_F(UpdateRun, AReDownloadMarksItsOwnProgressPage)
{
    addSiteNovel("/m", "000001", QStringLiteral("缺图"), 3, QStringLiteral("缺图"));
    ctx->settings.DelayTime = "0";
    frmBook form(*ctx, *registry, app::Assembly::assemble);
    start(form);
    ASSERT_TRUE(selectNovel(form, "000001"));
    for (const QString lanes : {"1", "4"}) {
        SCOPED_TRACE(lanes.toStdString());
        ctx->settings.MultGetNums = lanes;
        ASSERT_TRUE(core::ExecuteSQL(ctx->DBConnection, "delete from book_novelcontent"));
        form.book().CurNodeIndex = -1;
        form.book().tvwBar_NodeClick(form.book().tree().indexOfKey("栏目000001"));
        form.command(cmd::mnuReNew)->trigger();
        ASSERT_TRUE(testsupport::waitForRuns());
        ASSERT_EQ(form.book().list().count(), 3);
        ASSERT_TRUE(showsProgressWith(form, QStringLiteral("第3章 缺图")));
        // The update's page: three cells, 下载完成 (one slot) or 下载成功 (several).
        const QString updateDone =
            lanes == "1" ? update::ProgressPage::doneText() : update::ProgressPage::queueDoneText();
        const QString before = form.book().state.DownListHtml;
        ASSERT_TRUE(before.contains(QStringLiteral("id=downloadview1>") + updateDone));

        // 空白章节 over chapter 3 alone: its page lists that chapter only, as cell 0.
        ASSERT_TRUE(core::ExecuteSQL(ctx->DBConnection,
                                     "update book_novelcontent set WordNums=null where Title like '第3章%'"));
        form.command(cmd::mnuReNewEmpty)->trigger();
        ASSERT_TRUE(testsupport::waitForRuns());
        const QString after = form.book().state.DownListHtml;
        EXPECT_TRUE(after.contains(QStringLiteral("id=downloadview0>") + update::ProgressPage::queueDoneText()))
            << after.toStdString();
        EXPECT_FALSE(after.contains(QStringLiteral("第1章 缺图")));
        // On screen: the re-download's page, not the update's with its first cell marked again.
        ASSERT_TRUE(showsProgressWith(form, QStringLiteral("第3章 缺图")));
        (void)QTest::qWaitFor([&] { return !paneText(form).contains(QStringLiteral("第1章 缺图")); }, 30000);
        EXPECT_FALSE(paneText(form).contains(QStringLiteral("第1章 缺图"))) << paneText(form).toStdString();
    }
}

namespace {
// The text of the page on screen once it has come whole, its no-break spaces (the contents page's) read as spaces.
QString shownText(frmBook& form)
{
    return testsupport::runScript(
               *form.Web1->page(),
               QStringLiteral("document.readyState == 'complete' && document.body ? document.body.innerText : ''"))
        .replace(QChar(0xA0), QLatin1Char(' '));
}
// The reader goes back to the novel's contents page (Enter in the chapter list), and it is on screen whole.
bool showContents(frmBook& form, const QString& id, const QString& last)
{
    QTest::keyClick(form.ListView1, Qt::Key_Return);
    return QTest::qWaitFor(
        [&] {
            return form.Web1->url().fileName() == QLatin1String("List.htm") &&
                   form.Web1->url().path().contains(QLatin1Char('/') + id + QLatin1Char('/')) &&
                   shownText(form).contains(last);
        },
        30000);
}
// The state column of the contents page's row on screen ("下载失败\n<why>"), empty when the pane shows none.
QString contentsRowState(frmBook& form)
{
    return testsupport::runScript(
        *form.Web1->page(), QStringLiteral("Array.prototype.filter.call(document.querySelectorAll('tr'), function(r) {"
                                           " return r.cells.length == 4 && r.cells[2].innerText == '目录页'; })"
                                           ".map(function(r) { return r.cells[3].innerText; }).join('|')"));
}
} // namespace

// The novel's contents page on screen holds nothing being read: an update gives the pane its progress page, with one
// slot and four, and the new chapters are in the contents page once it is shown again. A command that rewrites the
// contents page while it is on screen (删除 of a chapter) shows it as it now stands at once.
TEST_F(UpdateRun, TheContentsPageOnScreenGivesWayToTheProgressPageAndShowsWhatItNowHolds)
{
    const QStringList lanes = {"1", "4"};
    for (int k = 1; k <= 2; ++k)
        addSiteNovel(QStringLiteral("/cp%1").arg(k), QStringLiteral("00000%1").arg(k), QStringLiteral("目录%1").arg(k),
                     3, QStringLiteral("开篇"));
    ctx->settings.DelayTime = "0";
    frmBook form(*ctx, *registry, app::Assembly::assemble);
    start(form);
    for (int k = 1; k <= 2; ++k) {
        SCOPED_TRACE(lanes[k - 1].toStdString());
        ctx->settings.MultGetNums = lanes[k - 1];
        const QString id = QStringLiteral("00000%1").arg(k);
        ASSERT_TRUE(updateNovel(form, id));
        ASSERT_TRUE(showContents(form, id, QStringLiteral("第3章 开篇")))
            << form.Web1->url().toString().toStdString() << "\n"
            << shownText(form).toStdString();

        // The site grows; 更新小说 with the contents page on screen.
        serveNovel(QStringLiteral("/cp%1").arg(k), 5, QStringLiteral("开篇"));
        form.command(cmd::mnuReNew)->trigger();
        ASSERT_TRUE(testsupport::waitForRuns());
        EXPECT_TRUE(showsProgressWith(form, QStringLiteral("第5章 开篇"))) << form.Web1->url().toString().toStdString();
        EXPECT_TRUE(core::ReadPageFile(dir.file("chm/" + id + "/List.htm")).contains(QStringLiteral("第5章")));
        ASSERT_TRUE(showContents(form, id, QStringLiteral("第5章 开篇")))
            << form.Web1->url().toString().toStdString() << "\n"
            << shownText(form).toStdString();

        // The last chapter deleted while the contents page is on screen: the page loses it at once, and stays.
        ASSERT_EQ(form.book().list().count(), 5);
        form.book().clearListSelection();
        form.book().selectRow(5, true);
        sink.answer = true;
        form.command(cmd::extTitleDel)->trigger();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const QString text = shownText(form);
                return text.contains(QStringLiteral("第4章 开篇")) && !text.contains(QStringLiteral("第5章 开篇"));
            },
            30000))
            << shownText(form).toStdString();
        EXPECT_EQ(form.Web1->url().fileName(), QStringLiteral("List.htm"));
    }
}

// A novel whose contents page does not come (HTTP 404) shows why on its own page whatever run asked for it: the
// update at start-up, 更新所有小说 or 更新小说. Clicked afterwards, also after the program has ended and started again,
// it shows that page again, never the notice that a contents page was lost, until its contents page comes.
TEST_F(UpdateRun, ANovelWhoseContentsPageDidNotComeShowsWhyWheneverItIsClicked)
{
    addSiteNovel("/gone", "000001", QStringLiteral("失踪"), 1, QStringLiteral("失"));
    server.addStatus("/gone/", 404);
    addSiteNovel("/here", "000002", QStringLiteral("在家"), 2, QStringLiteral("在"));
    ASSERT_TRUE(core::ExecuteSQL(ctx->DBConnection, "update book_novel set Displayorder=2 where NovelID='000002'"));
    ctx->settings.DelayTime = "0";
    const QString failed = QStringLiteral("下载失败\n目录页不存在（HTTP 404）");
    enum Start { Plain, Updating, Restarted };
    const struct
    {
        const char* origin;
        Start how;
        core::CommandName command; // after a plain start, with the failing novel selected
    } origins[] = {{"start-up", Updating, cmd::mnuAllReNew},
                   {"update all", Plain, cmd::mnuAllReNew},
                   {"update the novel", Plain, cmd::mnuReNew},
                   // The program ends and starts again without an update: the novel still says why, as the run
                   // told it, and nothing is asked of the site for it.
                   {"a start without an update", Restarted, cmd::mnuReNew}};
    for (const auto& o : origins) {
        SCOPED_TRACE(o.origin);
        if (o.how == Restarted)
            restart();
        ctx->settings.bIsAutoAllReNew = o.how == Updating ? "1" : "0";
        const qsizetype asked = server.hits("/gone/");
        frmBook form(*ctx, *registry, app::Assembly::assemble);
        start(form);
        if (o.how == Updating) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return server.hits("/gone/") > asked; }, 30000));
        } else if (o.how == Plain) {
            ASSERT_TRUE(selectNovel(form, "000001"));
            form.command(o.command)->trigger();
        }
        ASSERT_TRUE(testsupport::waitForRuns());
        EXPECT_EQ(server.hits("/gone/") > asked, o.how != Restarted);
        // Another novel, then the one that failed: its own page says why.
        ASSERT_TRUE(selectNovel(form, "000002"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.Web1->url().fileName() == QLatin1String("List.htm"); }, 30000));
        ASSERT_TRUE(selectNovel(form, "000001"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return contentsRowState(form) == failed; }, 30000))
            << contentsRowState(form).toStdString() << " " << form.Web1->url().toString().left(80).toStdString();
        EXPECT_FALSE(mainwindow::MissingPage::isContentsNotice(form.Web1->url()));
        EXPECT_FALSE(paneText(form).contains(QStringLiteral("目录页文件不存在")));
        EXPECT_FALSE(paneText(form).contains(QStringLiteral("已被删除或移走")));
        EXPECT_EQ(reportOnScreen(form), QStringLiteral("更新失败的小说=失踪"));
    }
    // The page comes again: the novel's contents page, written by the update, takes the place of why it did not,
    // and at the next start too.
    serveNovel("/gone", 1, QStringLiteral("失"));
    for (const bool again : {false, true}) {
        SCOPED_TRACE(again ? "after a restart" : "the update");
        if (again)
            restart();
        frmBook form(*ctx, *registry, app::Assembly::assemble);
        start(form);
        const auto pane = recordPane(form);
        if (!again) {
            ASSERT_TRUE(updateNovel(form, "000001"));
        }
        pane->append(QStringLiteral("-- clicks"));
        ASSERT_TRUE(selectNovel(form, "000002"));
        ASSERT_TRUE(selectNovel(form, "000001"));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return form.Web1->url() == QUrl::fromLocalFile(dir.file("chm/000001/List.htm")); }, 30000))
            << form.Web1->url().toString().left(80).toStdString() << "\n"
            << pane->join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(core::ContentsFailures::reasonOf(ctx->DBConnection, "000001"), QString());
    }
}

// A novel without a contents page says what is true of it: never fetched (a novel imported from a list, one added
// with its empty page), waiting for the run under way to reach it, then that run's progress and the page; a novel
// whose page was there and is gone still says it is missing.
TEST_F(UpdateRun, ANovelWithoutAContentsPageSaysWhetherItWasNeverFetchedWaitsOrComes)
{
    addSiteNovel("/slow", "000001", QStringLiteral("慢书"), 1, QStringLiteral("慢"));
    serveNovel("/slow", 1, QStringLiteral("慢"), QString(), 0, 8000); // the run waits for it meanwhile
    addSiteNovel("/imported", "000002", QStringLiteral("导入"), 2, QStringLiteral("入"));
    addSiteNovel("/added", "000003", QStringLiteral("新增"), 2, QStringLiteral("增"));
    serveNovel("/added", 2, QStringLiteral("增"), QString(), 1500); // its progress is on screen for a while
    dir.write("chm/000003/List.htm", QByteArray()); // as 新增小说 leaves it
    addNovel("000004", QStringLiteral("有章"), QVariant(), "1", 4); // finished: no run takes it
    storeChapter("000004", QStringLiteral("第1章 旧"), "http://fixture.example/old1.htm", 1);
    ASSERT_TRUE(core::ExecuteSQL(ctx->DBConnection, "update book_novel set Displayorder=cast(NovelID as int)"));
    ctx->settings.NovelConnTimeOut = "30";
    ctx->settings.DelayTime = "0";
    ctx->settings.MultGetNums = "1";
    frmBook form(*ctx, *registry, app::Assembly::assemble);
    start(form);
    const auto shows = [&](const QString& heading, const QString& says) {
        return QTest::qWaitFor(
            [&] {
                const QString text = paneText(form);
                return mainwindow::MissingPage::pageTitle(form.Web1->url()) == heading && text.contains(says) &&
                       !text.contains(QStringLiteral("已被删除或移走"));
            },
            30000);
    };
    const QString never = QStringLiteral("目录页尚未下载");
    for (const char* id : {"000002", "000003"}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(selectNovel(form, id));
        EXPECT_TRUE(shows(never, QStringLiteral("还没有下载过"))) << paneText(form).toStdString();
    }
    ASSERT_TRUE(selectNovel(form, "000004"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return paneText(form).contains(QStringLiteral("已被删除或移走")); }, 30000));

    // 更新所有小说 with one slot: while it waits for the first novel's page, the others wait their turn.
    form.command(cmd::Toolbar1::AllReNew)->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.hits("/slow/") > 0; }, 30000));
    const QString waiting = QStringLiteral("目录页等待下载");
    ASSERT_TRUE(selectNovel(form, "000002"));
    EXPECT_TRUE(shows(waiting, QStringLiteral("前面还有1本小说"))) << paneText(form).toStdString();
    ASSERT_TRUE(selectNovel(form, "000003"));
    EXPECT_TRUE(shows(waiting, QStringLiteral("前面还有2本小说"))) << paneText(form).toStdString();
    // Reached, it shows the run's progress in place of the notice; once the run has ended, each shows its page.
    EXPECT_TRUE(showsProgressWith(form, QStringLiteral("第2章 增")));
    ASSERT_TRUE(testsupport::waitForRuns());
    for (const char* id : {"000002", "000003"}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(selectNovel(form, id));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return form.Web1->url() == QUrl::fromLocalFile(dir.file(QStringLiteral("chm/%1/List.htm").arg(id)));
            },
            30000))
            << form.Web1->url().toString().left(80).toStdString();
    }
}

// What the window says follows the rows as they change: during a run the tree's and the panel's unread counts grow
// as chapters are stored (not only at the novel's end); the caption of the chapter being read takes the novel's new
// name, and gives way to the product's once 删除 removes that chapter.
TEST_F(UpdateRun, TheCaptionThePanelAndTheTreeFollowTheRows)
{
    addSiteNovel("/first", "000001", QStringLiteral("先书"), 24, QStringLiteral("先"));
    serveNovel("/first", 24, QStringLiteral("先"), QString(), 300); // the run lasts a few seconds
    ctx->settings.DelayTime = "0";
    ctx->settings.MultGetNums = "2";
    frmBook form(*ctx, *registry, app::Assembly::assemble);
    start(form);
    ASSERT_TRUE(selectNovel(form, "000001"));
    const int node = form.book().tree().indexOfKey("栏目000001");
    const auto unreadIn = [](const QString& text, const QRegularExpression& pattern) {
        const QRegularExpressionMatch m = pattern.match(text);
        return m.hasMatch() ? m.captured(1).toInt() : 0;
    };
    const QRegularExpression treeCount(QStringLiteral("^先书\\((\\d+)\\)$"));
    const QRegularExpression panelCount(QStringLiteral("^\\d+篇章节,(\\d+)篇未读$"));
    const auto storedUnread = [&] {
        core::Recordset rs;
        rs.open(ctx->DBConnection, "select count(*) from book_novelcontent where NovelID='000001' and bIsRead='0'");
        return rs.field(0).toInt();
    };
    form.command(cmd::mnuReNew)->trigger();
    // While the run still goes, the counts on screen have followed stored chapters (never ahead of them).
    int tree = 0, panel = 0, stored = 0;
    const bool followed = QTest::qWaitFor(
        [&] {
            tree = unreadIn(form.book().tree().node(node).text, treeCount);
            panel = unreadIn(form.panels[3]->text(), panelCount);
            stored = storedUnread();
            return form.book().bIsDownloading && tree >= 3 && panel >= 3 && stored < 24;
        },
        60000);
    EXPECT_TRUE(followed) << tree << " " << panel << " " << stored << " "
                          << form.panels[3]->text().toStdString();
    EXPECT_LE(tree, storedUnread());
    EXPECT_LE(panel, storedUnread());
    ASSERT_TRUE(testsupport::waitForRuns());
    EXPECT_EQ(form.book().tree().node(node).text, QStringLiteral("先书(24)"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.panels[3]->text() == QStringLiteral("24篇章节,24篇未读"); }, 30000))
        << form.panels[3]->text().toStdString();

    // The reader reads chapter 2; the novel is renamed and updated: the caption names it by its new name.
    ASSERT_TRUE(readRow(form, 2));
    const QString product = ctx->ProductName + ctx->ProductVersion;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("《先书》第2章 先 - ") + product);
    ASSERT_TRUE(core::ExecuteSQL(ctx->DBConnection, "update book_novel set NovelName='后书' where NovelID='000001'"));
    form.command(cmd::mnuReNew)->trigger();
    ASSERT_TRUE(testsupport::waitForRuns());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("《后书》第2章 先 - ") + product);

    // 删除 of the chapter being read: the pane goes to the contents page, and the caption names no chapter.
    sink.answer = true;
    form.book().clearListSelection();
    form.book().selectRow(2, true);
    form.command(cmd::extTitleDel)->trigger();
    ASSERT_EQ(form.book().list().count(), 23);
    EXPECT_EQ(form.windowTitle(), product);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.Web1->url().fileName() == QLatin1String("List.htm"); }, 30000));
    EXPECT_EQ(form.windowTitle(), product);
}

// A command that removes rows reads nothing for the user: 同步书目 of a novel whose site dropped its last chapter,
// and 删除 of the chapter being read, move the selection to the row in its place without opening that chapter or
// marking it read; a deleted chapter's page leaves the pane for the contents page. Merging keeps every read mark.
TEST_F(UpdateRun, RemovingChaptersMovesTheSelectionAndLeavesEveryReadMark)
{
    frmBook form(*ctx, *registry, app::Assembly::assemble);
    storeSiteNovel(form, "/cut", QStringLiteral("删章"), 10, QStringLiteral("删"));
    const int node = form.book().tree().indexOfKey("栏目000001");
    // The reader opens the chapter at the position, and the pane shows that chapter's page.
    const auto read = [&](int position) {
        const QString page = QString::number(form.book().chapterIdAt(position)) + QStringLiteral(".htm");
        return readRow(form, position) &&
               QTest::qWaitFor([&] { return form.Web1->url().fileName() == page && !form.isPaneLoading(); }, 30000);
    };
    // The reader has read chapters 1 and 10.
    ASSERT_TRUE(read(1));
    ASSERT_TRUE(read(10));
    const QUrl tenth = form.Web1->url();
    const auto unread = [&] {
        core::Recordset rs;
        rs.open(ctx->DBConnection, "select count(*) from book_novelcontent where NovelID='000001' and bIsRead='0'");
        return rs.field(0).toInt();
    };
    ASSERT_EQ(unread(), 8);
    ASSERT_EQ(form.book().tree().node(node).text, QStringLiteral("删章(8)"));

    // The site drops chapter 10: 同步书目 › 是 › 确定.
    serveNovel("/cut", 9, QStringLiteral("删"));
    sink.answer = true;
    form.command(cmd::mnuEqual)->trigger();
    ASSERT_TRUE(testsupport::waitForRuns());
    ASSERT_EQ(form.book().list().count(), 9);
    EXPECT_EQ(unread(), 8);
    EXPECT_EQ(form.book().tree().node(node).text, QStringLiteral("删章(8)"));
    EXPECT_EQ(form.book().list().row(9).picture, QStringLiteral("NotRead"));
    // Chapter 10's page left the pane for the contents page, which no longer lists it; chapter 9 was not opened.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QString text = shownText(form);
            return form.Web1->url().fileName() == QLatin1String("List.htm") &&
                   text.contains(QStringLiteral("第9章 删")) && !text.contains(QStringLiteral("第10章 删"));
        },
        30000))
        << form.Web1->url().toString().toStdString();
    EXPECT_NE(form.Web1->url(), tenth);

    // 删除 of a chapter while another is read: the chapter being read stays on screen.
    ASSERT_TRUE(read(1));
    const QUrl first = form.Web1->url();
    form.book().clearListSelection();
    form.book().selectRow(5, true);
    form.command(cmd::extTitleDel)->trigger();
    ASSERT_EQ(form.book().list().count(), 8);
    EXPECT_TRUE(form.book().isRowSelected(5));
    EXPECT_EQ(form.book().list().row(5).picture, QStringLiteral("NotRead"));
    QTest::qWait(200); // a page the command would have shown is asked for by now
    EXPECT_EQ(form.Web1->url(), first);
    EXPECT_EQ(unread(), 7);

    // 合并章节 of chapters 2 and 3 (unread): the merged chapter is selected, still unread.
    form.book().clearListSelection();
    form.book().selectRow(2, true);
    form.book().selectRow(3, true);
    form.command(cmd::mnuContentTogether)->trigger();
    ASSERT_EQ(form.book().list().count(), 7);
    EXPECT_TRUE(form.book().isRowSelected(2));
    EXPECT_EQ(form.book().list().row(2).picture, QStringLiteral("NotRead"));
    EXPECT_EQ(unread(), 6);
    EXPECT_EQ(form.book().tree().node(node).text, QStringLiteral("删章(6)"));
}

// 同步书目 that removes the chapter being read and fetches two chapters the site lists anew: once the run has ended the
// pane shows the page the run ended with, read off the page on screen: the contents page as the run left it, both
// chapters listed (or the run's progress page with both, where it took the pane), never the contents page as it was
// before them. The pane's address is the page it was sent to from the moment it was sent, not only once the engine
// has it in: a contents page written meanwhile is shown anew.
TEST_F(UpdateRun, AfterASyncThePaneShowsTheContentsPageTheRunEndedWith)
{
    frmBook form(*ctx, *registry, app::Assembly::assemble);
    storeSiteNovel(form, "/sync", QStringLiteral("同步"), 10, QStringLiteral("同"));
    ASSERT_TRUE(readRow(form, 10));
    // The site drops chapter 10 and lists two chapters after chapter 9: 同步书目 › 是 › 确定.
    QString contents = QStringLiteral("<html><head><title>目录</title></head><body><!--LIST START--><ul>");
    for (int i = 1; i <= 9; ++i)
        contents += QStringLiteral("<li><a href=\"/sync/c%1.htm\">第%1章 同</a></li>").arg(i);
    for (int i = 11; i <= 12; ++i) {
        contents += QStringLiteral("<li><a href=\"/sync/n%1.htm\">第%1章 新</a></li>").arg(i);
        server.addBytes(QStringLiteral("/sync/n%1.htm").arg(i),
                        QStringLiteral("<html><body><div id=content>第%1章的正文。</div></body></html>").arg(i).toUtf8(),
                        "text/html; charset=utf-8");
    }
    server.addBytes("/sync/", (contents + QStringLiteral("</ul><!--LIST END--></body></html>")).toUtf8(),
                    "text/html; charset=utf-8");
    sink.answer = true;
    form.command(cmd::mnuEqual)->trigger();
    ASSERT_TRUE(testsupport::waitForRuns());
    ASSERT_EQ(form.book().list().count(), 11);
    ASSERT_TRUE(core::ReadPageFile(dir.file("chm/000001/List.htm")).contains(QStringLiteral("第12章&nbsp;新")));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QString text = shownText(form);
            const QString page = form.Web1->url().fileName();
            return (page == QLatin1String("List.htm") || page == QLatin1String("pane.htm")) &&
                   text.contains(QStringLiteral("第11章 新")) && text.contains(QStringLiteral("第12章 新")) &&
                   !text.contains(QStringLiteral("第10章 同"));
        },
        30000))
        << form.Web1->url().toString().toStdString() << "\n" << shownText(form).toStdString();

    // Sent to a page, the pane says so at once: the engine has not taken it in when the window has handed it over.
    for (const QUrl& page : {QUrl::fromLocalFile(dir.file("chm/000001/1.htm")),
                             QUrl::fromLocalFile(dir.file("chm/000001/List.htm"))}) {
        emit form.book().navigate(page);
        EXPECT_EQ(form.paneUrl(), page);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form.isNavigationPending(); }, 30000));
        EXPECT_EQ(form.paneUrl(), page) << form.Web1->url().toString().toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.Web1->url() == page && !form.Web1->page()->isLoading(); }, 30000));
        EXPECT_EQ(form.paneUrl(), page);
    }
}

// A contents page whose list holds comments a browser closes early ("<!-->", "--!>"), in GB with one slot and in
// UTF-8 with four: 更新小说 stores all four chapters a browser shows, in their order, and 同步书目 afterwards offers
// none of them as removed from the site.
TEST_F(UpdateRun, CommentsThatCloseEarlyInAContentsPageHideNoChapter)
{
    const QString list = QStringLiteral(
        "<ul><li><a href=\"1.html\">第1章</a></li><!--><li><a href=\"2.html\">第2章</a></li>\n"
        "<li><a href=\"3.html\">第3章</a></li><!-- x --!><li><a href=\"4.html\">第4章</a></li><!-- 结束 --></ul>");
    ctx->settings.NovelConnTimeOut = "5";
    ctx->settings.bIsNovelPicDown = "0";
    ctx->settings.DelayTime = "0";
    frmBook form(*ctx, *registry, app::Assembly::assemble);
    const struct
    {
        const char* lanes;
        const char* charset;
    } rows[] = {{"1", "gbk"}, {"4", "utf-8"}};
    for (int k = 1; k <= 2; ++k) {
        const auto& row = rows[k - 1];
        const QString folder = QStringLiteral("/early%1/").arg(k);
        const auto bytes = [&](const QString& page) {
            return row.charset == QByteArray("gbk") ? core::charset::toGbk(page) : page.toUtf8();
        };
        for (int i = 1; i <= 4; ++i)
            server.addBytes(
                folder + QStringLiteral("%1.html").arg(i),
                bytes(QStringLiteral("<html><head><meta charset=%1></head><body><div id=content>第%2章的正文，"
                                     "山路漫长。</div></body></html>")
                          .arg(QLatin1String(row.charset))
                          .arg(i)));
        server.addBytes(folder, bytes(QStringLiteral("<html><head><meta charset=%1><title>目录</title></head><body>"
                                                     "<!--LIST START-->%2<!--LIST END--></body></html>")
                                          .arg(QLatin1String(row.charset), list)));
        ASSERT_TRUE(core::ExecuteSQL(
            ctx->DBConnection,
            "insert into book_novel (NovelID, NovelName, ListUrl, ListStart, ListEnd, "
            "ContentStart, ContentEnd, bIsEnd, Displayorder) values (?, ?, ?, "
            "'<!--LIST START-->', '<!--LIST END-->', '<div id=content>', '</div>', '0', ?)",
            {QStringLiteral("00000%1").arg(k), QStringLiteral("注释%1").arg(k), server.url(folder), k}));
    }
    start(form);
    for (int k = 1; k <= 2; ++k) {
        const auto& row = rows[k - 1];
        SCOPED_TRACE(row.lanes);
        const QString id = QStringLiteral("00000%1").arg(k);
        ctx->settings.MultGetNums = row.lanes;
        ASSERT_TRUE(updateNovel(form, id));
        const auto stored = [&] {
            QStringList titles;
            core::Recordset rs;
            rs.open(ctx->DBConnection, "select Title, id from book_novelcontent where NovelID=? order by displayorder",
                    {id});
            for (; !rs.atEnd(); rs.MoveNext()) {
                titles << rs.field(0).toString();
                EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("chm/%1/%2.htm").arg(id, rs.field(1).toString()))));
            }
            return titles;
        };
        const QStringList all{"第1章", "第2章", "第3章", "第4章"};
        EXPECT_EQ(stored(), all);
        EXPECT_EQ(form.book().list().count(), 4);

        sink.questions.clear();
        sink.messages.clear();
        sink.answer = true;
        form.command(cmd::mnuEqual)->trigger();
        ASSERT_TRUE(testsupport::waitForRuns());
        // Only the synchronisation's own question: no chapter is offered for deletion.
        EXPECT_EQ(sink.questions, QStringList{update::ChapterSync::confirmText()});
        EXPECT_EQ(sink.messages, QStringList{"同步书目完成"});
        EXPECT_EQ(stored(), all);
        EXPECT_EQ(form.book().list().count(), 4);
    }
}

// 更新小说 of a site whose chapters (in GB, UTF-8 and UTF-16, the site's markup kept) hold a crafted noscript, a form
// with a button that takes the focus, and a comment: each stored page holds nothing active, no form and no autofocus,
// and every character of the text around them.
TEST_F(UpdateRun, AStoredChapterKeepsItsTextAndNothingActiveInEveryForm)
{
    const QString body = QStringLiteral(
        "前文甲<noscript><p title=\"</noscript><img src=x onerror=alert(1)>\"></noscript>后文乙"
        "<form action=\"http://127.0.0.1:9/x\"><input name=q value=1><button autofocus>交</button></form>末<!-- 注 -->"
        "尾한😀");
    const struct
    {
        const char* charset;
        core::PageForm form;
    } forms[] = {{"gb2312", core::PageForm::Gbk}, {"utf-8", core::PageForm::Utf8}, {"utf-16", core::PageForm::Utf16Le}};
    QString contents = QStringLiteral("<html><head><title>目录</title></head><body><!--LIST START--><ul>");
    for (int i = 0; i < 3; ++i) {
        const QString path = QStringLiteral("/ac/c%1.htm").arg(i + 1);
        contents += QStringLiteral("<li><a href=\"%1\">第%2章</a></li>").arg(path).arg(i + 1);
        const QString page = QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                                            "charset=%1\"></head><body><div id=content>%2</div></body></html>")
                                 .arg(forms[i].charset, body);
        server.addBytes(path, core::EncodePage(page, forms[i].form),
                        QStringLiteral("text/html; charset=%1").arg(forms[i].charset).toLatin1());
    }
    server.addBytes("/ac/", (contents + QStringLiteral("</ul><!--LIST END--></body></html>")).toUtf8(),
                    "text/html; charset=utf-8");
    ASSERT_TRUE(core::ExecuteSQL(ctx->DBConnection,
                                 "insert into book_novel (NovelID, NovelName, ListUrl, ListStart, ListEnd, "
                                 "ContentStart, ContentEnd, bIsEnd, Displayorder) values ('000090', '活动', ?, "
                                 "'<!--LIST START-->', '<!--LIST END-->', '<div id=content>', '</div>', '0', 1)",
                                 {server.url("/ac/")}));
    ctx->settings.NovelConnTimeOut = "5";
    ctx->settings.bIsNovelPicDown = "0";
    ctx->settings.bIsNovelSetGood = "0"; // the site's markup is kept
    frmBook form(*ctx, *registry, app::Assembly::assemble);
    start(form);
    ASSERT_TRUE(updateNovel(form, "000090"));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(forms[i].charset);
        core::Recordset rs;
        ASSERT_TRUE(rs.open(ctx->DBConnection, "select id from book_novelcontent where NovelID='000090' and Title=?",
                            {QStringLiteral("第%1章").arg(i + 1)}));
        ASSERT_FALSE(rs.atEnd());
        const QString page = core::ReadPageFile(dir.file("chm/000090/" + rs.field(0).toString() + ".htm"));
        const QString stored =
            core::GetBetween(page, QStringLiteral("<!--BookContent Start-->"), QStringLiteral("<!--BookContent End-->"));
        const core::HtmlDocument doc(stored);
        EXPECT_EQ(doc.bodyInnerText().remove(QRegularExpression("\\s")), QStringLiteral("前文甲后文乙交末尾한😀"))
            << qPrintable(stored);
        for (const core::HtmlElement& e : doc.elementsByTagName(QStringLiteral("*"))) {
            for (const char* gone : {"form", "noscript", "script"})
                EXPECT_NE(e.tagName().toLower(), QLatin1String(gone)) << qPrintable(stored);
            for (const auto& attribute : e.attributes())
                EXPECT_TRUE(!attribute.first.startsWith(QLatin1String("on"), Qt::CaseInsensitive) &&
                            attribute.first.compare(QLatin1String("autofocus"), Qt::CaseInsensitive) != 0)
                    << qPrintable(stored);
        }
        EXPECT_FALSE(stored.contains(QStringLiteral("<!--"))) << qPrintable(stored);
    }
}

namespace {
// How many of the novel's chapters are stored (WordNums above 0); -1 when the library cannot say.
int storedChapters(core::ProgramContext& ctx, const QString& id)
{
    core::Recordset rs;
    if (!rs.open(ctx.DBConnection, "select count(*) from book_novelcontent where NovelID=? and WordNums>0", {id}) ||
        rs.atEnd())
        return -1;
    return rs.field(0).toInt();
}
} // namespace

// A chapter that never came says so, with four slots as with one, and after a start without an update too: one whose
// download failed says why, one still waiting for its text says that it waits (from its row and from its link in the
// contents page), one stored shows its text. Neither of the first two is called deleted or moved, which only a page
// written and gone is.
TEST_F(UpdateRun, AChapterThatNeverCameSaysWhetherItWaitsOrFailedAcrossAStart)
{
    for (const QString& lanes : {QStringLiteral("4"), QStringLiteral("1")}) {
        SCOPED_TRACE(lanes.toStdString());
        const QString id = "00000" + lanes, folder = "/s" + lanes;
        addSiteNovel(folder, id, QStringLiteral("未完") + lanes, 12, QStringLiteral("未"));
        serveNovel(folder, 12, QStringLiteral("未"), QString(), 1500); // slow: the stop finds most still to come
        server.addStatus(folder + "/c2.htm", 404);
        server.addBytes(folder + "/c1.htm",
                        QStringLiteral("<html><body><div id=content>第1章的正文。</div></body></html>").toUtf8(),
                        "text/html; charset=utf-8");
        ctx->settings.MultGetNums = lanes;
        ctx->settings.DelayTime = "0";
        {
            frmBook form(*ctx, *registry, app::Assembly::assemble);
            start(form);
            ASSERT_TRUE(selectNovel(form, id));
            form.command(cmd::mnuReNew)->trigger();
            // 停止 once the first chapter is stored and the second has failed.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    return storedChapters(*ctx, id) >= 1 &&
                           !update::ChapterFailures::counts(ctx->DBConnection, id).isEmpty();
                },
                60000));
            form.command(cmd::mnuStop)->trigger();
            ASSERT_TRUE(testsupport::waitForRuns());
        }
        restart();
        frmBook form(*ctx, *registry, app::Assembly::assemble);
        start(form);
        ASSERT_TRUE(selectNovel(form, id));
        const int last = form.book().list().count();
        // The list in the order of the contents page: 第1章 stored, 第2章 failed, and the chapters the stop left
        // keep the rows the run made for them, waiting for their text, with one slot as with four.
        ASSERT_EQ(last, 12);
        EXPECT_EQ(form.book().list().row(2).cells[0], QStringLiteral("第2章 未"));
        EXPECT_TRUE(readRow(form, 1));
        EXPECT_TRUE(showsNotice(form, 2, QStringLiteral("章节下载失败"))) << paneText(form).toStdString();
        EXPECT_TRUE(paneText(form).contains(QStringLiteral("404"))) << paneText(form).toStdString();
        EXPECT_FALSE(paneText(form).contains(QStringLiteral("已被删除或移走"))) << paneText(form).toStdString();
        EXPECT_TRUE(showsNotice(form, last, QStringLiteral("章节尚未下载"))) << paneText(form).toStdString();
        EXPECT_FALSE(paneText(form).contains(QStringLiteral("已被删除或移走"))) << paneText(form).toStdString();
        // The contents page links that chapter too: its link, followed while its row is the current one, says the
        // same words, and never opens a page that is not there.
        emit form.book().navigate(form.book().contentsPageUrl(id));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return form.Web1->url().fileName() == QLatin1String("List.htm") && !form.Web1->page()->isLoading() &&
                       paneText(form).contains(QStringLiteral("第12章"));
            },
            30000))
            << form.Web1->url().toString().left(120).toStdString();
        const qint64 waiting = form.book().chapterIdAt(last);
        form.Web1->page()->runJavaScript(
            QStringLiteral("document.querySelector('a[href=\"%1.htm\"]').click();").arg(waiting),
            QWebEngineScript::ApplicationWorld);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return mainwindow::MissingPage::pageTitle(form.Web1->url()) == QStringLiteral("章节尚未下载") &&
                       paneText(form).contains(QString::number(waiting) + QStringLiteral(".htm"));
            },
            30000))
            << form.Web1->url().toString().left(80).toStdString();
        // A stored chapter whose page is gone is the one that was deleted or moved.
        ASSERT_TRUE(QFile::remove(dir.file("chm/" + id + "/" + QString::number(form.book().chapterIdAt(1)) + ".htm")));
        EXPECT_TRUE(showsNotice(form, 1, QStringLiteral("章节文件不存在"))) << paneText(form).toStdString();
        EXPECT_TRUE(paneText(form).contains(QStringLiteral("已被删除或移走")));
    }
}

// 全部标记为已读 during a run with one slot marks the chapters stored when it is given: those stored afterwards
// arrive new, in the database, the list and the counts.
TEST_F(UpdateRun, MarkingAllReadDuringARunLeavesTheChaptersStillToComeNew)
{
    constexpr int kChapters = 16;
    addSiteNovel("/m", "000001", QStringLiteral("标记"), kChapters, QStringLiteral("标"));
    serveNovel("/m", kChapters, QStringLiteral("标"), QString(), 250);
    ctx->settings.MultGetNums = "1";
    ctx->settings.DelayTime = "0";
    frmBook form(*ctx, *registry, app::Assembly::assemble);
    start(form);
    ASSERT_TRUE(selectNovel(form, "000001"));
    // The run is held once its first rows are in the library and before the list shows them (it shows what it
    // stored at its next step): the mark comes then, and those rows must take the library's mark when they show.
    core::TaskLoop* held = nullptr;
    bool reached = false;
    const testsupport::ScopedHook hold(app::Assembly::of(form).runs().service().queue().rowsCommitted, [&] {
        if (std::exchange(reached, true))
            return;
        core::TaskLoop loop;
        held = &loop;
        loop.exec();
        held = nullptr;
    });
    const auto letGo = qScopeGuard([&] {
        if (held)
            held->quit();
    });
    form.command(cmd::mnuReNew)->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return held != nullptr; }, 60000));
    // The rows that show a stored chapter (those the list no longer shows waiting, or shows at all).
    const auto shownStored = [&] {
        int n = 0;
        for (int p = 1; p <= form.book().list().count(); ++p)
            n += form.book().list().row(p).picture != QLatin1String("Wait");
        return n;
    };
    ASSERT_GT(storedChapters(*ctx, "000001"), shownStored());
    // Nothing comes between the mark and the count: both are on this thread.
    QAction* markAll = form.command(cmd::extLogAllRead);
    ASSERT_TRUE(markAll && markAll->isEnabled());
    markAll->trigger();
    const int marked = storedChapters(*ctx, "000001");
    ASSERT_LT(marked, kChapters) << "the run ended before the mark";
    held->quit();
    ASSERT_TRUE(testsupport::waitForRuns());
    ASSERT_EQ(storedChapters(*ctx, "000001"), kChapters);
    core::Recordset rs;
    ASSERT_TRUE(rs.open(ctx->DBConnection, "select count(*) from book_novelcontent where NovelID='000001' and bIsRead='1'"));
    EXPECT_EQ(rs.field(0).toInt(), marked);
    rs.close();
    const int node = form.book().tree().indexOfKey("栏目000001");
    EXPECT_EQ(form.book().tree().node(node).text, QStringLiteral("标记(%1)").arg(kChapters - marked));
    int unreadRows = 0;
    for (int p = 1; p <= form.book().list().count(); ++p)
        unreadRows += form.book().list().row(p).picture == QLatin1String("NotRead");
    EXPECT_EQ(unreadRows, kChapters - marked);
}

// A contents page that came with no chapter in it is a page that failed, and says why on the novel's own page,
// named by the novel, whichever update brought it and after a start without one; it is never "not fetched yet".
TEST_F(UpdateRun, AContentsPageWithNoChapterSaysWhyOnTheNovelsPage)
{
    addSiteNovel("/empty", "000001", QStringLiteral("空书"), 0, QStringLiteral("空"));
    ctx->settings.DelayTime = "0";
    const QString why = update::UpdateRunner::noChaptersFailure();
    const struct
    {
        const char* origin;
        const core::CommandName* command; // none: a start without an update
    } origins[] = {{"update all", &cmd::mnuAllReNew}, {"update the novel", &cmd::mnuReNew}, {"a start", nullptr}};
    for (const auto& o : origins) {
        SCOPED_TRACE(o.origin);
        if (!o.command)
            restart();
        ctx->settings.bIsAutoAllReNew = "0";
        frmBook form(*ctx, *registry, app::Assembly::assemble);
        start(form);
        if (o.command) {
            ASSERT_TRUE(selectNovel(form, "000001"));
            form.command(*o.command)->trigger();
            ASSERT_TRUE(testsupport::waitForRuns());
            // The run's own page is the novel's, under its name.
            const QString shown = form.book().state.DownListHtml;
            EXPECT_TRUE(shown.contains(QStringLiteral("空书"))) << shown.left(400).toStdString();
        }
        EXPECT_EQ(core::ContentsFailures::reasonOf(ctx->DBConnection, "000001"), why);
        form.tvwBar->setCurrentIndex(form.book().tree().indexOf(1));
        ASSERT_TRUE(selectNovel(form, "000001"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return contentsRowState(form) == QStringLiteral("下载失败\n") + why; },
                                    30000))
            << contentsRowState(form).toStdString() << " " << paneText(form).left(200).toStdString();
        EXPECT_FALSE(paneText(form).contains(QStringLiteral("还没有下载过")));
        EXPECT_FALSE(paneText(form).contains(QStringLiteral("《》")));
    }
}

// A novel whose chapters are stored and whose contents page was never written for them (a run cut short before it,
// a write that failed) says so, with the failure's cause where one is kept; only a page written and gone is called
// deleted or moved.
TEST_F(UpdateRun, AContentsPageNeverWrittenIsNotCalledDeleted)
{
    addNovel("000001", QStringLiteral("半途"), QVariant());
    addNovel("000002", QStringLiteral("丢页"), QVariant());
    for (const char* id : {"000001", "000002"}) {
        storeChapter(id, QStringLiteral("第1章"), "http://fixture.example/1.htm", 1);
        ASSERT_TRUE(QDir().mkpath(dir.file(QStringLiteral("chm/") + id)));
    }
    ASSERT_TRUE(core::ContentsBehind::mark(ctx->DBConnection, "000001"));
    frmBook form(*ctx, *registry, app::Assembly::assemble);
    start(form);
    const auto shows = [&](const QString& id, const QString& heading, const QString& says) {
        if (!selectNovel(form, "000002") || !selectNovel(form, id))
            return false;
        return QTest::qWaitFor(
            [&] {
                return mainwindow::MissingPage::pageTitle(form.Web1->url()) == heading &&
                       paneText(form).contains(says);
            },
            30000);
    };
    EXPECT_TRUE(shows("000001", QStringLiteral("目录页尚未生成"), QStringLiteral("程序被中断")))
        << paneText(form).toStdString();
    EXPECT_FALSE(paneText(form).contains(QStringLiteral("已被删除或移走")));
    const QString full = core::DiskFullText(dir.file("chm/000001"));
    core::ContentsBehind::writeFailed(ctx->DBConnection, "000001", full);
    EXPECT_TRUE(shows("000001", QStringLiteral("目录页尚未生成"), QStringLiteral("磁盘空间已满")))
        << paneText(form).toStdString();
    EXPECT_TRUE(shows("000002", QStringLiteral("目录页文件不存在"), QStringLiteral("已被删除或移走")));
    // Written at last: the record goes with it, and the page is shown.
    core::NovelRecord rec;
    ASSERT_TRUE(core::LoadNovelRecord(*ctx, "000001", rec));
    download::ChapterPageWriter pages(*ctx);
    ASSERT_TRUE(download::NovelPageWriter(*ctx, pages).WriteListPage(rec));
    EXPECT_FALSE(core::ContentsBehind::isBehind(ctx->DBConnection, "000001"));
}

// 删除 of a novel whose question is open when 更新所有小说 starts: 确定 comes once the second novel's chapters are
// being fetched. That novel is under way: at 确定 it is refused with the words said before the question, and the
// run brings its chapters whole. The first novel's turn is over: it goes, and the run's counts, its report, the
// failure record and the folder then hold nothing of it. One slot and four, with and without 同时删除下载的文件.
TEST_F(UpdateRun, ANovelDeletedDuringTheRunIsRefusedWhileUnderWayAndLeavesNoTraceAfterItsTurn)
{
    const struct
    {
        const char* lanes;
        bool underWay; // the novel deleted is the second, under way at 确定 (else the first, its turn over)
        bool files;
    } cases[] = {{"1", true, false}, {"4", true, true}, {"1", false, true}, {"4", false, false}};
    const auto idOf = [](int n) { return QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0')); };
    const auto folderOf = [](int n) { return QStringLiteral("/d%1").arg(n); };
    // Two novels a case; the first of each pair has a chapter the site no longer has.
    for (int n = 1; n <= 2 * int(std::size(cases)); ++n) {
        addSiteNovel(folderOf(n), idOf(n), QStringLiteral("删书%1").arg(n), 4, QStringLiteral("章"));
        if (n % 2 == 1)
            server.addStatus(folderOf(n) + QStringLiteral("/c4.htm"), 404);
        ASSERT_TRUE(core::ExecuteSQL(ctx->DBConnection,
                                     "update book_novel set bIsEnd='1', Displayorder=? where NovelID=?", {n, idOf(n)}));
    }
    ctx->settings.DelayTime = "0";
    frmBook form(*ctx, *registry, app::Assembly::assemble);
    start(form);
    const QString busy = library::LibraryCommands::novelBusyMessage();
    int first = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 slot(s), %2, files %3")
                         .arg(c.lanes, c.underWay ? "under way" : "after its turn", c.files ? "too" : "kept")
                         .toStdString());
        ctx->settings.MultGetNums = c.lanes;
        const QString done = idOf(first), atWork = idOf(first + 1);
        const QString doomed = c.underWay ? atWork : done;
        ASSERT_TRUE(core::ExecuteSQL(ctx->DBConnection, "update book_novel set bIsEnd='0' where NovelID in (?, ?)",
                                     {done, atWork}));
        ASSERT_TRUE(selectNovel(form, doomed));
        ASSERT_TRUE(testsupport::focusOn(form.tvwBar, Qt::MouseFocusReason));

        // The question opens; the run starts meanwhile (as the timer's update does) and 确定 is clicked the moment
        // the second novel's first chapter is asked for.
        const QString firstChapterOfSecond = folderOf(first + 1) + QStringLiteral("/c1.htm");
        bool confirmed = false;
        std::optional<testsupport::ScopedHook<void(const testsupport::FixtureRequest&)>> hook;
        const auto answer =
            testsupport::onModalDialog<library::DeleteConfirm>(&form, [&](library::DeleteConfirm& dialog) {
                dialog.chkbIsDel->setChecked(c.files);
                hook.emplace(server.onRequest, [&, d = &dialog](const testsupport::FixtureRequest& r) {
                    if (!confirmed && QString::fromUtf8(r.target) == firstChapterOfSecond) {
                        confirmed = true;
                        d->cmdOK->click();
                    }
                });
                form.command(cmd::mnuAllReNew)->trigger();
            });
        const qsizetype refusals = sink.messages.count(busy);
        form.command(cmd::mnuDelete)->trigger();
        ASSERT_TRUE(confirmed);
        ASSERT_TRUE(testsupport::waitForRuns());
        hook.reset();

        core::Recordset rs;
        const auto count = [&](const QString& sql, const QString& id) {
            return rs.open(ctx->DBConnection, sql, {id}) ? rs.field(0).toInt() : -1;
        };
        const QString folder = dir.file(QStringLiteral("chm/") + doomed);
        if (c.underWay) {
            EXPECT_EQ(sink.messages.count(busy), refusals + 1);
            EXPECT_EQ(count("select count(*) from book_novel where NovelID=?", atWork), 1);
            EXPECT_EQ(count("select count(*) from book_novelcontent where NovelID=? and WordNums>0", atWork), 4);
            EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/List.htm")));
            // Both novels counted, the first one's missing chapter reported.
            EXPECT_TRUE(form.book().statusText(1).startsWith(QStringLiteral("共有7个新章节；1本小说更新失败")))
                << qPrintable(form.book().statusText(1));
        } else {
            EXPECT_EQ(sink.messages.count(busy), refusals);
            for (const char* table : {"book_novel", "book_novelcontent", "book_failedchapter"})
                EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where NovelID=?").arg(table), done), 0)
                    << table;
            // Nothing of it was written after 确定: its folder is gone when asked, else as the delete left it.
            EXPECT_EQ(QFileInfo::exists(folder), !c.files);
            // Only the novel that exists is counted, and nothing is reported of the one that is gone.
            EXPECT_EQ(form.book().statusText(1), QStringLiteral("共有4个新章节"));
        }
        ASSERT_TRUE(core::ExecuteSQL(ctx->DBConnection, "update book_novel set bIsEnd='1' where NovelID in (?, ?)",
                                     {done, atWork}));
        first += 2;
    }
}

// The notice of a new chapter follows the library. Its click shows what the chapter's row shows when the page is
// gone, never a blank pane; a chapter taken away by 同步书目, by 删除 of its row or with its novel takes its notice
// with it at once; and a notice whose row went another way opens nothing when clicked.
TEST_F(UpdateRun, TheNoticeOfAChapterThatIsGoneAnnouncesNothingOfIt)
{
    addSiteNovel("/g1", "000001", QStringLiteral("星辰变"), 3, QStringLiteral("出山"));
    addSiteNovel("/g2", "000002", QStringLiteral("凡人"), 3, QStringLiteral("修仙"));
    addSiteNovel("/g3", "000003", QStringLiteral("遮天"), 3, QStringLiteral("荒古"));
    ctx->settings.bIsNewMessageView = "1";
    ctx->settings.DelayTime = "0";
    sink.answer = true;
    frmBook form(*ctx, *registry, app::Assembly::assemble);
    start(form);
    const auto notice = [&]() -> mainwindow::frmMessage* {
        mainwindow::BookChrome* chrome = form.chrome();
        return chrome && chrome->popup() && chrome->popup()->isVisible() ? chrome->popup() : nullptr;
    };
    const auto chapterId = [&](const QString& id, const QString& title) {
        core::Recordset rs;
        return rs.open(ctx->DBConnection, "select id from book_novelcontent where NovelID=? and Title=?", {id, title}) &&
                       !rs.atEnd()
                   ? rs.field(0).toLongLong()
                   : qint64(0);
    };
    // The novel updated, and its last chapter announced as its storing announces it (the chapters' work ends in any
    // order, and the notice names the one stored last).
    const auto announced = [&](const QString& id, const QString& name, const QString& title) {
        if (!updateNovel(form, id))
            return false;
        if (notice())
            notice()->close();
        ctx->MessageTitle = QStringLiteral("《%1》出新章节\"%2\"了，点此看看。").arg(name, title);
        ctx->MessageText = dir.file(QStringLiteral("chm/%1/%2.htm").arg(id).arg(chapterId(id, title)));
        form.chrome()->showNewChapterMessage();
        return notice() && notice()->lblMessage->text() == ctx->MessageTitle && QFile::exists(ctx->MessageText);
    };
    const auto withdrawn = [&] { return !notice() && ctx->MessageTitle.isEmpty() && ctx->MessageText.isEmpty(); };

    // Its page removed behind the program's back: the click says so, as the chapter's row does.
    ASSERT_TRUE(announced("000001", QStringLiteral("星辰变"), QStringLiteral("第3章 出山")));
    const qint64 third = chapterId("000001", QStringLiteral("第3章 出山"));
    ASSERT_TRUE(QFile::remove(dir.file(QStringLiteral("chm/000001/%1.htm").arg(third))));
    QTest::mouseClick(notice()->lblMessage, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return mainwindow::MissingPage::pageTitle(form.Web1->url()) == QStringLiteral("章节文件不存在"); }, 30000))
        << form.Web1->url().toString().left(80).toStdString();

    // 同步书目 after the site dropped that chapter: the notice goes with it.
    form.chrome()->showNewChapterMessage();
    ASSERT_TRUE(notice());
    serveNovel("/g1", 2, QStringLiteral("出山"));
    form.command(cmd::mnuEqual)->trigger();
    ASSERT_TRUE(testsupport::waitForRuns());
    ASSERT_EQ(chapterId("000001", QStringLiteral("第3章 出山")), 0);
    EXPECT_TRUE(withdrawn());

    // 删除 of its row in the list.
    ASSERT_TRUE(announced("000002", QStringLiteral("凡人"), QStringLiteral("第3章 修仙")));
    form.book().clearListSelection();
    form.book().selectRow(3, true);
    form.command(cmd::extTitleDel)->trigger();
    ASSERT_EQ(chapterId("000002", QStringLiteral("第3章 修仙")), 0);
    EXPECT_TRUE(withdrawn());

    // 删除 of its novel.
    ASSERT_TRUE(announced("000003", QStringLiteral("遮天"), QStringLiteral("第3章 荒古")));
    ASSERT_TRUE(testsupport::focusOn(form.tvwBar, Qt::MouseFocusReason));
    const auto confirm = testsupport::onModalDialog<library::DeleteConfirm>(
        &form, [](library::DeleteConfirm& dialog) { dialog.cmdOK->click(); });
    form.command(cmd::mnuDelete)->trigger();
    ASSERT_EQ(form.book().tree().indexOfKey(QStringLiteral("栏目000003")), 0);
    EXPECT_TRUE(withdrawn());

    // A row gone by no command of the window: the click closes the notice and opens nothing.
    const qint64 second = chapterId("000002", QStringLiteral("第2章 修仙"));
    ctx->MessageTitle = QStringLiteral("《凡人》出新章节\"第2章 修仙\"了，点此看看。");
    ctx->MessageText = dir.file(QStringLiteral("chm/000002/%1.htm").arg(second));
    form.chrome()->showNewChapterMessage();
    ASSERT_TRUE(notice());
    ASSERT_TRUE(core::ExecuteSQL(ctx->DBConnection, "delete from book_novelcontent where id=?", {second}));
    const quint64 navigations = form.book().navigations();
    QTest::mouseClick(notice()->lblMessage, Qt::LeftButton);
    EXPECT_TRUE(withdrawn());
    EXPECT_EQ(form.book().navigations(), navigations);
}

// A kill can come after a run moved a chapter's page into place and before it stored the row, which then still says
// it waits. The next start stores such a row from its whole page (its length, an unread mark, no failure kept), so
// the chapter reads as any other; a row whose page is not whole, or not there, still waits for its text.
TEST_F(UpdateRun, APageInPlaceUnderAWaitingRowIsStoredAtTheNextStart)
{
    addNovel("000001", QStringLiteral("星辰变"), QVariant());
    const auto waitingRow = [&](const QString& title, int order) {
        core::SqlStatus r = core::ExecuteSQL(
            ctx->DBConnection,
            "insert into book_novelcontent(NovelID,Title,displayorder,ComeFrom,DownDate,DownTime,bIsRead,WordNums) "
            "values('000001',?,?,?,null,null,null,null)",
            {title, order, QStringLiteral("https://example.com/c%1.htm").arg(order)});
        return r.insertId;
    };
    const qint64 whole = waitingRow(QStringLiteral("第1章"), 1);
    const qint64 cut = waitingRow(QStringLiteral("第2章"), 2);
    const qint64 none = waitingRow(QStringLiteral("第3章"), 3);
    const QString head = QStringLiteral("<html><head><meta charset=\"utf-8\"><title>第%1章</title></head><body>"
                                        "<!--BookContent Start-->第%1章的正文：秦羽。");
    dir.write(QStringLiteral("chm/000001/%1.htm").arg(whole),
              (head.arg(1) + QStringLiteral("<!--BookContent End--></body></html>")).toUtf8());
    dir.write(QStringLiteral("chm/000001/%1.htm").arg(cut), head.arg(2).toUtf8());
    update::ChapterFailures::ensureTable(ctx->DBConnection);
    update::ChapterFailures::record(ctx->DBConnection, "000001", "https://example.com/c1.htm", QStringLiteral("第1章"),
                                    QStringLiteral("连接超时"));

    restart();
    frmBook form(*ctx, *registry, app::Assembly::assemble);
    start(form);
    ASSERT_TRUE(selectNovel(form, "000001"));
    ASSERT_EQ(form.book().list().count(), 3);
    core::Recordset rs;
    ASSERT_TRUE(rs.open(ctx->DBConnection, "select WordNums, bIsRead, DownDate from book_novelcontent where id=?",
                        {whole}));
    EXPECT_EQ(rs.field(0).toInt(), 10); // "第1章的正文：秦羽。" as the page shows it
    EXPECT_EQ(rs.field(1).toString(), QStringLiteral("0"));
    EXPECT_FALSE(rs.field(2).isNull());
    EXPECT_EQ(form.book().list().row(1).picture, QStringLiteral("NotRead"));
    EXPECT_TRUE(update::ChapterFailures::counts(ctx->DBConnection, "000001").isEmpty());
    for (const qint64 id : {cut, none}) {
        ASSERT_TRUE(rs.open(ctx->DBConnection, "select WordNums from book_novelcontent where id=?", {id}));
        EXPECT_TRUE(rs.field(0).isNull()) << id;
    }
    EXPECT_TRUE(readRow(form, 1));
    EXPECT_TRUE(showsNotice(form, 3, QStringLiteral("章节尚未下载"))) << paneText(form).toStdString();
}
