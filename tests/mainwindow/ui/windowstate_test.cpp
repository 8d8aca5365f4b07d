// The state the window is left in after a command, as the user finds it: which node is highlighted and shown, what
// the list holds and which rows are selected, which commands are enabled, where the focus is, the title.
#include "core/commands/chapternames.h"
#include "core/commands/librarynames.h"
#include "core/commands/readingnames.h"
#include "core/commands/runnames.h"
#include "core/commands/windownames.h"
#include "libraryfixture.h"
#include "support/fixtureserver.h"
#include "support/focus.h"
#include "support/modaldialog.h"
#include "support/runend.h"

#include "app/assembly.h"
#include "core/storage/dbaccess.h"
#include "library/join/treeevents.h"
#include "library/ui/frmaddtype.h"
#include "library/ui/frmtypemove.h"
#include "mainwindow/ui/frmbook.h"

#include <QApplication>
#include <QDrag>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QWebEngineView>

namespace cmd = core::cmd;

using mainwindow::frmBook;
using testsupport::LibraryFixture;

namespace {

class AfterCommand : public LibraryFixture
{
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        addCategory("01", "玄幻");
        addCategory("02", "武侠");
        addCategory("03", "都市");
        addNovel("000001", "星辰变", "01", "0", 1);
        addNovel("000002", "盘龙", "01", "0", 2);
        addNovel("000003", "凡人", "02", "0", 1);
        addNovel("000004", "遮天", QVariant(), "0", 1);
        for (const char* id : {"000001", "000002"}) {
            for (int i = 1; i <= 2; ++i)
                addChapter(QLatin1String(id), QStringLiteral("第%1章").arg(i), "0");
        }
    }
    void open()
    {
        form = std::make_unique<frmBook>(*ctx, *registry, app::Assembly::assemble);
        form->Form_Load();
        form->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->book().bIsLoading; }, 30000));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), 30000));
    }
    mainwindow::BookWindow& book() { return form->book(); }
    void show(const QString& key) { book().selectAndShowNode(book().tree().indexOfKey(key)); }
    bool enabled(core::CommandName name) { return form->command(name) && form->command(name)->isEnabled(); }
    QStringList listKeys()
    {
        QStringList keys;
        for (int p = 1; p <= book().list().count(); ++p)
            keys << book().list().row(p).key;
        return keys;
    }
    QStringList selectedKeys()
    {
        QStringList keys;
        for (int p = 1; p <= book().list().count(); ++p)
            if (book().isRowSelected(p))
                keys << book().list().row(p).key;
        return keys;
    }
    QPoint treePoint(const QString& key)
    {
        const QModelIndex index = book().tree().indexOf(book().tree().indexOfKey(key));
        form->tvwBar->scrollTo(index);
        return form->tvwBar->visualRect(index).center();
    }
    QPoint rowPoint(const QString& key)
    {
        const QModelIndex index = book().list().index(book().list().positionOfKey(key) - 1, 1);
        form->ListView1->scrollTo(index);
        return form->ListView1->visualRect(index).center();
    }
    // The chapters of a novel as the list shows them.
    QStringList chapterKeys(const QString& novelId)
    {
        QStringList keys;
        core::Recordset rs;
        rs.open(ctx->DBConnection,
                QStringLiteral("select id from book_novelcontent where NovelID=? order by Displayorder"), {novelId});
        for (; !rs.atEnd(); rs.MoveNext())
            keys << QStringLiteral("章节") + rs.text(QStringLiteral("id"));
        return keys;
    }
    // The user picks rows of the list with the mouse and drags them from the first of them onto a category.
    void dragRows(const QStringList& rows, const QString& category)
    {
        auto* events = form->findChild<library::TreeEvents*>();
        ASSERT_TRUE(events);
        events->execDrag = [this, events, category](QDrag&) { events->dropAt(treePoint(category)); };
        QTest::mouseClick(form->ListView1->viewport(), Qt::LeftButton, Qt::NoModifier, rowPoint(rows.first()));
        for (const QString& row : rows.mid(1))
            QTest::mouseClick(form->ListView1->viewport(), Qt::LeftButton, Qt::ControlModifier, rowPoint(row));
        ASSERT_EQ(selectedKeys().size(), rows.size());
        const QPoint from = rowPoint(rows.first());
        QTest::mousePress(form->ListView1->viewport(), Qt::LeftButton, Qt::NoModifier, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(0, 60)),
                         form->ListView1->viewport()->mapToGlobal(QPointF(from + QPoint(0, 60))), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form->ListView1->viewport(), &move);
    }
    std::unique_ptr<frmBook> form;
};

} // namespace

