/*
 * Checks the bookcase against a real test database: single records are written and read back, then
 * books are listed, searched, moved, deleted and added through Bookcase. Each test fills the
 * tables with the fixture's category and book helpers, calls one group of methods, and compares
 * either the returned rows or the columns read back by SQL. Rows are compared in order, so the
 * order of insertion matters in the expected lists. Files under the temporary home stand in where
 * a method looks at the disk or deletes from it.
 */
#include "ebooks/bookcase.h"
#include "ebooks/clstblpri_mynovel.h"

#include "ebooksdb.h"

using namespace ebooks;

class BookcaseTest : public EbooksDb
{
protected:
    // Joins two fields of a row with a bar, so a book without a category title ends in a bare bar,
    // as in "无类|".
    static QStringList titles(const QList<BookRow>& rows)
    {
        QStringList out;
        for (const BookRow& r : rows)
            out << r.MC + "|" + r.LBTitle;
        return out;
    }
};

TEST_F(BookcaseTest, RecordRoundTripKeepsQuotesAndTrimsNothing)
{
    clstblPri_mynovel rec(*ctx);
    rec.MC = "O'Brien的书";
    rec.ZZ = "作者'甲";
    rec.WJLJ = "/books/it's.txt";
    rec.SM = "说明\r\n第二行";
    ASSERT_TRUE(rec.Insert());
    // Insert has to put the new row's id into the record, since the second record below loads by
    // it.
    EXPECT_EQ(column("select max(id) from pri_mynovel"), QStringList({QString::number(rec.id)}));
    EXPECT_EQ(column("select LB from pri_mynovel"), QStringList({""})); // no category: an empty text

    clstblPri_mynovel loaded(*ctx);
    loaded.id = rec.id;
    ASSERT_TRUE(loaded.GetData());
    EXPECT_EQ(loaded.MC, rec.MC);
    EXPECT_EQ(loaded.ZZ, rec.ZZ);
    EXPECT_EQ(loaded.WJLJ, rec.WJLJ);
    EXPECT_EQ(loaded.SM, rec.SM);

    loaded.MC = "新'名";
    ASSERT_TRUE(loaded.UpDate());
    EXPECT_EQ(column("select MC from pri_mynovel"), QStringList({"新'名"}));
    ASSERT_TRUE(loaded.Delete());
    EXPECT_TRUE(column("select id from pri_mynovel").isEmpty());
    EXPECT_FALSE(loaded.UpDate()); // the row is gone: reported, nothing written
    EXPECT_TRUE(sink.messages.isEmpty());
}

TEST_F(BookcaseTest, GetDataOnNullsAndMissingRows)
{
    const qint64 id = book("甲", QVariant(), "/a");
    clstblPri_mynovel rec(*ctx);
    rec.id = id;
    rec.ZZ = "old";
    ASSERT_TRUE(rec.GetData());
    // The old value must give way: a null column is read as an empty text and does not leave the
    // field as it was.
    EXPECT_EQ(rec.ZZ, "");
    EXPECT_EQ(rec.SM, "");
    EXPECT_EQ(rec.LB, "");

    clstblPri_mynovel missing(*ctx);
    missing.id = id + 100;
    missing.MC = "keep";
    EXPECT_FALSE(missing.GetData());
    // When no row is found the record keeps what it held, unlike the null columns above.
    EXPECT_EQ(missing.MC, "keep");
    EXPECT_EQ(missing.id, id + 100);
}

TEST_F(BookcaseTest, ListingJoinsCategoryNamesAndFiltersByCode)
{
    category("01", "玄幻");
    category("02", "武侠");
    book("无类", QVariant(), "/1");
    book("空类", "", "/2");
    book("玄一", "01", "/3");
    book("错码", "77", "/4");
    book("武一", "02", "/5");
    Bookcase bc(*ctx);
    // An empty code lists the whole table. Null, empty and unknown codes keep their books in the
    // list with an empty category title, so the join must not drop them.
    EXPECT_EQ(titles(bc.ListBooks("")), QStringList({"无类|", "空类|", "玄一|玄幻", "错码|", "武一|武侠"}));
    EXPECT_EQ(titles(bc.ListBooks("01")), QStringList({"玄一|玄幻"}));
    EXPECT_TRUE(bc.ListBooks("77").size() == 1); // a code without a category row still lists under its code
    ASSERT_EQ(bc.Categories().size(), 2);
    EXPECT_EQ(bc.Categories().at(1).MC, "武侠");
    EXPECT_EQ(bc.CategoryCode("武侠"), "02");
    EXPECT_EQ(bc.CategoryCode("没有"), "");
}

