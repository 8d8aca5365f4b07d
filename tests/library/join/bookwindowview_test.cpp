/*
 * Runs the library commands against the real BookWindow through BookWindowView, with no widgets
 * shown. The fixture puts rows in the database, lets the window build its tree from them and joins
 * view and commands on top. The tests then act through the commands and read the result back by
 * node keys, which checks that database, tree and list stay in step.
 */
#include "core/data/recordarrays.h"
#include "library/join/bookwindowview.h"
#include "library/librarycommands.h"
#include "mainwindow/bookwindow.h"

#include "library/core/librarydb.h"

using namespace library;

class BookWindowViewTest : public LibraryDb
{
protected:
    void SetUp() override
    {
        LibraryDb::SetUp();
        category("01", "玄幻");
        category("02", "武侠");
        novel("000001", "甲", "01", 1);
        novel("000002", "乙", QVariant(), 1);
        novel("000003", "丙", QVariant(), 2);
        book = std::make_unique<mainwindow::BookWindow>(*ctx);
        // The tree is filled from the rows above, so they have to be inserted first.
        ASSERT_TRUE(book->FillNavTree());
        view = std::make_unique<BookWindowView>(*book);
        // There is no tree widget to ask for focus. mnuDelete_Click acts on the tree's node only
        // when the tree has the focus.
        view->treeFocus = [] { return true; };
        commands = std::make_unique<LibraryCommands>(*ctx, *view, arrays);
    }
    // The commands refer to the arrays and the view, and the view to the book, so they are
    // declared last and destroyed first.
    core::RecordArrays arrays;
    std::unique_ptr<mainwindow::BookWindow> book;
    std::unique_ptr<BookWindowView> view;
    std::unique_ptr<LibraryCommands> commands;
};

TEST_F(BookWindowViewTest, TreeByKeys)
{
    // The root is found as the only child of the empty key.
    EXPECT_EQ(view->childKeys(""), QStringList({"栏目"}));
    EXPECT_EQ(view->childKeys("栏目"), QStringList({"组别01", "组别02", "栏目000002", "栏目000003"}));
    EXPECT_EQ(view->parentKey("栏目000001"), "组别01");
    EXPECT_EQ(view->parentKey("栏目000002"), "栏目");
    EXPECT_EQ(view->parentKey("栏目"), "");
    EXPECT_EQ(view->nodeText("组别02"), "武侠");
}

TEST_F(BookWindowViewTest, DroppingListRowsOnACategoryMovesThem)
{
    // The root shows every novel in the list.
    ASSERT_TRUE(view->selectNode("栏目"));
    const QStringList rows = view->listKeys();
    ASSERT_TRUE(rows.contains("栏目000002"));
    book->selectRow(book->list().positionOfKey("栏目000002"), true);
    book->selectRow(book->list().positionOfKey("栏目000003"), true);
    commands->dropOnTree("组别02");
    EXPECT_EQ(view->childKeys("组别02"), QStringList({"栏目000002", "栏目000003"}));
    // The drop changes the target's children but leaves the selected node alone.
    EXPECT_EQ(view->selectedNodeKey(), "栏目");
    EXPECT_EQ(view->listCategoryName("栏目000002"), "武侠");
}

TEST_F(BookWindowViewTest, UpDownAndDeleteThroughTheWindow)
{
    ASSERT_TRUE(view->selectNode("栏目000003"));
    commands->mnuBookUp_Click();
    // 000003 trades places with 000002 and stays selected, so a second click acts on the same
    // novel.
    EXPECT_EQ(view->childKeys("栏目"), QStringList({"组别01", "组别02", "栏目000003", "栏目000002"}));
    EXPECT_EQ(view->selectedNodeKey(), "栏目000003");
    commands->mnuBookUp_Click(); // not past a category
    EXPECT_EQ(view->childKeys("栏目").value(2), "栏目000003");

    // Replaces the question to the user: the return value says whether to go on, and files whether
    // the novel's files go too.
    commands->confirmNovelDeletion = [](const QString&, bool& files) {
        files = false;
        return true;
    };
    commands->mnuDelete_Click();
    EXPECT_EQ(view->childKeys("栏目"), QStringList({"组别01", "组别02", "栏目000002"}));
    // The selected node is gone, so the selection falls back to its parent, here the root.
    EXPECT_EQ(view->selectedNodeKey(), "栏目");
}

TEST_F(BookWindowViewTest, AddedNovelGetsANodeUnderItsCategory)
{
    core::NovelRecord r;
    r.NovelName = "丁";
    r.ListUrl = "http://h/1/";
    ASSERT_TRUE(commands->saveNewNovel(r, "武侠"));
    // The highest id so far is 000003, so the new novel gets 000004. The category is passed by
    // name, while its node key uses the code 02.
    EXPECT_EQ(view->childKeys("组别02"), QStringList({"栏目000004"}));
    EXPECT_EQ(view->selectedNodeKey(), "栏目000004");
}
