/*
 * Checks moving, ordering and deleting novels directly on the database and the data folder, with
 * no window. NovelMovesTest sets up five novels in two groups and a bookcase entry for each;
 * NovelDeleteTest adds a folder and a chapter for three of them. The tests call the mover, the
 * order or the deleter and then read the tables back through the small lookups of the fixture. The
 * expected places follow from the rows set up there, so a change to those rows changes the numbers
 * in the tests.
 */
#include "core/library/ownschema.h"
#include "library/noveldeleter.h"
#include "library/novelfolder.h"
#include "library/novelmover.h"
#include "library/novelorder.h"

#include "librarydb.h"

#include <QFile>

using namespace library;

// Group 01 holds places 1 and 2, and the group without a category holds 5, 6 and 7. That group
// mixes null and empty LB, so a query that tests for only one of them gives wrong places.
class NovelMovesTest : public LibraryDb
{
protected:
    void SetUp() override
    {
        LibraryDb::SetUp();
        category("01", "玄幻");
        category("02", "武侠");
        novel("000001", "甲", "01", 1);
        novel("000002", "乙", "01", 2);
        novel("000003", "丙", QVariant(), 5);
        novel("000004", "丁", "", 6);
        novel("000005", "戊", QVariant(), 7);
        // The bookcase entry takes LB just as stored, null or empty, so that a later change to it
        // can be seen.
        for (const char* id : {"000001", "000002", "000003", "000004", "000005"})
            bookcase(id, value("select LB from book_novel where NovelID=?", {id}));
    }
    // Gives <null> for a null LB, but an empty string both for an empty LB and for a novel that is
    // not there.
    QString lb(const QString& id) { return column("select LB from book_novel where NovelID=?", {id}).value(0); }
    int place(const QString& id) { return value("select Displayorder from book_novel where NovelID=?", {id}).toInt(); }
    QString shelf(const QString& id)
    {
        return column("select LB from pri_mynovel where WJLJ=?", {NovelFolder::bookcasePath(*ctx, id)}).value(0);
    }
};

TEST_F(NovelMovesTest, MoveToRootClearsTheCategoryAndGoesLastOfAll)
{
    NovelMover mover(*ctx);
    // The highest place in the table is 7, held by 000005, so the moved novel gets 8. The empty
    // code passed in is stored as null in both tables.
    ASSERT_TRUE(mover.moveToCategory("000001", ""));
    EXPECT_EQ(lb("000001"), "<null>");
    EXPECT_EQ(shelf("000001"), "<null>");
    EXPECT_EQ(place("000001"), 8);
}

TEST_F(NovelMovesTest, DroppedNovelsFollowTheCategorysNovelsInListOrder)
{
    NovelMover mover(*ctx);
    // Group 01 ends at place 2, so the two get 3 and 4 in the order passed in. 000005 comes first
    // although its old place 7 was behind the 5 of 000003.
    EXPECT_EQ(mover.moveNovelsToCategory({"000005", "000003"}, "01"), QStringList({"000005", "000003"}));
    EXPECT_EQ(place("000005"), 3);
    EXPECT_EQ(place("000003"), 4);
    EXPECT_EQ(shelf("000003"), "01");
}

TEST_F(NovelMovesTest, MoveBeforeInTheUncategorisedGroupShiftsEmptyAndNullAlike)
{
    NovelMover mover(*ctx);
    // 000005 takes place 6 from its target, and 000004 moves from 6 to 7. The moved novel has a
    // null LB and the target an empty one, so the shift must cover both.
    ASSERT_TRUE(mover.moveBefore("000005", "000004", ""));
    EXPECT_EQ(place("000003"), 5); // before the target: untouched
    EXPECT_EQ(place("000005"), 6);
    EXPECT_EQ(place("000004"), 7);
    EXPECT_EQ(place("000001"), 1); // another category: untouched
}

