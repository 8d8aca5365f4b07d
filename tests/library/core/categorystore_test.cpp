/*
 * Exercises how CategoryStore hands out two-digit category codes, checks names and renumbers
 * categories. The tests seed rows with the fixture's helpers, call the store, then read the tables
 * back with SQL through value and column; refusal messages are read from sink. A category's code
 * is the DM column of dic_noveltype, and the LB columns of book_novel and pri_mynovel refer to it,
 * so the move and swap tests check that all three tables stay in step.
 */
#include "library/categorystore.h"

#include "librarydb.h"

using library::CategoryStore;

using CategoryStoreTest = LibraryDb;

TEST(CategoryCodes, FollowingCodeWrapsAfter99)
{
    EXPECT_EQ(CategoryStore::followingCode("01"), "02");
    EXPECT_EQ(CategoryStore::followingCode("09"), "10");
    // Codes stay two characters wide, so 99 goes back to "00" instead of growing to "100".
    EXPECT_EQ(CategoryStore::followingCode("99"), "00");
}

TEST_F(CategoryStoreTest, NextCodeFollowsTheLargestAndNeverFillsGaps)
{
    CategoryStore store(*ctx);
    EXPECT_EQ(store.nextTypeCode(), "01");
    category("01", "A");
    category("02", "B");
    category("07", "C");
    // 03 to 06 are free, yet the answer is the largest code, 07, plus one.
    EXPECT_EQ(store.nextTypeCode(), "08");
}

TEST_F(CategoryStoreTest, After99ComesTheLowestFreeCodeAndAFullSetRefuses)
{
    CategoryStore store(*ctx);
    category("99", "last");
    EXPECT_EQ(store.nextTypeCode(), "00");
    category("00", "wrapped");
    EXPECT_EQ(store.nextTypeCode(), "01"); // "00" taken: the lowest free code
    // Fills 01 to 98; with 00 and 99 already there, all 100 codes are taken.
    for (int i = 1; i < 99; ++i)
        category(QString::number(i).rightJustified(2, '0'), QString("c%1").arg(i));
    EXPECT_EQ(store.nextTypeCode(), "");
    // An empty code is the refusal; the row count below shows that nothing was inserted.
    EXPECT_EQ(store.addCategory("one more"), "");
    EXPECT_EQ(sink.messages.value(0), CategoryStore::codesUsedUpMessage());
    EXPECT_EQ(value("select count(*) from dic_noveltype").toInt(), 100);
}

TEST_F(CategoryStoreTest, NameChecks)
{
    CategoryStore store(*ctx);
    category("01", "玄幻");
    category("02", "it's");
    struct Case
    {
        const char* name;
        // The category being renamed, so that its own row is not taken for a duplicate; empty when
        // adding.
        const char* code;
        bool add;
        QString expected;
    } cases[] = {
        {"   ", "", true, CategoryStore::emptyNameMessage()},
        {"玄幻", "", true, CategoryStore::duplicateNameMessage()},
        {" 玄幻 ", "01", false, ""}, // its own name, blanks around it
        {"玄幻", "02", false, CategoryStore::duplicateNameMessage()},
        {"it's", "", true, CategoryStore::duplicateNameMessage()}, // a quote is stored and found
        {"武侠", "", true, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(store.checkTypeInput(QString::fromUtf8(c.name), c.code, c.add), c.expected) << c.name;
}

TEST_F(CategoryStoreTest, AddAndRename)
{
    CategoryStore store(*ctx);
    EXPECT_EQ(store.addCategory("  武侠 "), "01");
    EXPECT_EQ(value("select MC from dic_noveltype where DM='01'").toString(), "武侠");
    EXPECT_TRUE(store.renameCategory("01", "仙侠"));
    EXPECT_EQ(value("select MC from dic_noveltype where DM='01'").toString(), "仙侠");
    EXPECT_EQ(store.addCategory(QString(1000, QChar(u'长'))), "02"); // a long name is only a name
    EXPECT_TRUE(sink.messages.isEmpty());
}

// Four categories with two novels, one in B and one in D, both also in the bookcase, so that a
// renumbering shows in three tables.
class CategoryMoveTest : public LibraryDb
{
protected:
    void SetUp() override
    {
        LibraryDb::SetUp();
        category("01", "A");
        category("02", "B");
        category("03", "C");
        category("04", "D");
        novel("000001", "in B", "02");
        bookcase("000001", "02");
        novel("000002", "in D", "04");
        bookcase("000002", "04");
    }
    // Code and name joined, so "02D" means that category D now has code 02.
    QStringList codes() { return column("select DM || MC from dic_noveltype order by DM"); }
};

TEST_F(CategoryMoveTest, MoveBeforeRenumbersTheTargetAndWhatFollows)
{
    CategoryStore store(*ctx);
    ASSERT_TRUE(store.moveBefore("04", "02"));
    // D takes the target's code 02, and B and C each go up by one; A lies below the target and
    // keeps 01.
    EXPECT_EQ(codes(), QStringList({"01A", "02D", "03B", "04C"}));
    // Novels and bookcase entries follow their category's code.
    EXPECT_EQ(value("select LB from book_novel where NovelID='000001'").toString(), "03");
    EXPECT_EQ(value("select LB from book_novel where NovelID='000002'").toString(), "02");
    EXPECT_EQ(column("select LB from pri_mynovel order by MC"), QStringList({"03", "02"}));
}

TEST_F(CategoryMoveTest, MoveForwardLeavesAGapAndRootMeansFirst)
{
    CategoryStore store(*ctx);
    ASSERT_TRUE(store.moveBefore("02", "04"));
    // B takes 04 and pushes D to 05; its old code 02 is left empty.
    EXPECT_EQ(codes(), QStringList({"01A", "03C", "04B", "05D"}));
    ASSERT_TRUE(store.moveBefore("05", ""));
    // D takes 01 and the others go up by one, so the gap moves from 02 to 03.
    EXPECT_EQ(codes(), QStringList({"01D", "02A", "04C", "05B"}));
}

TEST_F(CategoryMoveTest, MoveThatWouldWrapOrHitTheParkingCodeIsRefused)
{
    CategoryStore store(*ctx);
    category("99", "Z");
    // Making room at 03 would push 99 past the end, so the whole move is refused and no code
    // changes.
    EXPECT_FALSE(store.moveBefore("01", "03"));
    EXPECT_EQ(sink.messages.value(0), CategoryStore::moveRefusedMessage());
    EXPECT_EQ(codes(), QStringList({"01A", "02B", "03C", "04D", "99Z"}));
    // Below the 99 nothing wraps: allowed.
    EXPECT_TRUE(store.moveBefore("99", "03"));
    EXPECT_EQ(codes(), QStringList({"01A", "02B", "03Z", "04C", "05D"}));
    category("00", "zero");
    // With a category on code 00, even a move that would not wrap is refused.
    EXPECT_FALSE(store.moveBefore("05", "02"));
}

TEST_F(CategoryMoveTest, SwapExchangesCodesInAllThreeTables)
{
    CategoryStore store(*ctx);
    ASSERT_TRUE(store.swapCodes("02", "04"));
    EXPECT_EQ(codes(), QStringList({"01A", "02D", "03C", "04B"}));
    EXPECT_EQ(value("select LB from book_novel where NovelID='000001'").toString(), "04");
    EXPECT_EQ(column("select LB from pri_mynovel order by MC"), QStringList({"04", "02"}));
    // No row may be left under the code ZZ once the swap is done.
    EXPECT_EQ(value("select count(*) from dic_noveltype where DM='ZZ'").toInt(), 0);
}
