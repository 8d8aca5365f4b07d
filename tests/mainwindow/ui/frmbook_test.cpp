#include "libraryfixture.h"

#include "app/assembly.h"
#include "core/commands/chromenames.h"
#include "core/commands/ebooksnames.h"
#include "core/commands/librarynames.h"
#include "core/commands/runnames.h"
#include "core/commands/toolbarnames.h"
#include "core/commands/windownames.h"
#include "core/library/settingsstore.h"
#include "mainwindow/ui/frmbook.h"
#include "mainwindow/ui/panepage.h"
#include "support/browserprobe.h"
#include "support/fixtureserver.h"
#include "support/tempdatadir.h"

#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QTreeView>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

namespace cmd = core::cmd;

using mainwindow::frmBook;
using testsupport::LibraryFixture;

class Window : public LibraryFixture
{
protected:
    void open()
    {
        form = std::make_unique<frmBook>(*ctx, *registry, app::Assembly::assemble);
        form->Form_Load();
        form->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->book().bIsLoading; }, 30000));
    }
    bool enabled(core::CommandName name) { return form->command(name) && form->command(name)->isEnabled(); }
    bool waitForUrl(const std::function<bool(const QUrl&)>& test)
    {
        return QTest::qWaitFor([&] { return test(form->Web1->url()); }, 30000);
    }
    void addLibrary()
    {
        addCategory("01", "玄幻");
        addNovel("000001", "星辰变", "01");
        for (int i = 1; i <= 3; ++i) {
            ids << addChapter("000001", QStringLiteral("第%1章").arg(i), "0");
            dir.write(QStringLiteral("chm/000001/%1.htm").arg(ids.last()),
                      QStringLiteral("<html><body><p>第%1章正文</p></body></html>").arg(i).toUtf8());
        }
        dir.write("chm/000001/List.htm",
                  QStringLiteral("<html><body><a id='c2' href='%1.htm'>第2章</a></body></html>").arg(ids[1]).toUtf8());
    }
    std::unique_ptr<frmBook> form;
    QList<qint64> ids;
};

TEST_F(Window, FreshStartShowsTheLibraryAndOnlyBuiltCommands)
{
    open();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Pelvora4.8"));
    EXPECT_EQ(form->book().tree().count(), 1);
    EXPECT_EQ(form->panels[3]->text(), QStringLiteral("小说列表：0本"));
    // The enabling asks for backup and restore; the command stands once the maintenance wizard is built.
    EXPECT_TRUE(form->book().commands().requested(cmd::mnuBackUp));
    EXPECT_EQ(enabled(cmd::mnuBackUp), form->book().commands().isBuilt(cmd::mnuBackUp));
    EXPECT_FALSE(enabled(cmd::mnuAllReNew)); // nothing to update
    // Every command of the enabling table is enabled exactly when it is asked for and its handler stands.
    for (const core::CommandName name :
         {cmd::mnuNew, cmd::mnuEdit, cmd::mnuReNew, cmd::mnuAllReNew, cmd::mnuStop, cmd::mnuBook, cmd::mnuDelete,
          cmd::mnuBackUp, cmd::Toolbar1::New, cmd::Toolbar1::AllReNew, cmd::tbrWeb::ContentReNew}) {
        const auto& table = form->book().commands();
        EXPECT_EQ(enabled(name), table.requested(name) && table.isBuilt(name)) << name.view();
    }
    EXPECT_TRUE(enabled(cmd::mnuExit));
    EXPECT_TRUE(enabled(cmd::Toolbar1::Exit));
    EXPECT_FALSE(form->menu(cmd::extmnuTitle)->menuAction()->isVisible());
    EXPECT_FALSE(form->command(cmd::Toolbar1::Stop)->isVisible());
    EXPECT_EQ(registry->GetSetting("ombrelprg", "prg20", "Hwnd"), QString::number(qulonglong(form->winId())));
}

