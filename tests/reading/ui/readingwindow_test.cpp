#include "libraryfixture.h"

#include "app/assembly.h"
#include "core/data/bookmarks.h"
#include "core/commands/readingnames.h"
#include "core/commands/toolbarnames.h"
#include "core/commands/toolsnames.h"
#include "core/storage/fileroutines.h"
#include "download/pagetemplates.h"
#include "mainwindow/ui/frmbook.h"
#include "mainwindow/ui/panepage.h"
#include "reading/bookmarkservice.h"
#include "reading/ui/frmbookmark.h"
#include "reading/ui/frmcontentset.h"
#include "reading/ui/frmview.h"
#include "support/browserprobe.h"
#include "support/fixtureserver.h"
#include "support/focus.h"
#include "support/modaldialog.h"
#include "tools/ui/frmbookset.h"

#include <QCheckBox>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>

#include <QDir>
#include <QImage>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QWindow>

#include <functional>

namespace cmd = core::cmd;

using mainwindow::frmBook;
using testsupport::LibraryFixture;

class ReadingWindow : public LibraryFixture
{
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        addCategory("01", "玄幻");
        addNovel("000001", "星辰变", "01");
        id = addChapter("000001", "第一章", "0");
        QDir().mkpath(dir.file("chm/000001"));
        core::WriteTextFile("<html><head><meta charset=gb2312><title>第一章</title></head><body><div>"
                            "<!--BookContent Start-->秦羽看着天空<!--BookContent End--></div></body></html>",
                            dir.file(QStringLiteral("chm/000001/%1.htm").arg(id)));
    }
    void open()
    {
        form = std::make_unique<frmBook>(*ctx, *registry, app::Assembly::assemble);
        form->Form_Load();
        form->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->book().bIsLoading; }, 30000));
    }
    // The first chapter opened from the list, then 全屏阅读 on the reading toolbar: the reader window it opens.
    reading::frmView* readFirstChapterFullScreen()
    {
        form->book().selectAndShowNode(form->book().tree().indexOfKey("栏目000001"));
        form->book().selectRow(1, true);
        form->book().setCurrentRow(1);
        form->book().ListView1_ItemClick();
        form->command(cmd::tbrWeb::AllScreen)->trigger();
        return form->findChild<reading::frmView*>();
    }
    QString page() { return core::ReadTextFile(dir.file(QStringLiteral("chm/000001/%1.htm").arg(id))); }
    std::unique_ptr<frmBook> form;
    qint64 id = 0;
};

TEST_F(ReadingWindow, SelectedTextBecomesABookmarkInTheStoredPage)
{
    open();
    for (const core::CommandName name :
         {cmd::mnuBookmark, cmd::mnuBookmarkList, cmd::mnuBookmarkManage, cmd::mnuAllText, cmd::mnubig5,
          cmd::extContentSetGood, cmd::tbrWeb::Bookmarks, cmd::tbrWeb::AllText})
        ASSERT_TRUE(form->command(name)) << name.view();
    core::WriteTextFile("<html><head><title>目录</title></head><body></body></html>", dir.file("chm/000001/List.htm"));
    form->book().selectAndShowNode(form->book().tree().indexOfKey("栏目000001"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Web1->url().fileName() == QLatin1String("List.htm"); }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Web1->page()->isLoading(); }, 30000));
    form->book().selectRow(1, true);
    form->book().setCurrentRow(1);
    form->book().ListView1_ItemClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Web1->title() == QStringLiteral("第一章"); }, 30000))
        << form->Web1->url().toString().toStdString() << " " << form->Web1->title().toStdString() << " "
        << form->book().list().count();

    ASSERT_TRUE(testsupport::askPage(
        *form->Web1->page(),
        "var t = document.getElementById('x') || document.body.querySelector('div').firstChild.nextSibling;"
        "var r = document.createRange(); r.setStart(t, 2); r.setEnd(t, 4);"
        "window.getSelection().removeAllRanges(); window.getSelection().addRange(r); true",
        30000));
    // A mark the stored page does not hold: it stays only as long as the shown page is not loaded again.
    const QString probe = QStringLiteral("document.body.dataset.probe");
    auto run = [&](const QString& script) {
        const std::optional<QVariant> shown = testsupport::askPage(*form->Web1->page(), script, 30000);
        EXPECT_TRUE(shown.has_value()) << script.toStdString();
        return shown.value_or(QVariant()).toString();
    };
    run(probe + QStringLiteral(" = 'kept'"));
    form->command(cmd::mnuBookmark)->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sink.messages.contains(QStringLiteral("书签添加成功。")); }, 30000));
    EXPECT_TRUE(page().contains("秦羽<a name=001></a><img src=\"../bookmark.gif\"></img>看着天空"));
    // The flag shows in the page at once, where the selection was, and the reader keeps the place.
    EXPECT_EQ(run(QStringLiteral("(function(){var a=document.querySelector('a[name=\"001\"]');"
                                 "return a ? a.nextSibling.getAttribute('src') + '|' + a.nextSibling.nextSibling.data"
                                 " : '';})()")),
              QStringLiteral("../bookmark.gif|看着天空"));
    EXPECT_EQ(run(probe), QStringLiteral("kept"));
    EXPECT_TRUE(page().startsWith("<html><head><meta charset=gb2312><title>第一章</title></head>"));

    form->command(cmd::mnuBookmarkList)->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Web1->title() == QStringLiteral("书签列表"); }, 30000));
}

