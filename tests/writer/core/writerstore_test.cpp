/*
 * Checks the store for a novel's notes, a tree kept in the book_writer table where each row names
 * its parent by Topid and 0 means the top level. The fixture opens a fresh database and makes the
 * table before each test. Tests build trees with add(), change them through the store, and read
 * them back as titles, rows or a row count. Order numbers and child counts run over all novels,
 * whereas listings are limited to one.
 */
#include "writer/writerstore.h"
#include "writerdb.h"

using writer::WriterItem;
using writer::WriterStore;

class WriterStoreTest : public WriterDb
{
protected:
    void SetUp() override
    {
        WriterDb::SetUp();
        store = std::make_unique<WriterStore>(ctx->DBConnection);
        ASSERT_TRUE(store->EnsureWriterTable());
    }
    // A negative order means append: the store supplies the next number under that parent. Kind 0
    // makes a category and the default 2 an item. The return value is the new id, ready to serve
    // as the parent of further rows.
    int add(const QString& novel, int parent, const QString& title, int kind = 2, int order = -1)
    {
        WriterItem item;
        item.NovelID = novel;
        item.Topid = parent;
        item.Title = title;
        item.iType = kind;
        item.Displayorder = order < 0 ? store->GetMaxWriterDisplayOrder(parent) : order;
        return store->InsertBookWriterData(item);
    }
    QStringList titles(const QString& novel, int parent)
    {
        QStringList out;
        for (const auto& row : store->childRows(novel, parent))
            out << row.title;
        return out;
    }
    // Counts the rows of all novels, so it also shows rows that a listing from the top does not
    // reach, such as those in a cycle.
    int rowCount()
    {
        core::Recordset rs;
        rs.open(ctx->DBConnection, QStringLiteral("select count(*) from book_writer"));
        return rs.field(0).toInt();
    }
    std::unique_ptr<WriterStore> store;
};

TEST_F(WriterStoreTest, TableIsCreatedOnceAndSeedingOnlyWhenNovelHasNoRow)
{
    // A second call finds the table and runs nothing; creating it again would fail and report.
    EXPECT_TRUE(store->EnsureWriterTable());
    EXPECT_TRUE(sink.messages.isEmpty());

    // True means rows were written. The seeded categories get the orders 1 to 4 in the sequence
    // checked below.
    EXPECT_TRUE(store->SeedWriterCategories(QStringLiteral("000001")));
    EXPECT_EQ(titles(QStringLiteral("000001"), 0), (QStringList{"人物", "图片", "典故", "事件"}));
    const auto rows = store->listRows(QStringLiteral("000001"), 0);
    ASSERT_EQ(rows.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rows[i].Displayorder, i + 1);
        EXPECT_EQ(rows[i].iType, 0);
        EXPECT_EQ(rows[i].Url, QString());
    }

    // A novel with any row left is not seeded again, even without its categories.
    for (const auto& row : rows)
        if (row.Title != QStringLiteral("事件"))
            store->deleteCategory(row.id);
    EXPECT_FALSE(store->SeedWriterCategories(QStringLiteral("000001")));
    EXPECT_EQ(titles(QStringLiteral("000001"), 0), QStringList{"事件"});
    // Once every row is gone it is seeded again.
    store->deleteCategory(store->childRows(QStringLiteral("000001"), 0).at(0).id);
    EXPECT_TRUE(store->SeedWriterCategories(QStringLiteral("000001")));
    EXPECT_EQ(titles(QStringLiteral("000001"), 0).size(), 4);
    EXPECT_TRUE(sink.messages.isEmpty());
}

TEST_F(WriterStoreTest, DisplayOrdersAndIds)
{
    const int cat = add("000001", 0, "cat", 0);
    // An empty parent starts at 1; otherwise the result is the highest order plus one, so 1, 2 and
    // 5 give 6 and the gap is not filled.
    EXPECT_EQ(store->GetMaxWriterDisplayOrder(cat), 1);
    add("000001", cat, "a", 2, 1);
    add("000001", cat, "b", 2, 2);
    const int last = add("000001", cat, "c", 2, 5);
    EXPECT_EQ(store->GetMaxWriterDisplayOrder(cat), 6);
    EXPECT_EQ(store->GetMaxWriterId(), last);

    // The top level counts over every novel.
    add("000002", 0, "other", 2, 12);
    EXPECT_EQ(store->GetMaxWriterDisplayOrder(0), 13);
}

// Listing and counting differ: cat has the direct children inner, y and foreign, so childCount is
// 3, but listing novel 000001 under cat gives two rows. x is a grandchild of cat and is counted
// under inner alone.
TEST_F(WriterStoreTest, TreeRowsCountChildrenAndSkipSelfParent)
{
    const int cat = add("000001", 0, "cat", 0);
    const int inner = add("000001", cat, "inner", 0);
    add("000001", inner, "x");
    add("000001", cat, "y");
    add("000002", cat, "foreign");
    const auto top = store->childRows("000001", 0);
    ASSERT_EQ(top.size(), 1);
    EXPECT_EQ(top[0].childCount, 3); // the count is not limited to the novel
    const auto under = store->childRows("000001", cat);
    ASSERT_EQ(under.size(), 2);
    EXPECT_EQ(under[0].title, QStringLiteral("inner"));
    EXPECT_EQ(under[0].childCount, 1);

    // A damaged row naming itself as its parent does not show as its own child.
    ctx->DBConnection.exec(QStringLiteral("update book_writer set topid=id where id=?"), {inner});
    // inner now points to itself, so the one row listed under it is x. Listing inner under itself
    // would let a walk down the tree go on without end.
    EXPECT_EQ(store->childRows("000001", inner).size(), 1);
}