TEST_F(Window, SelectingANovelShowsTheChapterMenuAndReadMarks)
{
    addLibrary();
    open();
    const int node = form->book().tree().indexOfKey("栏目000001");
    form->tvwBar->setCurrentIndex(form->book().tree().indexOf(node));
    EXPECT_EQ(form->book().list().count(), 3);
    EXPECT_TRUE(form->menu(cmd::extmnuTitle)->menuAction()->isVisible());
    EXPECT_TRUE(enabled(cmd::extLogAllRead));
    form->command(cmd::extLogAllRead)->trigger();
    EXPECT_EQ(readFlag(ids[0]), QStringLiteral("1"));
    EXPECT_EQ(form->book().tree().node(node).text, QStringLiteral("星辰变"));
}

TEST_F(Window, BarTogglesWriteTheirKeyAndTheLayoutFollows)
{
    open();
    form->command(cmd::mnuStatusBar)->trigger();
    EXPECT_EQ(core::GetIniString(*ctx, "Main", "bIsVisibleStatusBar"), QStringLiteral("0"));
    EXPECT_TRUE(form->statusBar()->isHidden());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return form->picWeb->geometry().bottom() + 1 == form->centralWidget()->height(); }, 30000));
    form->command(cmd::mnuNav)->trigger();
    EXPECT_EQ(core::GetIniString(*ctx, "Main", "bIsVisibleNav"), QStringLiteral("0"));
    EXPECT_EQ(form->ListView1->x(), 0);
    EXPECT_EQ(form->picWeb->width(), form->centralWidget()->width());
    form->command(cmd::mnuSkin2)->trigger();
    EXPECT_EQ(core::GetIniString(*ctx, "Main", "Skin"), QStringLiteral("2"));
    EXPECT_FALSE(form->command(cmd::mnuSkin1)->isChecked());
}

TEST_F(Window, ALinkInTheContentsPageOpensTheChapterAndMarksItRead)
{
    addLibrary();
    open();
    QSignalSpy listening(form->page()->keys(), &mainwindow::PaneKeys::connected);
    form->book().selectAndShowNode(form->book().tree().indexOfKey("栏目000001"));
    ASSERT_TRUE(waitForUrl([](const QUrl& u) { return u.fileName() == QLatin1String("List.htm"); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Web1->page()->isLoading(); }, 30000));
    // The page's own scripts do not run in the pane: the test acts in the program's script world.
    form->Web1->page()->runJavaScript("document.getElementById('c2').click();", QWebEngineScript::ApplicationWorld);
    ASSERT_TRUE(waitForUrl([](const QUrl& u) { return u.query() == QLatin1String("op=read"); }));
    EXPECT_EQ(form->Web1->url().fileName(), QString::number(ids[1]) + ".htm");
    EXPECT_EQ(readFlag(ids[1]), QStringLiteral("1"));
    EXPECT_EQ(form->book().FirstSelectedIndex(), 2);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("《星辰变》第2章 - Pelvora4.8"));

    // The right arrow pressed in the page turns to the next chapter.
    listening.clear();
    ASSERT_TRUE(listening.wait(10000)); // the chapter page's key script is connected
    form->Web1->page()->runJavaScript(
        "document.dispatchEvent(new KeyboardEvent('keydown', {keyCode: 39, bubbles: true}));",
        QWebEngineScript::ApplicationWorld);
    ASSERT_TRUE(waitForUrl([&](const QUrl& u) { return u.fileName() == QString::number(ids[2]) + ".htm"; }));
    EXPECT_EQ(readFlag(ids[2]), QStringLiteral("1"));
}