TEST_F(BookcaseTest, FindTreatsQuotesLiterallyAndPercentUnderscoreAsWildcards)
{
    category("01", "玄幻");
    book("It's me", "01", "/1");
    book("abc", "01", "/2");
    book("axc", QVariant(), "/3");
    book("a\\c", QVariant(), "/4");
    Bookcase bc(*ctx);
    // The stored title has no blank before "It's", so this matches only if the search text is
    // trimmed.
    EXPECT_EQ(titles(bc.FindBooks("", " It's ")), QStringList({"It's me|玄幻"}));
    // The underscore stands for any one character: abc, axc and a\c match, which makes 3 of the 4
    // books.
    EXPECT_EQ(titles(bc.FindBooks("", "a_c")).size(), 3);
    // The pattern alone would also match axc and a\c; the category code leaves just abc.
    EXPECT_EQ(titles(bc.FindBooks("01", "a%c")), QStringList({"abc|玄幻"}));
    // The backslash is an ordinary character in a search, not an escape for the one after it.
    EXPECT_EQ(titles(bc.FindBooks("", "a\\c")), QStringList({"a\\c|"}));
    EXPECT_TRUE(bc.FindBooks("", "'; drop table pri_mynovel; --").isEmpty());
    EXPECT_EQ(column("select count(*) from pri_mynovel"), QStringList({"4"}));
}

TEST_F(BookcaseTest, PathCheckExcludesOwnRow)
{
    const qint64 id = book("甲", QVariant(), "/x/it's.chm");
    Bookcase bc(*ctx);
    EXPECT_TRUE(bc.PathTaken("/x/it's.chm"));
    // With its own id given, a book does not count as holding its path, so it can be saved again
    // unchanged.
    EXPECT_FALSE(bc.PathTaken("/x/it's.chm", id));
    EXPECT_FALSE(bc.PathTaken("/x/other.chm"));
}

TEST_F(BookcaseTest, MoveDeleteAndMissingFiles)
{
    category("01", "玄幻");
    home.write("books/a.txt", "a");
    home.write("books/b.txt", "b");
    const qint64 a = book("a", QVariant(), home.file("books/a.txt"));
    const qint64 b = book("b", QVariant(), home.file("books/b.txt"));
    const qint64 c = book("c", QVariant(), home.file("books/gone.txt"));
    Bookcase bc(*ctx);
    EXPECT_EQ(bc.MoveBooksToCategory({a, c}, "01"), QList<qint64>({a, c}));
    EXPECT_EQ(column("select LB from pri_mynovel order by id"), QStringList({"01", "<null>", "01"}));

    // The result holds positions in the given list, counted from 0. The empty path at position 2
    // counts as missing too.
    EXPECT_EQ(Bookcase::MissingFiles({home.file("books/a.txt"), home.file("books/gone.txt"), ""}), QList<int>({1, 2}));

    bc.DeleteBooks({a}, {home.file("books/a.txt")}, false);
    EXPECT_TRUE(QFile::exists(home.file("books/a.txt")));
    // The last argument decides whether the files go with the rows. A file that is already gone
    // does not keep its row from being deleted.
    bc.DeleteBooks({b, c}, {home.file("books/b.txt"), home.file("books/gone.txt")}, true);
    EXPECT_FALSE(QFile::exists(home.file("books/b.txt")));
    EXPECT_TRUE(column("select id from pri_mynovel").isEmpty());
}

TEST_F(BookcaseTest, EbookRowAddedOncePerPath)
{
    Bookcase bc(*ctx);
    EXPECT_TRUE(bc.AddEbookRow("书'名", "", "", "/out/书'名.txt"));
    // The path is already there, so the call succeeds without adding a row or changing the first
    // one. Three calls leave two rows.
    EXPECT_TRUE(bc.AddEbookRow("书'名", "01", "乙", "/out/书'名.txt"));
    EXPECT_TRUE(bc.AddEbookRow("书'名", "01", "乙", "/out/书'名.doc"));
    EXPECT_EQ(column("select coalesce(LB,'<null>') || '|' || MC from pri_mynovel order by id"),
              QStringList({"<null>|书'名", "01|书'名"}));
}