TEST_F(ReadingWindow, ManagerDialogRemovesOnOk)
{
    core::BookmarkRecord b{"《星辰变》第一章", QStringLiteral("000001/%1.htm").arg(id), QString(), QString()};
    ctx->arrays.Bookmarks = {b, b};
    ctx->arrays.Bookmarks[1].name = "第二个";
    ASSERT_TRUE(reading::BookmarkService(*ctx).save());
    reading::frmBookmark dialog(*ctx);
    ASSERT_EQ(dialog.ListView1->topLevelItemCount(), 2);
    EXPECT_EQ(dialog.ListView1->topLevelItem(1)->text(1), QStringLiteral("第二个"));
    dialog.ListView1->topLevelItem(0)->setSelected(true);
    dialog.cmdDelete_Click();
    ASSERT_EQ(dialog.ListView1->topLevelItemCount(), 1);
    EXPECT_TRUE(dialog.ListView1->topLevelItem(0)->isSelected());
    dialog.cmdOK_Click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_TRUE(core::LoadBookmarks(ctx->arrays, ctx->ProgramFolder));
    ASSERT_EQ(ctx->arrays.Bookmarks.size(), 1);
    EXPECT_EQ(ctx->arrays.Bookmarks[0].name, QStringLiteral("第二个"));
}