TEST_F(NovelMovesTest, OtherNovelsListsTheGroupNarrowedByName)
{
    NovelMover mover(*ctx);
    auto names = [](const QList<NovelItem>& l) {
        QStringList n;
        for (const auto& i : l)
            n << i.name;
        return n;
    };
    // 丙 is the novel asked about and is left out; 丁 has an empty LB and 戊 a null one, and both are
    // listed.
    EXPECT_EQ(names(mover.otherNovels("000003", "")), QStringList({"丁", "戊"}));
    EXPECT_EQ(names(mover.otherNovels("000003", "", "戊")), QStringList({"戊"}));
    // A single quote is taken as text to look for. It matches no name and gives an empty list.
    EXPECT_EQ(names(mover.otherNovels("000001", "01", "'")), QStringList());
}

TEST_F(NovelMovesTest, NeighbourAndSwapOfPlaces)
{
    // Siblings as the root holds them, categories first. A neighbour must be of the same kind, so
    // the first novel has none above it and the last category none below.
    const QStringList siblings{"组别01", "组别02", "栏目000003", "栏目000004"};
    EXPECT_EQ(NovelOrder::neighbourKey(siblings, "栏目000003", true), ""); // never past a category node
    EXPECT_EQ(NovelOrder::neighbourKey(siblings, "栏目000003", false), "栏目000004");
    EXPECT_EQ(NovelOrder::neighbourKey(siblings, "栏目000004", false), "");
    EXPECT_EQ(NovelOrder::neighbourKey(siblings, "组别02", true), "");
    EXPECT_EQ(NovelOrder::neighbourKey({"栏目"}, "栏目", true), "");

    NovelOrder order(*ctx);
    // The two trade places 5 and 6, although one has a null LB and the other an empty one.
    ASSERT_TRUE(order.swapOrders("000003", "000004"));
    EXPECT_EQ(place("000003"), 6);
    EXPECT_EQ(place("000004"), 5);
}

TEST_F(NovelMovesTest, RenumberByNameAndByIdNumbersEveryGroup)
{
    NovelOrder order(*ctx);
    ASSERT_TRUE(order.renumber(NovelOrder::By::Added));
    // Counting starts again at 1 in each group: 000001 and 000002 get 1 and 2, then 000003 to
    // 000005 get 1 to 3.
    EXPECT_EQ(column("select Displayorder from book_novel order by NovelID"), QStringList({"1", "2", "1", "2", "3"}));
    ASSERT_TRUE(order.renumber(NovelOrder::By::Name));
    // 丁 < 丙 < 戊 by code point; 乙 < 甲.
    EXPECT_EQ(column("select NovelName from book_novel where LB='' or LB is null order by Displayorder"),
              QStringList({"丁", "丙", "戊"}));
    EXPECT_EQ(column("select NovelName from book_novel where LB='01' order by Displayorder"),
              QStringList({"乙", "甲"}));
}

class NovelDeleteTest : public NovelMovesTest
{
protected:
    void SetUp() override
    {
        NovelMovesTest::SetUp();
        for (const char* id : {"000001", "000002", "000003"}) {
            home.write(QString("chm/%1/1.htm").arg(id), "text");
            chapter(id, "第一章");
        }
    }
    // QFile::exists is true for a folder as well as for a file.
    bool folderExists(const QString& id) { return QFile::exists(home.file("chm/" + id)); }
};

TEST_F(NovelDeleteTest, DeleteKeepsFilesAndBookcaseUnlessAsked)
{
    NovelDeleter deleter(*ctx);
    QStringList cleared;
    // Each call appends its ids, so cleared shows at the end which novels were reported and in
    // what order.
    deleter.clearBookmarks = [&](const QStringList& ids) { cleared << ids; };
    ASSERT_TRUE(deleter.deleteNovel("000003", false));
    EXPECT_EQ(value("select count(*) from book_novel where NovelID='000003'").toInt(), 0);
    EXPECT_EQ(value("select count(*) from book_novelcontent where NovelID='000003'").toInt(), 0);
    EXPECT_TRUE(folderExists("000003"));
    // <null> proves that the row is still there, since shelf() gives an empty string when there is
    // none.
    EXPECT_EQ(shelf("000003"), "<null>"); // the entry stays (its category was none)
    EXPECT_EQ(value("select count(*) from pri_mynovel").toInt(), 5);

    ASSERT_TRUE(deleter.deleteNovel("000001", true));
    EXPECT_FALSE(folderExists("000001"));
    EXPECT_EQ(value("select count(*) from pri_mynovel").toInt(), 4);
    // Bookmarks are cleared for both novels, whether or not their files were deleted.
    EXPECT_EQ(cleared, QStringList({"000003", "000001"}));
}