TEST_F(AfterCommand, AMovedNovelIsHighlightedShownAndItsCommandsEnabled)
{
    // The novels' contents pages, which the pane shows (a missing one is shown as missing).
    for (const char* novel : {"000001", "000002"})
        dir.write(QStringLiteral("chm/%1/List.htm").arg(QLatin1String(novel)), "<html><body>目录</body></html>");
    open();
    struct Case
    {
        core::CommandName command;
        const char* novel;
    } cases[] = {{cmd::mnuBookUp, "000002"}, {cmd::mnuBookDown, "000002"}, {cmd::mnuMoveToType, "000001"}};
    for (const Case& c : cases) {
        const QString novel = QLatin1String(c.novel);
        const QString key = QStringLiteral("栏目") + novel;
        show(key);
        testsupport::ModalAnswer answer;
        if (c.command == cmd::mnuMoveToType) {
            answer = testsupport::onModalDialog<library::frmTypeMove>(form.get(), [](library::frmTypeMove& d) {
                const QList<QTreeWidgetItem*> found = d.tvwBar->findItems("都市", Qt::MatchRecursive);
                ASSERT_EQ(found.size(), 1);
                d.tvwBar->setCurrentItem(found.first());
                d.cmdOK->click();
            });
        }
        ASSERT_TRUE(enabled(c.command)) << c.command.view();
        form->command(c.command)->trigger();

        const int node = book().tree().indexOfKey(key);
        EXPECT_EQ(book().tree().selectedKey(), key) << c.command.view();
        EXPECT_EQ(book().CurNodeIndex, node) << c.command.view() << ": the highlighted node is the one shown";
        EXPECT_EQ(form->tvwBar->currentIndex(), book().tree().indexOf(node)) << c.command.view();
        EXPECT_EQ(listKeys(), chapterKeys(novel)) << c.command.view();
        for (const core::CommandName name : {cmd::mnuEdit, cmd::mnuDelete, cmd::mnuReNew})
            EXPECT_TRUE(enabled(name)) << c.command.view() << ": " << name.view();
        EXPECT_TRUE(form->menu(cmd::extmnuTitle)->menuAction()->isVisible()) << c.command.view();
        EXPECT_TRUE(QTest::qWaitFor([&] { return form->Web1->url().path().contains("/chm/" + novel + "/"); }, 30000))
            << c.command.view() << ": " << form->Web1->url().toString().toStdString();
    }
    EXPECT_EQ(book().tree().node(book().tree().node(book().tree().indexOfKey("栏目000001")).parent).key, "组别03");
}

TEST_F(AfterCommand, AClickOnTheHighlightedNodeShowsItWhenTheListShowsSomethingElse)
{
    open();
    show("栏目000001");
    addChapter("000001", "第3章", "0");
    QTest::mouseClick(form->tvwBar->viewport(), Qt::LeftButton, Qt::NoModifier, treePoint("栏目000001"));
    EXPECT_EQ(book().list().count(), 2) << "a click on the node already shown does nothing";

    book().CurNodeIndex = -1; // a command's way of saying the list must be filled again
    QTest::mouseClick(form->tvwBar->viewport(), Qt::LeftButton, Qt::NoModifier, treePoint("栏目000001"));
    EXPECT_EQ(listKeys(), chapterKeys("000001"));
    EXPECT_EQ(book().list().count(), 3);
}