TEST_F(ReadingWindow, FullScreenReaderOpensOnTheChapterAndItsMenuPages)
{
    ctx->settings.bIsEntireScreen = "1";
    open();
    form->command(cmd::mnuAllScreen)->trigger(); // root selected: nothing opens
    EXPECT_FALSE(form->command(cmd::mnuAllScreen)->isChecked());
    auto* view = readFirstChapterFullScreen();
    ASSERT_TRUE(view);
    // It shows as the command runs, before its page has begun to load: the engine holds the first page of a window
    // not yet shown, so a reader waiting for its page came late.
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(view->isFullScreen());
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->Web1->title() == QStringLiteral("第一章"); }, 30000));
    EXPECT_EQ(view->Web1->url().query(), QStringLiteral("op=read"));
    // The reader is on screen, over the whole screen, once its page has loaded.
    auto onScreen = [](QWidget* w) {
        return w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed() && w->isFullScreen();
    };
    auto coversScreen = [&](QWidget* w) { return w->geometry() == form->screen()->geometry(); };
    EXPECT_TRUE(QTest::qWaitFor([&] { return onScreen(view); }, 30000));
    QTest::qWait(300); // a window the page's first paint remade would be gone by now
    EXPECT_TRUE(onScreen(view)) << view->isVisible() << bool(view->windowHandle())
                                << (view->windowHandle() && view->windowHandle()->isExposed()) << view->isFullScreen();
    EXPECT_TRUE(coversScreen(view)) << view->width() << 'x' << view->height();

    QMenu* menu = view->buildMenu();
    QStringList items;
    for (QAction* a : menu->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->text() + QLatin1Char('=') + a->data().toString());
    EXPECT_EQ(items, (QStringList{"上一章=1000", "下一章=1010", "回目录=1020", "-", "自动排版=1040", "自动翻页=", "-",
                                  "阅读设置=2000", "-", "添加书签=2020", "-", "退出全屏=2040"}));
    EXPECT_EQ(menu->actions()[5]->menu()->actions().last()->text(), QStringLiteral("8秒"));
    delete menu;

    view->execMenu = [](QMenu*, const QPoint&) { return 1055; };
    view->ShowContextMenuPaused({});
    EXPECT_TRUE(view->reader().Timer1.isActive());
    EXPECT_EQ(view->reader().Timer1.interval(), 5000);
    view->execMenu = [](QMenu*, const QPoint&) { return 0; };
    view->ShowContextMenuPaused({});
    EXPECT_TRUE(view->reader().Timer1.isActive());
    // A right click in the page opens the reader's menu: "无" stops the paging.
    view->execMenu = [](QMenu*, const QPoint&) { return 1051; };
    emit view->Web1->customContextMenuRequested({});
    EXPECT_FALSE(view->reader().Timer1.isActive());
    view->execMenu = [](QMenu*, const QPoint&) { return 2040; };
    QPointer<reading::frmView> watch(view);
    view->ShowContextMenuPaused({});
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch.isNull(); }, 30000));
    EXPECT_EQ(readFlag(id), QStringLiteral("1"));

    // 全屏/还原 opens it again, and again on screen.
    form->command(cmd::mnuAllScreen)->trigger();
    auto* again = form->findChild<reading::frmView*>();
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return again->Web1->title() == QStringLiteral("第一章"); }, 30000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return onScreen(again); }, 30000));
    EXPECT_TRUE(coversScreen(again));
    again->close();
}

TEST_F(ReadingWindow, FullScreenLayoutNeedsAnOpenNovelAndComesBack)
{
    open();
    form->command(cmd::tbrWeb::AllScreen)->trigger(); // the root: only the button is raised
    EXPECT_FALSE(form->isFullScreenLayout());
    EXPECT_FALSE(form->command(cmd::tbrWeb::AllScreen)->isChecked());
    form->book().selectAndShowNode(form->book().tree().indexOfKey("栏目000001"));
    form->command(cmd::mnuAllScreen)->trigger();
    EXPECT_TRUE(form->isFullScreenLayout());
    EXPECT_TRUE(form->ListView1->isHidden());
    EXPECT_TRUE(form->command(cmd::mnuAllScreen)->isChecked());
    form->command(cmd::tbrWeb::AllScreen)->trigger();
    EXPECT_FALSE(form->isFullScreenLayout());
    EXPECT_FALSE(form->ListView1->isHidden());
    EXPECT_FALSE(form->command(cmd::tbrWeb::AllScreen)->isChecked());
}