// A chapter page with a site's scripts in it (one stored before they were removed on storing): in the pane none of
// them runs, the program's own page script does, and the page loads local files only from the data folder.
TEST_F(Window, ThePaneRunsNoScriptOfAPageAndReadsNoFileOutsideTheDataFolder)
{
    addLibrary();
    testsupport::TempDataDir outside;
    const QByteArray png = QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");
    outside.write("secret.png", png);
    dir.write("temp/inside.png", png);
    dir.write("chm/head.js", "function pvToggleScroll() {} document.ondblclick = pvToggleScroll;");
    const QString page =
        QStringLiteral(
            "<html><head><meta charset=\"utf-8\"><title>章</title><script src=\"../head.js\"></script></head><body>"
            "<script>document.title='site';</script>"
            "<img id=a src=\"none.png\" onerror=\"document.title='event'\">"
            "<img id=in src=\"inside.png\"><img id=out src=\"%1\">"
            "<a id=j href=\"javascript:document.title='link'\">j</a></body></html>")
            .arg(QUrl::fromLocalFile(outside.file("secret.png")).toString());
    dir.write("temp/hostile.htm", page.toUtf8()); // outside chm/: the window leaves its navigation alone
    open();
    form->Web1->load(QUrl::fromLocalFile(dir.file("temp/hostile.htm")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return form->Web1->title() == QStringLiteral("章") && !form->Web1->page()->isLoading(); }, 30000))
        << form->Web1->url().toString().toStdString() << " " << form->Web1->title().toStdString();
    const auto evaluate = [&](const QString& script) {
        const std::optional<QVariant> seen = testsupport::askPage(*form->Web1->page(), script, 30000);
        EXPECT_TRUE(seen.has_value()) << script.toStdString();
        return seen.value_or(QVariant());
    };
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return evaluate("document.getElementById('in').naturalWidth").toInt() == 1; }, 30000));
    evaluate("document.getElementById('j').click()");
    QTest::qWait(300);
    EXPECT_EQ(evaluate("document.title").toString(), QStringLiteral("章"));
    EXPECT_EQ(evaluate("document.getElementById('out').naturalWidth").toInt(), 0);
    EXPECT_EQ(evaluate("typeof pvToggleScroll").toString(), QStringLiteral("function"));
}

TEST_F(Window, ClosingDuringADownloadWaitsAndThenClosesByItself)
{
    open();
    form->book().bIsDownloading = true;
    QSignalSpy retries(&form->book(), &mainwindow::BookWindow::closeRequested);
    form->close();
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->book().bIsStop);
    EXPECT_TRUE(QTest::qWaitFor([&] { return retries.count() >= 2; }, 30000)); // retried while the run goes on
    EXPECT_TRUE(form->isVisible());
    form->book().bIsDownloading = false;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->isVisible(); }, 30000));
}