TEST_F(AfterCommand, ADragOntoACategoryLeavesTheUsersSelection)
{
    open();
    auto drag = [this](const QStringList& rows, const QString& category) { dragRows(rows, category); };

    // The root shows every novel: the rows stay where they were, with their new category, and stay selected.
    show("栏目");
    const QStringList rows = listKeys();
    drag({"栏目000004", "栏目000001"}, "组别03");
    EXPECT_EQ(listKeys(), rows);
    EXPECT_EQ(selectedKeys(), QStringList({"栏目000004", "栏目000001"}));
    for (const char* key : {"栏目000001", "栏目000004"})
        EXPECT_EQ(book().list().row(book().list().positionOfKey(key)).cells[1], "都市") << key;
    EXPECT_EQ(book().tree().selectedKey(), "栏目");
    EXPECT_EQ(book().CurNodeIndex, 1);
    drag({"栏目000003"}, "组别03"); // a second drag
    EXPECT_EQ(listKeys(), rows);
    EXPECT_EQ(selectedKeys(), QStringList({"栏目000003"}));

    // A category shown loses the rows that left it, and nothing is selected.
    show("组别01");
    drag({"栏目000002"}, "组别02");
    EXPECT_EQ(listKeys(), QStringList());
    EXPECT_EQ(selectedKeys(), QStringList());
    EXPECT_EQ(book().tree().selectedKey(), "组别01");
    const int moved = book().tree().indexOfKey("栏目000002");
    EXPECT_EQ(book().tree().node(book().tree().node(moved).parent).key, "组别02");
}

// The busy picture of the tree stays with the novel a run works on: the novel dragged to another category, the tree
// built again for a new category, the novel moved by the menu command, its category alone shows the run.
TEST_F(AfterCommand, TheBusyPictureFollowsTheNovelARunWorksOn)
{
    // The novel's site reads the request and never answers: the run stays open until Stop.
    testsupport::FixtureServer server;
    testsupport::FixtureResponse silent;
    silent.neverAnswer = true;
    server.add("/hang/", silent);
    ASSERT_TRUE(core::ExecuteSQL(ctx->DBConnection,
                                 "update book_novel set ListUrl=?, ListStart='<ul>', "
                                 "ListEnd='</ul>' where NovelID='000001'",
                                 {server.url("/hang/")}));
    ctx->settings.bIsNovelPicDown = "0";
    open();
    auto busyNodes = [&] {
        QStringList keys;
        for (int i = 1; i <= book().tree().count(); ++i)
            if (book().tree().node(i).picture == QLatin1String("ReNew"))
                keys << book().tree().node(i).key;
        return keys;
    };
    auto categoryOf = [&] {
        const int novel = book().tree().indexOfKey("栏目000001");
        return book().tree().node(book().tree().node(novel).parent).key;
    };
    for (const core::CommandName command : {cmd::mnuReNew, cmd::mnuAllReNew}) {
        SCOPED_TRACE(command.toString().toStdString());
        const QString home = categoryOf();
        show("栏目000001");
        const int asked = server.hits("/hang/");
        ASSERT_TRUE(enabled(command));
        form->command(command)->trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.hits("/hang/") > asked; }, 30000));
        ASSERT_TRUE(book().bIsDownloading);
        EXPECT_EQ(busyNodes(), QStringList({home, "栏目000001"}));

        // Dragged from the list of its category onto another one.
        const QString other = home == "组别02" ? "组别01" : "组别02";
        show(home);
        dragRows({"栏目000001"}, other);
        ASSERT_EQ(categoryOf(), other);
        EXPECT_EQ(busyNodes(), QStringList({other, "栏目000001"})) << "dragged";

        // A new category builds the tree again.
        const auto added = testsupport::onModalDialog<library::frmAddType>(form.get(), [&](library::frmAddType& d) {
            d.txtTitle->setText(QStringLiteral("历史") + QString::number(book().tree().count()));
            d.cmdOK->click();
        });
        ASSERT_TRUE(enabled(cmd::mnuLBAdd));
        form->command(cmd::mnuLBAdd)->trigger();
        EXPECT_EQ(busyNodes(), QStringList({other, "栏目000001"})) << "tree built again";

        // Moved by the command to 都市, which builds the tree again too.
        show("栏目000001");
        const auto moved = testsupport::onModalDialog<library::frmTypeMove>(form.get(), [](library::frmTypeMove& d) {
            const QList<QTreeWidgetItem*> found = d.tvwBar->findItems("都市", Qt::MatchRecursive);
            ASSERT_EQ(found.size(), 1);
            d.tvwBar->setCurrentItem(found.first());
            d.cmdOK->click();
        });
        ASSERT_TRUE(enabled(cmd::mnuMoveToType));
        form->command(cmd::mnuMoveToType)->trigger();
        ASSERT_EQ(categoryOf(), "组别03");
        EXPECT_EQ(busyNodes(), QStringList({"组别03", "栏目000001"})) << "moved by the command";

        // Stop ends the run, and the picture goes with it.
        form->command(cmd::mnuStop)->trigger();
        ASSERT_TRUE(testsupport::waitForRuns());
        EXPECT_EQ(busyNodes(), QStringList());
        // The next case starts from another category.
        show("组别03");
        dragRows({"栏目000001"}, "组别01");
    }
}

