/*
 * Fills the navigation tree from a small test library and checks its nodes together with the novel
 * list, status bar and page address that follow the selection. Rows go straight into the database,
 * so the tree shows them only after FillNavTree, and a changed read flag only after
 * SetChangeTreeViewText. Node keys carry the kind and the id: 栏目 alone is the root, 栏目 with an id
 * a novel, 组别 with an id a category.
 */
#include "libraryfixture.h"

#include "core/storage/dbaccess.h"
#include "mainwindow/missingpage.h"

using testsupport::LibraryFixture;

class NavTree : public LibraryFixture
{
};

TEST_F(NavTree, EmptyLibraryShowsTheRootAloneAndNoNovels)
{
    ASSERT_TRUE(window->FillNavTree());
    const auto& tree = window->tree();
    ASSERT_EQ(tree.count(), 1);
    EXPECT_EQ(tree.node(1).key, QStringLiteral("栏目"));
    EXPECT_EQ(tree.node(1).text, QStringLiteral("小说列表"));
    EXPECT_EQ(tree.node(1).picture, QStringLiteral("BookList"));
    EXPECT_TRUE(tree.node(1).expanded);
    EXPECT_EQ(tree.selected(), 1);
    EXPECT_EQ(window->CurNodeIndex, 1);
    EXPECT_EQ(window->list().count(), 0);
    EXPECT_EQ(window->list().columns().at(1).caption, QStringLiteral("小说名称"));
    EXPECT_EQ(window->list().columns().at(5).caption, QStringLiteral("是否不再更新"));
    EXPECT_EQ(window->statusText(4), QStringLiteral("小说列表：0本"));
    // No blank pane: a page that says where to begin.
    ASSERT_FALSE(navigations.isEmpty());
    EXPECT_EQ(navigations.last(), mainwindow::MissingPage::emptyLibraryAddress());
    EXPECT_EQ(mainwindow::MissingPage::pageTitle(navigations.last()), QStringLiteral("书库中还没有小说"));
    // A category without novels, in a library that has some, shows its empty list and nothing else.
    addCategory("01", "玄幻");
    addCategory("02", "都市");
    addNovel("000001", "甲", "01");
    // The second fill on the same window replaces the start page with a blank one, because the
    // library now holds one novel.
    ASSERT_TRUE(window->FillNavTree());
    EXPECT_EQ(navigations.last(), QUrl(QStringLiteral("about:blank")));
    // Category 02 is the one left empty: its list has no rows, yet the address must not go back to
    // the empty-library page.
    click("组别02");
    EXPECT_EQ(window->list().count(), 0);
    EXPECT_EQ(navigations.last(), QUrl(QStringLiteral("about:blank")));
}

TEST_F(NavTree, CategoriesNovelsAndUnreadCounts)
{
    addCategory("01", "玄幻");
    addCategory("02", "空类");
    // The apostrophe in this id would end a quoted SQL literal early; novel 000004 must still be
    // found under this category.
    addCategory("0'", "引号");
    addNovel("000001", "甲", "01");
    addNovel("000002", "乙", QVariant());
    addNovel("000003", "丙", "99"); // a category that does not exist
    addNovel("000004", "丁", "0'");
    addChapter("000001", "一", "0");
    addChapter("000001", "二", "0");
    addChapter("000001", "三", "1");
    addChapter("000001", "四", QVariant()); // a null read flag is not counted
    ASSERT_TRUE(window->FillNavTree());

    const auto& tree = window->tree();
    const int cat = node("组别01");
    const int jia = node("栏目000001");
    // node() gives 0 for a key without a node, so this stops the test before 0 is used as a node
    // index.
    ASSERT_TRUE(cat && jia);
    EXPECT_EQ(tree.node(jia).parent, cat);
    // Of the read flags 0, 0, 1 and null only the two zeros count as unread, hence the 2 in
    // brackets and the bold text.
    EXPECT_EQ(tree.node(jia).text, QStringLiteral("甲(2)"));
    EXPECT_TRUE(tree.node(jia).bold);
    EXPECT_EQ(tree.node(jia).picture, QStringLiteral("Book"));
    EXPECT_EQ(tree.node(cat).picture, QStringLiteral("folder"));
    EXPECT_TRUE(tree.node(node("组别02")).children.empty());
    EXPECT_EQ(tree.node(node("栏目000004")).parent, node("组别0'"));
    // A novel without a category hangs under the root after the categories; one whose category is gone has no node.
    const int yi = node("栏目000002");
    EXPECT_EQ(tree.node(yi).parent, 1);
    EXPECT_EQ(tree.node(yi).text, QStringLiteral("乙"));
    EXPECT_FALSE(tree.node(yi).bold);
    // Indexes follow the order in which nodes are added, so a larger index means that 乙 came after
    // the novels inside categories.
    EXPECT_GT(yi, node("栏目000004"));
    EXPECT_EQ(node("栏目000003"), 0);
    // The root's list still lists it, first, with an empty category.
    EXPECT_EQ(window->list().count(), 4);
    // mid(2) cuts the two-character prefix 栏目 from the key and leaves the novel id.
    EXPECT_EQ(window->list().row(1).key.mid(2), QStringLiteral("000002"));
    EXPECT_EQ(window->list().row(2).key.mid(2), QStringLiteral("000003"));
    EXPECT_EQ(cell(2, 3), QString());
    // The count comes to four because it includes 000003, which has a list row but no tree node.
    EXPECT_EQ(window->statusText(4), QStringLiteral("小说列表：4本"));
}