// 阅读设置 opened on a page shows that page's look (the shipped sheet gives the simple page a white body and the
// framed page a light frame), and 确定 with nothing changed leaves every look's page as it was.
TEST_F(ReadingWindow, ReadingSettingsShowTheLookOfThePaneAndAnUnchangedOkKeepsEveryPage)
{
    open();
    ASSERT_TRUE(core::FileExists(dir.file("chm/style.css"))); // the shipped sheet, as a first start installs it
    form->book().selectAndShowNode(form->book().tree().indexOfKey("栏目000001"));
    const struct
    {
        const char* page;
        const char* shown;    // what the dialog's background swatch holds
        const char* rendered; // the background behind the text, as the pane computes it
    } looks[] = {
        {"vbArticle1.htm", "#F7F3E8", "rgb(247, 243, 232)"},
        {"vbArticle2.htm", "#FFFFFF", "rgb(255, 255, 255)"},
        {"vbArticle3.htm", "#FFFDF6", "rgb(255, 253, 246)"},
    };
    // The background behind the text (the nearest box that has one), the page's own, and the text's colour and size.
    const QString look = QStringLiteral(
        "(function () { var t = document.querySelector('.pv-text'), e = t;"
        " while (e && getComputedStyle(e).backgroundColor == 'rgba(0, 0, 0, 0)') e = e.parentElement;"
        " var s = getComputedStyle(t);"
        " return [e ? getComputedStyle(e).backgroundColor : '', getComputedStyle(document.body).backgroundColor,"
        " s.color, s.fontSize, s.lineHeight].join('|'); })()");
    // Each page shown has a title of its own, so the wait ends on that page, not on the one before.
    int shown = 0;
    const auto write = [&](const char* model, const QString& file) {
        QString page = download::PageTemplates::ReadModelTemplate(QString::fromUtf8(model));
        page.replace("[[title]]", QStringLiteral("第%1章").arg(++shown)).replace("[[Content]]", "秦羽看着天空");
        return core::WriteTextFile(page, dir.file(file));
    };
    const auto loaded = [&] {
        return QTest::qWaitFor([&] { return form->Web1->title() == QStringLiteral("第%1章").arg(shown); }, 30000) &&
               QTest::qWaitFor([&] { return !form->Web1->page()->isLoading(); }, 30000);
    };
    QStringList initial;
    for (const auto& l : looks) {
        SCOPED_TRACE(l.page);
        ASSERT_TRUE(write(l.page, QStringLiteral("chm/000001/%1.htm").arg(id)));
        form->book().selectRow(1, true);
        form->book().setCurrentRow(1);
        form->book().ListView1_ItemClick();
        ASSERT_TRUE(loaded());
        const QString before = testsupport::runScript(*form->Web1->page(), look);
        EXPECT_TRUE(before.startsWith(QString::fromUtf8(l.rendered) + '|')) << before.toStdString();
        initial << before;

        testsupport::runScript(*form->Web1->page(), "document.body.dataset.probe = 'before'");
        QString swatch;
        const auto answer =
            testsupport::onModalDialog<reading::frmContentSet>(form.get(), [&](reading::frmContentSet& d) {
                swatch = d.values().BgColor;
                d.cmdOK_Click();
            });
        form->command(cmd::mnuContentSet)->trigger();
        EXPECT_EQ(swatch.toStdString(), l.shown);
        // 确定 reloads the pane with the sheet it wrote.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return testsupport::runScript(*form->Web1->page(), "document.body.dataset.probe || ''").isEmpty(); },
            30000));
        ASSERT_TRUE(loaded());
        EXPECT_EQ(testsupport::runScript(*form->Web1->page(), look).toStdString(), before.toStdString());
    }
    // After the three, every look still shows as it did first.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(write(looks[i].page, "chm/000001/look.htm"));
        form->Web1->load(QUrl::fromLocalFile(dir.file("chm/000001/look.htm")));
        ASSERT_TRUE(loaded());
        EXPECT_EQ(testsupport::runScript(*form->Web1->page(), look).toStdString(), initial.at(i).toStdString())
            << looks[i].page;
    }
}

