#include "libraryfixture.h"

#include "app/assembly.h"
#include "core/commands/ebooksnames.h"
#include "core/commands/librarynames.h"
#include "core/library/libraryfile.h"
#include "core/library/novelqueries.h"
#include "library/join/treeevents.h"
#include "library/ui/deleteconfirm.h"
#include "library/ui/frmaddnovel.h"
#include "library/ui/frmurlreplace.h"
#include "mainwindow/ui/frmbook.h"
#include "mainwindow/ui/listview.h"
#include "support/focus.h"
#include "support/modaldialog.h"
#include "support/shownlabel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QTreeView>
#include <QWebEngineView>

namespace cmd = core::cmd;

using mainwindow::frmBook;

class LibraryInWindow : public testsupport::LibraryFixture
{
protected:
    void open()
    {
        form = std::make_unique<frmBook>(*ctx, *registry, app::Assembly::assemble);
        form->Form_Load();
        form->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->book().bIsLoading; }, 30000));
    }
    // A node of the window's tree by its key.
    int shown(const QString& key) const { return form->book().tree().indexOfKey(key); }
    std::unique_ptr<frmBook> form;
};

TEST_F(LibraryInWindow, MenuEntriesRunTheLibraryCommands)
{
    addCategory("01", "玄幻");
    addCategory("02", "武侠");
    addNovel("000001", "星辰变", "01");
    open();
    for (const core::CommandName name :
         {cmd::mnuBookOrderByTitle, cmd::mnuNovelFolder, cmd::mnuLBAdd, cmd::mnuLBUp, cmd::mnuLBMoveTo,
          cmd::mnuBatchNotReNew, cmd::mnuBatchDelete, cmd::mnuBookFind})
        EXPECT_TRUE(form->command(name) && form->command(name)->isEnabled()) << name.view();

    // 分类向下移动 on the first category: the codes change in every table and the moved category stays selected.
    form->book().selectAndShowNode(form->book().tree().indexOfKey("组别01"));
    form->command(cmd::mnuLBDown)->trigger();
    EXPECT_EQ(form->book().tree().selectedKey(), "组别02");
    EXPECT_EQ(form->book().tree().node(form->book().tree().indexOfKey("组别02")).text, "玄幻");

    // 设为不再更新 on the novel rows selected in the list of the category.
    ASSERT_EQ(form->book().list().count(), 1);
    form->book().selectRow(1, true);
    form->command(cmd::mnuBatchNotReNew)->trigger();
    EXPECT_EQ(form->book().list().row(1).cells[4], "是");
}

// A damaged or hand-edited library holds a novel whose id is a path out of chm/. Selecting it, clicking its chapter
// row and making an e-book of it report the novel and touch no file anywhere; it can still be deleted.
class MalformedIdInWindow : public LibraryInWindow
{
protected:
    QString subFolder() const override { return QStringLiteral("a/b"); }
    // Everything below the temporary folder but the data folder's own files.
    QStringList strayEntries() const
    {
        QStringList stray;
        for (const QString& root : {dir.file("a"), dir.file("a/b/chm")}) {
            for (const QString& name : QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
                if (name != "b" && !name.endsWith(".css") && !name.endsWith(".js") && !name.endsWith(".gif") &&
                    name != "000001")
                    stray << root + "/" + name;
            }
        }
        return stray;
    }
};