TEST_F(Window, DraggingTheSplitterBarsLaysOutThePanesAndTheCloseKeepsThemInTwips)
{
    open();
    QWidget* area = form->centralWidget();
    const QPoint start(form->picSplitter->width() / 2, 10);
    QTest::mousePress(form->picSplitter, Qt::LeftButton, Qt::NoModifier, start);
    const QPoint target = form->picSplitter->mapFrom(area, QPoint(300, 10));
    QMouseEvent move(QEvent::MouseMove, target, form->picSplitter->mapToGlobal(target), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(form->picSplitter, &move);
    QTest::mouseRelease(form->picSplitter, Qt::LeftButton, Qt::NoModifier, target);
    EXPECT_EQ(form->picSplitter->x(), 298);
    EXPECT_EQ(form->tvwBar->width(), 298);
    EXPECT_EQ(form->ListView1->x(), 302);

    const QPoint down = form->picVSplit->mapFrom(area, QPoint(500, 150));
    QTest::mousePress(form->picVSplit, Qt::LeftButton, Qt::NoModifier, QPoint(10, 1));
    QTest::mouseRelease(form->picVSplit, Qt::LeftButton, Qt::NoModifier, down);
    EXPECT_EQ(form->picVSplit->y(), 148);
    EXPECT_EQ(form->ListView1->height(), 148);

    form->close();
    EXPECT_EQ(core::GetIniString(*ctx, "Main", "Left1"), QStringLiteral("4470"));
    EXPECT_EQ(core::GetIniString(*ctx, "Main", "Right1"), QStringLiteral("2220"));
}

// The reader goes from novel to novel faster than the pane takes their pages in (the arrow keys held down in the
// tree, a busy machine): the next click comes after the pane was asked for a novel's page and before the engine
// checks that navigation. The window takes it as what it asked for, not as a link to that novel: the tree and the
// pane end on the last novel chosen.
TEST_F(Window, GoingFromNovelToNovelFasterThanThePaneEndsOnTheLast)
{
    addCategory("01", "玄幻");
    for (const char* id : {"000001", "000002", "000003"}) {
        addNovel(id, QStringLiteral("书") + QString::fromLatin1(id).right(1), "01");
        dir.write(QStringLiteral("chm/%1/List.htm").arg(id),
                  QStringLiteral("<html><body>目录%1</body></html>").arg(id).toUtf8());
    }
    open();
    const auto select = [&](const QString& id) {
        form->tvwBar->setCurrentIndex(form->book().tree().indexOf(form->book().tree().indexOfKey("栏目" + id)));
    };
    const auto listOf = [&](const QString& id) { return QUrl::fromLocalFile(dir.file("chm/" + id + "/List.htm")); };
    select("000001");
    ASSERT_TRUE(waitForUrl([&](const QUrl& u) { return u == listOf("000001"); }));
    const auto check = form->page()->beforeNavigate;
    bool clicked = false;
    form->page()->beforeNavigate = [&](const QUrl& url, QWebEnginePage::NavigationType type) {
        if (url == listOf("000002") && !std::exchange(clicked, true))
            select("000003");
        return check(url, type);
    };
    select("000002");
    EXPECT_TRUE(waitForUrl([&](const QUrl& u) { return u == listOf("000003"); }))
        << form->Web1->url().toString().toStdString();
    EXPECT_TRUE(clicked);
    EXPECT_EQ(form->book().selectedNovelId(), QStringLiteral("000003"));
    // A link in a page still takes the tree to the novel it leads to.
    form->Web1->page()->runJavaScript(QStringLiteral("location.href = '%1';").arg(listOf("000001").toString()),
                                      QWebEngineScript::ApplicationWorld);
    EXPECT_TRUE(waitForUrl([&](const QUrl& u) { return u == listOf("000001"); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->book().selectedNovelId() == QStringLiteral("000001"); }, 30000));
}

// The engine may let a load go without a word when it is asked while the page before it is still coming in (a
// busy machine: a run's progress page, then the reader's click). The end of that earlier page asks for the one
// the window chose again, and the pane comes to it.
TEST_F(Window, APageTheEngineLetGoIsAskedForAgainWhenThePageBeforeItEnds)
{
    addCategory("01", "玄幻");
    addNovel("000001", "星辰变", "01");
    dir.write("chm/000001/List.htm", QStringLiteral("<html><body>目录</body></html>").toUtf8());
    testsupport::FixtureServer server;
    server.addPageStillLoading("/before.htm", 5000);
    open();
    const QUrl before(server.url("/before.htm"));
    const QUrl list = QUrl::fromLocalFile(dir.file("chm/000001/List.htm"));
    emit form->book().navigate(before); // a site's page the window opens
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return server.hits("/before.htm.late.png") > 0 && form->Web1->url() == before; }, 30000));
    // The engine lets the novel's page go the first time, while the page before is still loading.
    const auto check = form->page()->beforeNavigate;
    bool letGo = false;
    form->page()->beforeNavigate = [&](const QUrl& url, QWebEnginePage::NavigationType type) {
        if (url == list && form->page()->isLoading() && !std::exchange(letGo, true))
            return true;
        return check(url, type);
    };
    form->tvwBar->setCurrentIndex(form->book().tree().indexOf(form->book().tree().indexOfKey("栏目000001")));
    EXPECT_TRUE(waitForUrl([&](const QUrl& u) { return u == list; })) << form->Web1->url().toString().toStdString();
    EXPECT_TRUE(letGo);
    EXPECT_EQ(form->book().selectedNovelId(), QStringLiteral("000001"));
}