namespace {

// Dark pixels of a part of a picture.
int inkIn(const QImage& picture, const QRect& part)
{
    int dark = 0;
    const QRect inside = part.intersected(picture.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (qGray(picture.pixel(x, y)) < 128)
                ++dark;
    return dark;
}

} // namespace

// 粗体 in 阅读设置 shows in the pane as bold text, with the fonts installed here (WenQuanYi Zen Hei, a single face,
// where `make run` installs it), and again after the program is started anew, also on a sheet an earlier version
// wrote: the computed weight is bold, and the same characters take more ink in the body text than in a span of normal
// weight beside them.
TEST_F(ReadingWindow, BoldChosenShowsBoldInThePaneAlsoAfterARestart)
{
    open();
    ASSERT_TRUE(core::FileExists(dir.file("chm/style.css")));
    QString page = download::PageTemplates::ReadModelTemplate(QStringLiteral("vbArticle1.htm"));
    page.replace("[[title]]", QStringLiteral("第一章")).replace("[[Content]]", "秦羽看着天空");
    ASSERT_TRUE(core::WriteTextFile(page, dir.file(QStringLiteral("chm/000001/%1.htm").arg(id))));
    const auto showChapter = [&] {
        form->book().selectAndShowNode(form->book().tree().indexOfKey("栏目000001"));
        form->book().selectRow(1, true);
        form->book().setCurrentRow(1);
        form->book().ListView1_ItemClick();
        return QTest::qWaitFor([&] { return form->Web1->title() == QStringLiteral("第一章"); }, 30000) &&
               QTest::qWaitFor([&] { return !form->Web1->page()->isLoading(); }, 30000);
    };
    // The body text's computed weight, and its ink against the same characters in normal weight, as painted. A grab
    // may still show a frame from before the lines were written or restyled (a busy machine delays the next one), so
    // the look waits for the sight it expects, each time on the same ink twice in a row; the values it ended on are
    // checked.
    const auto shownWeight = [&](int* bodyInk, int* normalInk, const std::function<bool(int, int)>& expected) {
        const QString rects = testsupport::runScript(
            *form->Web1->page(),
            "(function () { var t = document.querySelector('.pv-text');"
            " var b = document.getElementById('pvBold') || t.appendChild(document.createElement('div'));"
            " b.id = 'pvBold'; b.textContent = '永遠森聽鬱鬱';"
            " var n = document.getElementById('pvNormal') || t.appendChild(document.createElement('div'));"
            " n.id = 'pvNormal'; n.style.fontWeight = 'normal'; n.textContent = '永遠森聽鬱鬱';"
            " b.scrollIntoView(); var r = b.getBoundingClientRect(), s = n.getBoundingClientRect();"
            " return [getComputedStyle(b).fontWeight, r.left, r.top, r.width, r.height, s.left, s.top, s.width,"
            " s.height].map(Math.round).join(','); })()");
        const QStringList v = rects.split(',');
        if (v.size() != 9)
            return 0;
        const auto rect = [&](int at) {
            return QRectF(v[at].toDouble(), v[at + 1].toDouble(), v[at + 2].toDouble(), v[at + 3].toDouble())
                .toAlignedRect();
        };
        int last = -1;
        (void)QTest::qWaitFor(
            [&] {
                const QImage picture = form->Web1->grab().toImage().scaled(form->Web1->size());
                *bodyInk = inkIn(picture, rect(1));
                *normalInk = inkIn(picture, rect(5));
                const bool steady = *normalInk > 0 && *bodyInk * 1000 + *normalInk == last;
                last = *bodyInk * 1000 + *normalInk;
                return steady && expected(*bodyInk, *normalInk);
            },
            30000);
        return v[0].toInt();
    };
    ASSERT_TRUE(showChapter());
    int body = 0, normal = 0;
    const auto alike = [](int b, int n) { return n > 0 && std::abs(b - n) < n / 10 + 1; };
    const auto bolder = [](int b, int n) { return n > 0 && b > n + n / 5; };
    EXPECT_LT(shownWeight(&body, &normal, alike), 600);
    EXPECT_TRUE(alike(body, normal)) << body << " / " << normal;

    testsupport::runScript(*form->Web1->page(), "document.body.dataset.probe = 'before'");
    const auto answer = testsupport::onModalDialog<reading::frmContentSet>(form.get(), [](reading::frmContentSet& d) {
        d.chkFontBold->setChecked(true);
        d.cmdOK_Click();
    });
    form->command(cmd::mnuContentSet)->trigger();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return testsupport::runScript(*form->Web1->page(), "document.body.dataset.probe || ''").isEmpty(); },
        30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Web1->page()->isLoading(); }, 30000));
    for (const char* when : {"after 确定", "after a restart"}) {
        SCOPED_TRACE(when);
        if (QByteArray(when) == "after a restart") {
            form.reset();
            // The sheet as an earlier version wrote it ("bold", whatever the fonts): the start makes it show bold.
            QString sheet = QString::fromUtf8(dir.read("chm/style.css"));
            sheet.replace(QRegularExpression("font-weight: [6-9]00;"), "font-weight: bold;");
            dir.write("chm/style.css", sheet.toUtf8());
            open();
            ASSERT_TRUE(showChapter());
        }
        EXPECT_GE(shownWeight(&body, &normal, bolder), 700);
        EXPECT_TRUE(bolder(body, normal)) << body << " / " << normal;
    }
}