TEST_F(MalformedIdInWindow, ItsRowsShowNothingWriteNothingAndItCanBeDeleted)
{
    const QString badId = "../../x";
    addCategory("01", "玄幻");
    addNovel("000001", "好书", "01");
    addNovel(badId, "坏书", "01", "0", 2);
    addChapter(badId, "第一章", "0");
    open();
    const QString warning = core::MalformedNovelIdMessage(badId);

    // Select the novel in the tree: reported, its chapter listed from the database, no contents page read.
    const int node = form->book().tree().indexOfKey("栏目" + badId);
    ASSERT_GT(node, 0);
    form->tvwBar->setCurrentIndex(form->book().tree().indexOf(node));
    EXPECT_EQ(form->book().tree().selectedKey(), "栏目" + badId);
    EXPECT_EQ(sink.messages.count(warning), 1) << sink.messages.join('|').toStdString();
    ASSERT_EQ(form->book().list().count(), 1);
    EXPECT_NE(form->Web1->url().scheme(), QStringLiteral("file"));

    // Click its chapter row: reported again, nothing shown, made or marked.
    const QModelIndex row = form->book().list().index(0, 0);
    QTest::mouseClick(form->ListView1->viewport(), Qt::LeftButton, {}, form->ListView1->visualRect(row).center());
    EXPECT_EQ(sink.messages.count(warning), 2);
    EXPECT_NE(form->Web1->url().scheme(), QStringLiteral("file"));
    EXPECT_EQ(form->book().list().row(1).picture, QStringLiteral("NotRead"));

    // An e-book of it, in each form: refused with the same word before any file is read or made.
    for (const core::CommandName command : {cmd::mnuBookTxt, cmd::mnuBook, cmd::mnuBookDoc}) {
        const qsizetype before = sink.messages.count(warning);
        ASSERT_TRUE(form->command(command)) << command.view();
        form->command(command)->trigger();
        EXPECT_EQ(sink.messages.count(warning), before + 1) << command.view();
        EXPECT_FALSE(form->book().bIsMakeBook) << command.view();
    }
    EXPECT_EQ(strayEntries(), QStringList());

    // Delete it from the tree with its files: the rows go, nothing else does.
    QTimer confirm;
    QObject::connect(&confirm, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<library::DeleteConfirm*>(QApplication::activeModalWidget())) {
            dialog->chkbIsDel->setChecked(true);
            dialog->cmdOK->click();
        }
    });
    confirm.start(50);
    // The delete command acts on the tree's node when the tree has the focus, as after a click on it.
    ASSERT_TRUE(testsupport::focusOn(form->tvwBar, Qt::MouseFocusReason));
    form->command(cmd::mnuDelete)->trigger();
    confirm.stop();
    EXPECT_EQ(form->book().tree().indexOfKey("栏目" + badId), 0);
    EXPECT_GT(form->book().tree().indexOfKey("栏目000001"), 0);
    core::Recordset rs;
    ASSERT_TRUE(rs.open(ctx->DBConnection, "select count(*) from book_novelcontent where NovelID=?", {badId}));
    EXPECT_EQ(rs.field(0).toInt(), 0);
    EXPECT_EQ(strayEntries(), QStringList());
    EXPECT_TRUE(QFileInfo(dir.file("a/b/chm")).isDir());
}

// Names the user or a site gave (a category, a novel) show as written wherever the window shows them: in the status
// bar and in the tips of the tree and the list, never read as markup.
TEST_F(LibraryInWindow, NamesThatLookLikeMarkupShowAsWritten)
{
    addCategory("01", "<b>玄幻</b>");
    addNovel("000001", "<i>星辰变</i>", "01");
    open();
    const int category = shown(QStringLiteral("组别01"));
    ASSERT_GT(category, 0);
    form->book().selectAndShowNode(category);
    const auto asShown = [](const QString& tip) {
        if (!Qt::mightBeRichText(tip))
            return tip;
        QTextDocument d;
        d.setHtml(tip);
        return d.toPlainText();
    };
    const QLabel* panel = form->panels[3];
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->text().contains(QStringLiteral("<b>玄幻</b>")); }, 30000))
        << qPrintable(panel->text());
    EXPECT_EQ(testsupport::shownText(*panel), panel->text());
    const QModelIndex node = form->book().tree().indexOf(category);
    EXPECT_EQ(asShown(node.data(Qt::ToolTipRole).toString()), node.data(Qt::DisplayRole).toString());
    const QAbstractItemModel* list = form->ListView1->model();
    ASSERT_GE(list->rowCount(), 1);
    bool named = false;
    for (int column = 1; column < list->columnCount(); ++column) {
        const QModelIndex cell = list->index(0, column);
        named |= cell.data(Qt::DisplayRole).toString() == QStringLiteral("<i>星辰变</i>");
        EXPECT_EQ(asShown(cell.data(Qt::ToolTipRole).toString()), cell.data(Qt::DisplayRole).toString()) << column;
    }
    EXPECT_TRUE(named);
}