TEST_F(WriterStoreTest, ReadInsertUpdateKeepTexts)
{
    WriterItem item;
    item.NovelID = "000001";
    item.Title = "名字";
    item.iType = 3;
    item.Url = "C:\\pic\\a.jpg";
    item.Remark = "  说明\r\n第二行 ";
    item.Displayorder = 1;
    const int id = store->InsertBookWriterData(item);
    ASSERT_GT(id, 0);

    WriterItem read;
    ASSERT_TRUE(store->GetBookWriterDataByid(id, read));
    EXPECT_EQ(read.Remark, item.Remark);
    EXPECT_EQ(read.Url, item.Url);
    EXPECT_EQ(read.iType, 3);

    read.Title = "新名";
    read.Url = "b.gif";
    read.Remark = "r";
    read.iType = 1; // the kind never changes on update
    ASSERT_TRUE(store->UpdateBookWriterDataByid(id, read));
    QString url, remark;
    ASSERT_TRUE(store->readAddress(id, url, remark));
    EXPECT_EQ(url, QStringLiteral("b.gif"));
    EXPECT_EQ(store->GetWriterRemark(id), QStringLiteral("r"));
    WriterItem again;
    store->GetBookWriterDataByid(id, again);
    EXPECT_EQ(again.iType, 3);
    EXPECT_EQ(again.Title, QStringLiteral("新名"));

    // No row: defaults, and the record keeps what it held.
    EXPECT_EQ(store->GetWriterRemark(9999), QString());
    // The record still holds the row read before, so a caller must check the result and not the
    // record.
    EXPECT_FALSE(store->GetBookWriterDataByid(9999, again));
    EXPECT_EQ(again.Title, QStringLiteral("新名"));

    // Quotes in texts are values, not SQL.
    item.Title = "it's'; drop table book_writer;--";
    const int quoted = store->InsertBookWriterData(item);
    store->GetBookWriterDataByid(quoted, again);
    EXPECT_EQ(again.Title, item.Title);
}

// Six rows go: cat, inner, deeper, x, y and z. Just keep is left, as the row count 1 shows.
TEST_F(WriterStoreTest, DeleteCategoryRemovesWholeSubtree)
{
    const int cat = add("000001", 0, "cat", 0);
    const int inner = add("000001", cat, "inner", 0);
    const int deeper = add("000001", inner, "deeper", 0);
    add("000001", deeper, "x");
    add("000001", inner, "y");
    add("000001", cat, "z");
    const int keep = add("000001", 0, "keep");
    ASSERT_TRUE(store->deleteCategory(cat));
    EXPECT_EQ(rowCount(), 1);
    EXPECT_EQ(store->childRows("000001", 0).at(0).id, keep);

    // A cycle in a damaged table still ends.
    const int a = add("000001", 0, "a", 0);
    const int b = add("000001", a, "b", 0);
    // a and b are now each other's parent, so a walk that follows children without noting the
    // visited rows would not end.
    ctx->DBConnection.exec(QStringLiteral("update book_writer set topid=? where id=?"), {b, a});
    EXPECT_TRUE(store->deleteCategory(a));
    EXPECT_EQ(rowCount(), 1);
    ASSERT_TRUE(store->deleteItem(keep));
    EXPECT_EQ(rowCount(), 0);
}

TEST_F(WriterStoreTest, SwapAndRefile)
{
    const int cat = add("000001", 0, "cat", 0);
    const int a = add("000001", cat, "a", 2, 3);
    const int mid = add("000001", cat, "mid", 2, 5);
    const int b = add("000001", cat, "b", 2, 7);
    // Just the two orders change places, 3 and 7; mid keeps 5 and so still reads between them.
    ASSERT_TRUE(store->swapOrders(a, b));
    WriterItem item;
    store->GetBookWriterDataByid(a, item);
    EXPECT_EQ(item.Displayorder, 7);
    store->GetBookWriterDataByid(b, item);
    EXPECT_EQ(item.Displayorder, 3);
    store->GetBookWriterDataByid(mid, item);
    EXPECT_EQ(item.Displayorder, 5);

    const int other = add("000001", 0, "other", 0);
    const int order = store->GetMaxWriterDisplayOrder(other);
    // Rows below a category point to its id, so the children of cat come along without a change of
    // their own. They read b, mid, a because of the swap above.
    ASSERT_TRUE(store->refile(cat, other, order));
    EXPECT_EQ(titles("000001", 0), QStringList{"other"});
    EXPECT_EQ(titles("000001", other), QStringList{"cat"});
    EXPECT_EQ(titles("000001", cat), (QStringList{"b", "mid", "a"}));
}

TEST(WriterKeys, ParseAndBuild)
{
    // A key is a prefix for the kind followed by the row id, so 分类42 gives 42; the root key 栏目 has
    // no number and gives 0.
    EXPECT_EQ(WriterStore::itemKey(1, 15), QStringLiteral("链接15"));
    EXPECT_TRUE(WriterStore::isRootKey(QStringLiteral("栏目")));
    EXPECT_EQ(WriterStore::idFromKey(QStringLiteral("分类42")), 42);
    EXPECT_EQ(WriterStore::idFromKey(QStringLiteral("栏目")), 0);
    EXPECT_TRUE(WriterStore::isCategoryKey(QStringLiteral("分类3")));
    EXPECT_FALSE(WriterStore::isCategoryKey(QStringLiteral("图片3")));
    EXPECT_EQ(WriterStore::imageKey(3), QStringLiteral("Image"));
    // A kind without a text of its own gives an empty string.
    EXPECT_EQ(WriterStore::kindText(7), QString());
}