TEST_F(AfterCommand, TheTitleFollowsWhatThePaneShows)
{
    open();
    show("栏目000001");
    book().clearListSelection();
    book().selectRow(1, true);
    book().setCurrentRow(1);
    book().ListView1_ItemClick();
    ASSERT_NE(form->windowTitle(), book().productCaption());
    show("栏目000002"); // another novel: its contents page, no chapter
    EXPECT_EQ(form->windowTitle(), book().productCaption());

    show("栏目000001");
    book().selectRow(1, true);
    book().ListView1_ItemClick();
    ASSERT_NE(form->windowTitle(), book().productCaption());
    book().FillNavTree(); // as after a restore of the database
    EXPECT_EQ(form->windowTitle(), book().productCaption());
}

TEST_F(AfterCommand, ARenamedNovelShowsItsNameInTheTreeAndTheList)
{
    open();
    show("栏目");
    ASSERT_TRUE(core::ExecuteSQL(ctx->DBConnection,
                                 QStringLiteral("update book_novel set NovelName='吞噬星空' where NovelID='000004'")));
    book().SetChangeTreeViewText(book().tree().indexOfKey("栏目000004"));
    EXPECT_EQ(book().tree().node(book().tree().indexOfKey("栏目000004")).text, "吞噬星空");
    EXPECT_EQ(book().list().row(book().list().positionOfKey("栏目000004")).cells[0], "吞噬星空");
}

TEST_F(AfterCommand, KeysActOnTheListRightAfterAMenuCommand)
{
    addChapter("000001", "第3章", "0");
    ctx->settings.bIsEntireScreen = "0"; // 全屏 is the window's own layout
    open();
    show("栏目000001");
    const QStringList before = chapterKeys("000001");
    for (const QString& key : before) // the chapters' pages, which the pane shows
        dir.write(QStringLiteral("chm/000001/%1.htm").arg(key.mid(2)), "<html><body>正文</body></html>");
    // A click gives the list the keys only in the active window.
    ASSERT_TRUE(testsupport::activate(form.get()));
    QTest::mouseClick(form->ListView1->viewport(), Qt::LeftButton, Qt::NoModifier, rowPoint(before.first()));
    ASSERT_EQ(QApplication::focusWidget(), form->ListView1);

    // 跳至最后一章 from the menu shows that chapter in the pane...
    form->command(cmd::mnuSelectLast)->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Web1->url().query() == QLatin1String("op=read"); }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Web1->page()->isLoading(); }, 30000));
    QTest::qWait(200);
    // ... and the keys still act on the list: Ctrl+U moves that chapter up at once.
    EXPECT_EQ(QApplication::focusWidget(), form->ListView1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(chapterKeys("000001"), (QStringList{before[0], before[2], before[1]}));

    // 全屏/还原 gives the pane the keys while the list is hidden; back from it, they return to the list.
    QAction* fullScreen = form->command(cmd::mnuAllScreen);
    ASSERT_TRUE(fullScreen && fullScreen->isEnabled());
    fullScreen->trigger();
    ASSERT_FALSE(form->ListView1->isVisible());
    fullScreen->trigger();
    ASSERT_TRUE(form->ListView1->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), form->ListView1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(chapterKeys("000001"), before);

    // The tree's commands leave the keys with the tree.
    ASSERT_TRUE(testsupport::focusOn(form->tvwBar));
    form->command(cmd::mnuBookDown)->trigger();
    EXPECT_EQ(QApplication::focusWidget(), form->tvwBar);

    // Closing the window with the keys in the tree: the focused tree hands the focus on as it is destroyed, after
    // the window's own part is gone (the sanitizer build stops on a watch that still runs then).
    form.reset();
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
}