// Right after 新增小说 the new novel is highlighted, and 删除 of the toolbar and of the 小说 menu act on it, wherever
// the keys were: each asks about it by its name (the first answered 取消, the second 确定).
TEST_F(LibraryInWindow, RightAfterAddingANovelDeleteActsOnIt)
{
    addCategory("01", "玄幻");
    addNovel("000001", "星辰变", "01");
    ctx->settings.bIsNovelNewDown = "0";
    open();
    const auto answer = testsupport::onModalDialog<library::frmAddNovel>(form.get(), [&](library::frmAddNovel& d) {
        d.txtNovelName->setText(QStringLiteral("远山"));
        d.txtListUrl->setText(QStringLiteral("http://127.0.0.1:9/n7/"));
        d.cmdOK->click();
    });
    form->command(cmd::mnuNew)->trigger();
    QString added;
    core::Recordset rs;
    ASSERT_TRUE(rs.open(ctx->DBConnection, "select NovelID from book_novel where NovelName='远山'"));
    ASSERT_FALSE(rs.atEnd());
    added = QStringLiteral("栏目") + rs.field(0).toString();
    ASSERT_EQ(form->book().tree().selectedKey(), added);
    // The keys are in the page pane, as after the window's start.
    ASSERT_TRUE(testsupport::focusOn(form->Web1));

    QAction* toolbar = form->findChild<QAction*>(QStringLiteral("Toolbar1.Delete"));
    QAction* menu = form->command(cmd::mnuDelete);
    ASSERT_TRUE(toolbar && menu);
    int asked = 0;
    for (QAction* entry : {toolbar, menu}) {
        const bool last = entry == menu;
        const auto answer =
            testsupport::onModalDialog<library::DeleteConfirm>(form.get(), [&, last](library::DeleteConfirm& d) {
                ++asked;
                EXPECT_EQ(d.lblTitle->text(), QStringLiteral("您确定要删除选中的小说\"远山\"吗？"));
                (last ? d.cmdOK : d.cmdCancel)->click();
            });
        ASSERT_TRUE(entry->isEnabled());
        entry->trigger();
        EXPECT_EQ(asked, last ? 2 : 1);
        if (!last) {
            EXPECT_EQ(form->book().tree().selectedKey(), added);
        }
    }
    EXPECT_EQ(shown(added), 0);
    EXPECT_GT(shown(QStringLiteral("栏目000001")), 0);
    ASSERT_TRUE(rs.open(ctx->DBConnection, "select count(*) from book_novel where NovelName='远山'"));
    EXPECT_EQ(rs.field(0).toInt(), 0);
}

// 新增小说 for a site that has no rule set says so in red; 存为设定标志 gives the site its rule set, and the notice
// goes at once, as it stays away for another page of that site.
TEST_F(LibraryInWindow, SavingTheMarkersOfASiteWithoutRulesTakesItsNoticeAway)
{
    open();
    bool seen = false;
    const auto dialogAnswer =
        testsupport::onModalDialog<library::frmAddNovel>(form.get(), [&](library::frmAddNovel& d) {
            seen = true;
            d.txtListUrl->setText(QStringLiteral("https://norules.example/book/1/"));
            ASSERT_TRUE(QTest::qWaitFor([&] { return d.lblNoRule->isVisible(); }, 30000));
            d.txtListStart->setText(QStringLiteral("<dl>"));
            d.txtListEnd->setText(QStringLiteral("</dl>"));
            d.cmdSiteSignSave->click();
            EXPECT_EQ(sink.messages.value(sink.messages.size() - 1), QStringLiteral("标志内容已存入到设定中"));
            EXPECT_FALSE(d.lblNoRule->isVisible());
            EXPECT_TRUE(d.txtListUrl->accessibleDescription().isEmpty());
            d.txtListUrl->setText(QStringLiteral("https://norules.example/book/2/"));
            EXPECT_FALSE(d.lblNoRule->isVisible());
            EXPECT_EQ(d.txtListStart->text(), QStringLiteral("<dl>"));
            d.cmdCancel->click();
        });
    form->command(cmd::mnuNew)->trigger();
    EXPECT_TRUE(seen);
}

// The batch commands of the novel list change the rows in place: the rows stay selected for the next batch command,
// and a row the command left out stays as it was.
TEST_F(LibraryInWindow, BatchCommandsChangeTheRowsInPlaceAndKeepTheSelection)
{
    addNovel("000001", "甲书", QVariant(), "0", 1, QString(), "http://old.example/a/");
    addNovel("000002", "乙书", QVariant(), "0", 2, QString(), "http://old.example/b/");
    addNovel("000003", "丙书", QVariant(), "0", 3, QString(), "http://old.example/c/");
    open();
    ASSERT_EQ(form->book().tree().selectedKey(), "栏目");
    ASSERT_EQ(form->book().list().count(), 3);
    form->book().selectRow(1, true);
    form->book().selectRow(3, true);
    auto selectedRows = [&] {
        QList<int> rows;
        for (int p = 1; p <= form->book().list().count(); ++p)
            if (form->book().isRowSelected(p))
                rows << p;
        return rows;
    };

    form->command(cmd::mnuBatchNotReNew)->trigger();
    EXPECT_EQ(selectedRows(), QList<int>({1, 3}));
    EXPECT_EQ(form->book().list().row(1).cells[4], "是");
    EXPECT_EQ(form->book().list().row(1).picture, "Book2");
    EXPECT_EQ(form->book().list().row(2).cells[4], "");
    EXPECT_EQ(form->book().list().row(3).cells[4], "是");

    const auto answer = testsupport::onModalDialog<library::frmUrlReplace>(form.get(), [](library::frmUrlReplace& d) {
        d.txtFind->setText("old.example");
        d.txtReplace->setText("new.example");
        d.cmdReplace->click();
    });
    form->command(cmd::mnuChangeListUrl)->trigger();
    EXPECT_EQ(selectedRows(), QList<int>({1, 3}));
    EXPECT_EQ(form->book().list().row(1).cells[2], "http://new.example/a/");
    EXPECT_EQ(form->book().list().row(2).cells[2], "http://old.example/b/");
    EXPECT_EQ(form->book().list().row(3).cells[2], "http://new.example/c/");

    form->command(cmd::mnuBatchReNew)->trigger();
    EXPECT_EQ(selectedRows(), QList<int>({1, 3}));
    EXPECT_EQ(form->book().list().row(3).cells[4], "");
    EXPECT_EQ(form->book().list().row(3).picture, "Book");

    // 批量删除 asks about the rows chosen by their names; 取消 keeps them.
    QString question;
    const auto dialogAnswer =
        testsupport::onModalDialog<library::DeleteConfirm>(form.get(), [&](library::DeleteConfirm& d) {
            question = d.lblTitle->text();
            d.cmdCancel->click();
        });
    ASSERT_TRUE(form->command(cmd::mnuBatchDelete)->isEnabled());
    form->command(cmd::mnuBatchDelete)->trigger();
    EXPECT_EQ(question, QStringLiteral("您确定要删除选中的2本小说吗？\n\"甲书\"、\"丙书\""));
    EXPECT_EQ(form->book().list().count(), 3);
    EXPECT_EQ(selectedRows(), QList<int>({1, 3}));
}