TEST_F(NavTree, SetChangeTreeViewTextRecountsOnlyNovelNodes)
{
    addCategory("01", "玄幻");
    addNovel("000001", "甲", "01");
    const qint64 a = addChapter("000001", "一", "0");
    ASSERT_TRUE(window->FillNavTree());
    const int jia = node("栏目000001");
    EXPECT_EQ(window->tree().node(jia).text, QStringLiteral("甲(1)"));
    // The flag changes behind the window's back: the node still reads 甲(1) until it is recounted.
    ASSERT_TRUE(core::ExecuteSQL(ctx->DBConnection, "update book_novelcontent set bIsRead='1' where id=?", {a}));

    // A category and the root have no unread count of their own, so these calls must leave the
    // root's text without a number.
    window->SetChangeTreeViewText(node("组别01"));
    window->SetChangeTreeViewText(1);
    EXPECT_EQ(window->tree().node(1).text, QStringLiteral("小说列表"));
    const QString panel = window->statusText(4);
    window->SetChangeTreeViewText(jia); // not selected: the status bar stays
    EXPECT_EQ(window->tree().node(jia).text, QStringLiteral("甲"));
    EXPECT_FALSE(window->tree().node(jia).bold);
    EXPECT_EQ(window->statusText(4), panel);
    // With the novel selected, the same call also writes its counts to the status bar: one
    // chapter, none unread.
    window->tree().select(jia);
    window->SetChangeTreeViewText(jia);
    EXPECT_EQ(window->statusText(4), QStringLiteral("1篇章节,0篇未读"));
}

TEST_F(NavTree, ResetTreeIconsFollowsTheStopFlag)
{
    addCategory("01", "玄幻");
    addNovel("000001", "甲", "01");
    addNovel("000002", "乙", "01", "0", 2);
    ASSERT_TRUE(window->FillNavTree());
    auto& tree = window->tree();
    const int jia = node("栏目000001"), yi = node("栏目000002"), cat = node("组别01");
    tree.setPicture(cat, "ReNew");
    tree.setPicture(yi, "BookOpen");
    tree.setPicture(jia, "ReNew");
    // The selected novel is the one that gets the open book once its busy picture may be replaced;
    // 乙 is not selected and falls back to the closed book in both passes.
    tree.select(jia);

    window->bIsStop = false; // a run goes on: busy pictures stay
    window->ResetTreeIcons();
    EXPECT_EQ(tree.node(jia).picture, QStringLiteral("ReNew"));
    EXPECT_EQ(tree.node(cat).picture, QStringLiteral("ReNew"));
    EXPECT_EQ(tree.node(yi).picture, QStringLiteral("Book"));

    window->bIsStop = true; // the run has ended
    window->ResetTreeIcons();
    EXPECT_EQ(tree.node(jia).picture, QStringLiteral("BookOpen"));
    EXPECT_EQ(tree.node(cat).picture, QStringLiteral("folder"));
    EXPECT_EQ(tree.node(yi).picture, QStringLiteral("Book"));
}