// A click on a novel asks the pane for its contents page before the rest of the click's work, and the engine's
// navigation has begun by the time the click returns: the pane's page already names it. A link the window takes
// over from inside the engine's check of the pane's own navigation still opens its chapter (the load waits until
// that check has returned).
TEST_F(Window, ThePanesLoadIsAskedBeforeTheClickReturns)
{
    addLibrary();
    open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Web1->page()->isLoading(); }, 30000));
    form->book().selectAndShowNode(form->book().tree().indexOfKey("栏目000001"));
    EXPECT_FALSE(form->isNavigationPending());
    EXPECT_EQ(form->Web1->page()->requestedUrl().fileName(), QStringLiteral("List.htm"));
    ASSERT_TRUE(waitForUrl([](const QUrl& u) { return u.fileName() == QLatin1String("List.htm"); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Web1->page()->isLoading(); }, 30000));
    form->Web1->page()->runJavaScript("document.getElementById('c2').click();", QWebEngineScript::ApplicationWorld);
    ASSERT_TRUE(waitForUrl([&](const QUrl& u) { return u.fileName() == QString::number(ids[1]) + ".htm"; }));
    EXPECT_EQ(form->Web1->url().query(), QStringLiteral("op=read"));
}

// The bar over the status bar shows a load's progress once there is some: the start of a load (0) leaves it as it
// is, so a page that is in at once never shows it; a load over hides it.
TEST_F(Window, TheProgressBarShowsOnlyProgressMade)
{
    open();
    auto* bar = form->findChild<QProgressBar*>();
    ASSERT_TRUE(bar);
    const struct
    {
        int progress;
        bool shown;
    } steps[] = {{0, false}, {40, true}, {0, true}, {100, false}, {0, false}};
    for (const auto& step : steps) {
        emit form->Web1->loadProgress(step.progress);
        EXPECT_EQ(bar->isVisibleTo(form.get()), step.shown) << step.progress;
    }
}

// A run's status texts reach the first panel without laying the main window out again: a label tells its parent's
// layout of each new text, and from the status bar the main window placed its toolbars and pane again (each with an
// animation of its geometry) at every turn of a run. A panel whose text needs more room still gets it.
TEST_F(Window, StatusTextsLeaveTheWindowsLayoutAlone)
{
    open();
    struct LayoutRequests : QObject
    {
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            count += e->type() == QEvent::LayoutRequest;
            return false;
        }
    } requests;
    QTest::qWait(50);
    form->installEventFilter(&requests);
    for (int i = 1; i <= 40; i += 13) {
        form->book().setStatusText(1, QStringLiteral("处理章节\"第%1章 %2\"中，总进度:%3%")
                                          .arg(i)
                                          .arg(QString(i, QChar(u'风')))
                                          .arg(i * 2.5, 0, 'f', 2));
        QTest::qWait(20);
        EXPECT_EQ(form->panels[0]->text(), form->book().statusText(1));
    }
    EXPECT_EQ(requests.count, 0);
    form->removeEventFilter(&requests);

    const QString wide = QStringLiteral("小说列表：12345本，其中未读章节 67890 篇，正在更新的小说 12 本");
    form->book().setStatusText(4, wide);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->panels[3]->text() == wide; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return form->panels[3]->width() >= form->panels[3]->fontMetrics().horizontalAdvance(wide); }, 5000))
        << form->panels[3]->width();
    EXPECT_GT(form->panels[0]->width(), 200); // the first panel takes the room that is left
}