// After novel rows are dragged out of the category shown, the counts on screen are read again: panel 4 counts the
// rows left, the tree the novels' unread chapters where they are now.
TEST_F(LibraryInWindow, DraggingNovelsOutOfTheCategoryShownCountsAgain)
{
    addCategory("01", "都市");
    addCategory("02", "武侠");
    addNovel("000001", "甲书", "01", "0", 1);
    addNovel("000002", "己书", "01", "0", 2);
    addChapter("000002", "第一章", "0");
    open();
    form->book().selectAndShowNode(shown("组别01"));
    ASSERT_EQ(form->book().statusText(4), "都市：2本");
    const int row = form->book().list().positionOfKey("栏目000002");
    ASSERT_GE(row, 1);
    form->book().selectRow(row, true);

    form->tvwBar->expandAll();
    const QModelIndex target = form->book().tree().indexOf(shown("组别02"));
    form->tvwBar->scrollTo(target);
    const QPoint at = form->tvwBar->visualRect(target).center();
    QMimeData data;
    data.setData(library::TreeEvents::mimeType(), "栏目000002");
    QDragEnterEvent enter(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form->tvwBar->viewport(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form->tvwBar->viewport(), &drop);

    EXPECT_EQ(form->book().list().count(), 1);
    EXPECT_EQ(form->book().statusText(4), "都市：1本");
    EXPECT_EQ(form->panels[3]->text(), "都市：1本");
    const int moved = shown("栏目000002");
    ASSERT_GT(moved, 0);
    EXPECT_EQ(form->book().tree().node(form->book().tree().node(moved).parent).key, "组别02");
    EXPECT_EQ(form->book().tree().node(moved).text, "己书(1)");
}

// Novels that share a display order (a list import, an older library) still move: the move is shown and kept.
TEST_F(LibraryInWindow, MovingANovelThatSharesItsPlaceWithItsNeighbourShows)
{
    addNovel("000001", "甲书", QVariant(), "0", 1);
    addNovel("000002", "乙书", QVariant(), "0", 1);
    addNovel("000003", "丙书", QVariant(), "0", 1);
    open();
    auto order = [&] {
        QStringList keys;
        for (int child : form->book().tree().node(shown("栏目")).children)
            keys << form->book().tree().node(child).key;
        return keys;
    };
    ASSERT_EQ(order(), QStringList({"栏目000001", "栏目000002", "栏目000003"}));
    form->book().selectAndShowNode(shown("栏目000002"));
    form->command(cmd::mnuBookDown)->trigger();
    EXPECT_EQ(order(), QStringList({"栏目000001", "栏目000003", "栏目000002"}));
    EXPECT_EQ(form->book().tree().selectedKey(), "栏目000002");
    form->command(cmd::mnuBookUp)->trigger();
    form->command(cmd::mnuBookUp)->trigger();
    EXPECT_EQ(order(), QStringList({"栏目000002", "栏目000001", "栏目000003"}));
    // Kept: a rebuilt tree shows the same order.
    form->book().FillNavTree();
    EXPECT_EQ(order(), QStringList({"栏目000002", "栏目000001", "栏目000003"}));
}