TEST_F(NovelDeleteTest, DeletingACategoryTakesItsNovelsAndSparesChmForAnEmptyId)
{
    // With an empty id the novel's folder would be chm itself, and removing that would take the
    // folders of all novels. The folder of 000003 and keep.txt must therefore survive.
    novel("", "broken", "01", 9);
    home.write("chm/keep.txt", "other files");
    NovelDeleter deleter(*ctx);
    ASSERT_TRUE(deleter.deleteCategory("01", true));
    EXPECT_EQ(value("select count(*) from dic_noveltype where DM='01'").toInt(), 0);
    EXPECT_EQ(value("select count(*) from book_novel where LB='01'").toInt(), 0);
    EXPECT_EQ(value("select count(*) from book_novelcontent where NovelID in ('000001','000002')").toInt(), 0);
    EXPECT_FALSE(folderExists("000001"));
    EXPECT_TRUE(folderExists("000003"));
    EXPECT_TRUE(QFile::exists(home.file("chm/keep.txt")));
}

// What was kept of a novel's failed chapters goes with the novel, alone or with its category: the failure lists
// name no novel that is gone, and a later novel given its id inherits none of them.
TEST_F(NovelDeleteTest, TheFailedChaptersOfADeletedNovelGoWithIt)
{
    ASSERT_TRUE(core::ExecuteSQL(ctx->DBConnection, QString::fromLatin1(core::ownschema::kFailedChapterTable)));
    for (const char* id : {"000001", "000002", "000003"})
        ASSERT_TRUE(core::ExecuteSQL(ctx->DBConnection,
                                     "insert into book_failedchapter(NovelID,ComeFrom,Title,Reason,Fails) "
                                     "values(?,'http://a/c9.htm','第九章','HTTP 404',1)",
                                     {id}));
    // group_concat over no rows gives null, which toString() turns into an empty string; that is
    // what the last check compares with. The inner select fixes the order of the ids.
    const auto failed = [this] {
        return value("select group_concat(NovelID) from (select NovelID from book_failedchapter order by NovelID)")
            .toString();
    };
    NovelDeleter deleter(*ctx);
    // The failed chapters go even though the files are kept. 000003 is in no category, so the two
    // novels of 01 remain for the next step.
    ASSERT_TRUE(deleter.deleteNovel("000003", false));
    EXPECT_EQ(failed(), QStringLiteral("000001,000002"));
    ASSERT_TRUE(deleter.deleteCategory("01", false));
    EXPECT_EQ(failed(), QString());
}

TEST_F(NovelDeleteTest, DeletingACategoryWithoutFilesKeepsFoldersAndBookcase)
{
    NovelDeleter deleter(*ctx);
    ASSERT_TRUE(deleter.deleteCategory("01", false));
    EXPECT_TRUE(folderExists("000001"));
    // All five entries stay, those of the two deleted novels included.
    EXPECT_EQ(value("select count(*) from pri_mynovel").toInt(), 5);
}

TEST(NovelFolderTest, OnlyWellFormedIdsNameAFolder)
{
    testsupport::TempDataDir home;
    core::ProgramContext ctx(home.path());
    home.write("chm/000001/a.htm", "x");
    home.write("chm/x", "x");
    // An empty id or a path upwards would reach chm or its parent. 12345 is a digit short and
    // 00000a holds a letter; the last two contain a good id, so the whole text must match, not a
    // part of it.
    for (const char* bad : {"", "..", "../chm", "12345", "00000a", "000001/..", "/000001"})
        EXPECT_FALSE(NovelFolder::remove(ctx, QString::fromUtf8(bad))) << bad;
    EXPECT_TRUE(QFile::exists(home.file("chm/x")));
    EXPECT_TRUE(NovelFolder::remove(ctx, "000001"));
    EXPECT_FALSE(QFile::exists(home.file("chm/000001")));
    // A folder that does not exist counts as removed, so a novel that never had files can still be
    // deleted.
    EXPECT_TRUE(NovelFolder::remove(ctx, "000002")); // nothing to remove
}