// F11 leaves the full-screen layout also once 完全全屏 has been ticked in 参数设置 meanwhile: the key always leaves
// the mode the window is in, and only then opens the separate reader.
TEST_F(ReadingWindow, F11LeavesTheFullScreenLayoutAfterTheEntireScreenOptionIsTicked)
{
    open();
    form->book().selectAndShowNode(form->book().tree().indexOfKey("栏目000001"));
    form->book().selectRow(1, true);
    form->book().setCurrentRow(1);
    ASSERT_TRUE(testsupport::activate(form.get()));
    ASSERT_TRUE(testsupport::focusOn(form->ListView1));
    QTest::keyClick(form->ListView1, Qt::Key_F11);
    ASSERT_TRUE(form->isFullScreenLayout());

    bool ticked = false;
    const auto answer = testsupport::onModalDialog<tools::frmBookSet>(form.get(), [&](tools::frmBookSet& d) {
        d.checks.value(QStringLiteral("bIsEntireScreen"))->setChecked(true);
        d.cmdOK->click();
        ticked = true;
    });
    form->command(cmd::mnuProp)->trigger();
    ASSERT_TRUE(ticked);
    ASSERT_EQ(ctx->settings.bIsEntireScreen, QStringLiteral("1"));

    ASSERT_TRUE(testsupport::activate(form.get()));
    QTest::keyClick(form.get(), Qt::Key_F11);
    EXPECT_FALSE(form->isFullScreenLayout());
    EXPECT_FALSE(form->command(cmd::mnuAllScreen)->isChecked());
    EXPECT_FALSE(form->ListView1->isHidden());
    EXPECT_FALSE(form->findChild<reading::frmView*>());

    // Out of the layout, the key opens the reader the option asks for, and closes it again.
    QTest::keyClick(form->ListView1, Qt::Key_F11);
    auto* view = form->findChild<reading::frmView*>();
    ASSERT_TRUE(view);
    EXPECT_FALSE(form->isFullScreenLayout());
    QPointer<reading::frmView> watch(view);
    ASSERT_TRUE(view->isVisible());
    ASSERT_TRUE(testsupport::activate(view));
    QTest::keyClick(view, Qt::Key_F11);
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch.isNull() || !watch->isVisible(); }, 30000));
}

// The reader turns to the next chapter while the page before is still coming in, and the engine lets the chapter go
// without a word: the end of the page before asks for the chapter again, and the reader shows it.
TEST_F(ReadingWindow, AChapterTheEngineLetGoIsAskedForAgainWhenThePageBeforeItEnds)
{
    const qint64 next = addChapter("000001", "第二章", "0");
    core::WriteTextFile("<html><head><meta charset=gb2312><title>第二章</title></head><body>云雾</body></html>",
                        dir.file(QStringLiteral("chm/000001/%1.htm").arg(next)));
    testsupport::FixtureServer server;
    server.addPageStillLoading("/before.htm", 5000);
    ctx->settings.bIsEntireScreen = "1";
    open();
    auto* view = readFirstChapterFullScreen();
    ASSERT_TRUE(view);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->Web1->title() == QStringLiteral("第一章"); }, 30000));
    const QUrl before(server.url("/before.htm"));
    emit view->reader().navigate(before); // a page of a site the reader opens
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return server.hits("/before.htm.late.png") > 0 && view->Web1->url() == before; }, 30000));
    auto* page = qobject_cast<mainwindow::PanePage*>(view->Web1->page());
    ASSERT_TRUE(page);
    const auto check = page->beforeNavigate;
    bool letGo = false;
    page->beforeNavigate = [&](const QUrl& url, QWebEnginePage::NavigationType type) {
        if (url.fileName() == QStringLiteral("%1.htm").arg(next) && page->isLoading() && !std::exchange(letGo, true))
            return true;
        return check(url, type);
    };
    view->reader().ShowNextChapter();
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->Web1->title() == QStringLiteral("第二章"); }, 30000))
        << view->Web1->url().toString().toStdString();
    EXPECT_TRUE(letGo);
    view->close();
}
