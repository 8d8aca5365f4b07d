/*
 * Checks how the chapters of a novel are sorted, moved by hand, selected, and moved or copied to
 * another novel. The fixture fills novel 000123 with five chapters, opens the window and only then
 * builds the commands on it. Tests act through those commands or directly on ChapterMover, then
 * compare the results where they must agree: the order in the database, the rows of the list and
 * the files on disk. Changes made directly in the database or through ChapterMover reach the
 * window by a separate step, such as chaptersMoved or a new openWindow.
 */
#include "chapters/chaptercommands.h"
#include "chapters/chaptermover.h"
#include "chapters/chapterordering.h"
#include "chapters/chaptersdb.h"

using chapters::ChapterCommands;
using chapters::ChapterMover;
using chapters::ChapterOrdering;

TEST(ChapterOrderingTest, AddressKeysZeroFillShortNumbers)
{
    // Each call of addressSortKeys sets this anew, so a true left by one call does not survive
    // into the next: it is true after the first sort and false after the third.
    bool filled = false;
    auto sorted = [&](const QStringList& addresses) {
        const QStringList keys = ChapterOrdering::addressSortKeys(addresses, filled);
        QStringList out;
        for (int i : ChapterOrdering::sortedPositions(keys))
            out << addresses[i];
        return out;
    };
    EXPECT_EQ(sorted({"http://h/1.html", "http://h/10.html", "http://h/2.html"}),
              QStringList({"http://h/1.html", "http://h/2.html", "http://h/10.html"}));
    EXPECT_TRUE(filled);
    // As plain text 10000 would come first, because "1" sorts before "9". Filled to five digits,
    // 09999 stands before 10000.
    EXPECT_EQ(sorted({"http://h/10000.html", "http://h/9999.html"}),
              QStringList({"http://h/9999.html", "http://h/10000.html"}));
    // Filling does not go as far as six digits. 99999 stays as it is, so the texts are compared
    // character by character and 100000 comes first.
    EXPECT_EQ(sorted({"http://h/99999.html", "http://h/100000.html"}),
              QStringList({"http://h/100000.html", "http://h/99999.html"}));
    EXPECT_FALSE(filled);
    // Numbers of equal length need no zeros, so the flag stays false.
    sorted({"http://h/001.html", "http://h/002.html"});
    EXPECT_FALSE(filled);
    EXPECT_EQ(sorted({"http://h/read.php?id=12", "http://h/read.php?id=3"}),
              QStringList({"http://h/read.php?id=3", "http://h/read.php?id=12"}));
    EXPECT_TRUE(filled);
}

// Gives each test five chapters whose place, title order and address order all differ, so that a
// sort by the wrong field shows. Chapters 1 and 3 are read, the others unread.
class OrderMoveTest : public ChaptersDb
{
protected:
    void SetUp() override
    {
        // The base sets up the context and the novel the chapters go to, so it has to run before
        // anything is added.
        ChaptersDb::SetUp();
        novel("000200", "空");
        ids << chapter("丙", 1, "b1", "http://h/10.html", "1");
        ids << chapter("甲", 2, "b2", "http://h/2.html");
        ids << chapter("乙", 3, "b3", "http://h/1.html", "1");
        ids << chapter("丁", 4, "b4", "http://h/3.html");
        ids << chapter("戊", 5, "b5", "http://h/4.html");
        // The chapters are added first so that the window loads them; the commands then take a
        // reference to the open book and must be built again whenever the window is reopened.
        openWindow();
        commands = std::make_unique<ChapterCommands>(*ctx, *book);
    }
    // In order of creation: ids[n] starts at display order n + 1, which is also its row in the
    // list, as rows count from 1.
    QList<qint64> ids;
    std::unique_ptr<ChapterCommands> commands;
};

TEST_F(OrderMoveTest, OrderingsRenumberOneToN)
{
    commands->mnuOrderByUrl_Click();
    // By number in the address: 1, 2, 3, 4, 10. Without zero filling, 10.html would come second
    // instead of last.
    const QList<qint64> byUrl{ids[2], ids[1], ids[3], ids[4], ids[0]};
    EXPECT_EQ(order(), byUrl);
    EXPECT_EQ(displayOrders(byUrl), QList<qint64>({1, 2, 3, 4, 5}));
    EXPECT_EQ(listIds(), byUrl);
    EXPECT_EQ(book->list().row(1).cells[2], "http://h/1.html"); // the real address again
    // The sort also rewrites the list page of the novel, so the link to the first chapter by
    // address now stands ahead of the link to the last one.
    const QString list = core::ReadTextFile(home.file("chm/000123/List.htm"));
    EXPECT_LT(list.indexOf("href=\"" + QString::number(ids[2]) + ".htm"),
              list.indexOf("href=\"" + QString::number(ids[0]) + ".htm"));

    // Going by time brings back the order of creation, although the display orders were
    // overwritten by the sort before it.
    commands->mnuOrderByTime_Click();
    EXPECT_EQ(order(), ids);
    EXPECT_EQ(listIds(), ids);
    commands->mnuOrderByTitle_Click();
    EXPECT_EQ(listIds(), QList<qint64>({ids[0], ids[3], ids[1], ids[4], ids[2]})); // bing ding jia wu yi
    EXPECT_EQ(order(), listIds());
}

TEST_F(OrderMoveTest, MoveUpAndDownCarryRowsWithTheirMarks)
{
    select({3});
    commands->mnuUp_Click(); // the read chapter past the unread one
    EXPECT_EQ(listIds(), QList<qint64>({ids[0], ids[2], ids[1], ids[3], ids[4]}));
    EXPECT_EQ(book->list().row(2).picture, "Read");
    EXPECT_FALSE(book->list().row(2).bold);
    EXPECT_EQ(book->list().row(3).picture, "NotRead");
    EXPECT_TRUE(book->list().row(3).bold);
    // The selection goes with the moved chapter from row 3 to row 2, so the next mnuUp_Click moves
    // the same chapter again without a new select.
    EXPECT_TRUE(book->isRowSelected(2));
    EXPECT_FALSE(book->isRowSelected(3));
    EXPECT_EQ(order(), listIds());

    // This one takes the chapter from row 2 to row 1.
    commands->mnuUp_Click();
    commands->mnuUp_Click(); // at the top: nothing
    EXPECT_EQ(listIds().first(), ids[2]);
    EXPECT_EQ(order(), listIds());
    // The last row cannot go further down; the order stays and no message is shown.
    select({5});
    commands->mnuDown_Click();
    EXPECT_EQ(listIds().last(), ids[4]);
    EXPECT_TRUE(sink.messages.isEmpty());
}

TEST_F(OrderMoveTest, EqualPlacesAreRenumberedBeforeTheExchange)
{
    // Both chapters now hold 5 and 4 is free. Exchanging two equal numbers would change nothing,
    // so the places have to be made distinct before the move can have an effect. The open list
    // still shows the order it was loaded with.
    ctx->DBConnection.exec("update book_novelcontent set displayorder=5 where id in (?,?)", {ids[3], ids[4]});
    select({5});
    commands->mnuUp_Click();
    const QList<qint64> shown = listIds();
    EXPECT_EQ(shown, QList<qint64>({ids[0], ids[1], ids[2], ids[4], ids[3]}));
    EXPECT_EQ(order(), shown);
}

TEST_F(OrderMoveTest, SelectionCommands)
{
    commands->mnuSelSingleLine_Click();
    EXPECT_EQ(commands->selectedPositions(), QList<int>({1, 3, 5}));
    // Inverting twice must give back the selection it started from, here rows 1, 3 and 5.
    commands->mnuSelectOther_Click();
    commands->mnuSelectOther_Click();
    EXPECT_EQ(commands->selectedPositions(), QList<int>({1, 3, 5}));
    commands->mnuSelectNotReaded_Click();
    EXPECT_EQ(commands->selectedPositions(), QList<int>({2, 4, 5}));
    commands->mnuSelectReaded_Click();
    EXPECT_EQ(commands->selectedPositions(), QList<int>({1, 3}));
    commands->mnuSelectAll_Click();
    EXPECT_EQ(commands->selectedPositions().size(), 5);
    int shown = 0;
    // Reads the selection at the moment the chapter is displayed, which proves that the row is
    // selected before the view is called.
    book->viewNovelContent = [&](int, const QString&) { shown = book->FirstSelectedIndex(); };
    commands->mnuSelectFirst_Click();
    EXPECT_EQ(commands->selectedPositions(), QList<int>({1}));
    EXPECT_EQ(shown, 1);
    commands->mnuSelectLast_Click();
    EXPECT_EQ(shown, 5);
    // Row 1 is read, so the first unread chapter is row 2.
    commands->mnuSelectNotRead_Click();
    EXPECT_EQ(shown, 2);
    // The read marks are changed in the database only, so the window has to be opened again to
    // load them, and the commands rebuilt on it.
    ctx->DBConnection.exec("update book_novelcontent set bIsRead='1'");
    openWindow();
    commands = std::make_unique<ChapterCommands>(*ctx, *book);
    commands->mnuSelectNotRead_Click();
    EXPECT_EQ(sink.messages.value(0), "没有未读章节");
    EXPECT_TRUE(commands->selectedPositions().isEmpty());
}

TEST_F(OrderMoveTest, TitleWidthsAreSaved)
{
    book->list().setColumnWidth(2, 3456);
    commands->mnuTitleWidth_Click();
    // The width goes both to the settings in memory and to the ini file.
    EXPECT_EQ(sink.messages.value(0), "保存完成");
    EXPECT_EQ(ctx->settings.TitleWidth2, "3456");
    EXPECT_TRUE(core::ReadTextFile(ctx->IniFilePath).contains("TitleWidth2=3456"));
}

TEST_F(OrderMoveTest, MoveWithinPutsChaptersBeforeThePlace)
{
    // Chapters 4 and 5 before chapter 2.
    ASSERT_TRUE(ChapterMover(*ctx).moveWithin("000123", ids[1], {ids[3], ids[4]}));
    EXPECT_EQ(order(), QList<qint64>({ids[0], ids[3], ids[4], ids[1], ids[2]}));
    // The place is itself among the moved chapters.
    ASSERT_TRUE(ChapterMover(*ctx).moveWithin("000123", ids[3], {ids[3], ids[0]}));
    // Before this move ids[0] stood ahead of ids[3]. The order of the given list decides, so
    // ids[0] now follows directly after ids[3].
    const QList<qint64> now = order();
    EXPECT_EQ(now.indexOf(ids[0]), now.indexOf(ids[3]) + 1);
}

TEST_F(OrderMoveTest, MoveToAnotherNovelTakesPagesAndPictures)
{
    // The picture carries the novel and the chapter id in its name. It moves to the other folder
    // but keeps that name, old novel number included.
    home.write("chm/000123/000123_" + QString::number(ids[1]) + "_1.jpg", "pic");
    ASSERT_TRUE(ChapterMover(*ctx).moveToNovel("000123", "000200", {ids[3], ids[1]}).ok);
    // The new novel takes the chapters in the order given, not in their old order, and numbers
    // them from 1.
    EXPECT_EQ(order("000200"), QList<qint64>({ids[3], ids[1]}));
    EXPECT_EQ(displayOrders({ids[3], ids[1]}), QList<qint64>({1, 2}));
    EXPECT_TRUE(QFile::exists(pagePath("000200", ids[1])));
    EXPECT_FALSE(QFile::exists(pagePath("000123", ids[1])));
    EXPECT_EQ(home.read("chm/000200/000123_" + QString::number(ids[1]) + "_1.jpg"), "pic");

    // ChapterMover changes the database and the files; this call brings the tree and the list of
    // the open window up to date.
    commands->chaptersMoved("000200", false);
    EXPECT_EQ(book->tree().node(book->tree().indexOfKey("栏目000200")).text, "空(2)");
    EXPECT_EQ(book->list().count(), 3);
}

TEST_F(OrderMoveTest, MoveEndsAtAChapterWhoseFilesCannotGoWithEveryChapterWhole)
{
    // The target already holds a file of that name: nothing may be overwritten.
    home.write("chm/000200/" + QString::number(ids[2]) + ".htm", "other");
    // Chapters go one at a time: ids[1] moves completely, ids[2] meets the existing file and stays
    // whole in its old novel, and ids[3] is no longer tried. That gives moved == 1.
    const ChapterMover::MoveResult r = ChapterMover(*ctx).moveToNovel("000123", "000200", {ids[1], ids[2], ids[3]});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.moved, 1);
    EXPECT_EQ(sink.messages.value(0), "无法移动章节文件：" + home.file("chm/000200/" + QString::number(ids[2]) + ".htm"));
    EXPECT_EQ(order("000200"), QList<qint64>{ids[1]});
    EXPECT_EQ(order(), QList<qint64>({ids[0], ids[2], ids[3], ids[4]}));
    EXPECT_TRUE(QFile::exists(pagePath("000200", ids[1])));
    EXPECT_FALSE(QFile::exists(pagePath("000123", ids[1])));
    EXPECT_TRUE(QFile::exists(pagePath("000123", ids[2])));
    EXPECT_TRUE(QFile::exists(pagePath("000123", ids[3])));
    EXPECT_EQ(home.read("chm/000200/" + QString::number(ids[2]) + ".htm"), "other");
    // No journal is left for the next start to act on.
    EXPECT_TRUE(QDir(home.file("jobs")).entryList(QDir::Files).isEmpty());
}

TEST_F(OrderMoveTest, CopyMakesNewUnreadRowsWithCopiesOfThePages)
{
    // Sets a volume and clears the word count on a chapter that is read, so that the checks below
    // can tell what a copy takes over and what it starts afresh.
    ctx->DBConnection.exec("update book_novelcontent set Volume='卷一', WordNums=null where id=?", {ids[0]});
    QFile::remove(pagePath("000123", ids[1]));
    home.write("chm/000123/000123_" + QString::number(ids[0]) + "_2.png", "png");
    QList<qint64> copies;
    ASSERT_TRUE(ChapterMover(*ctx).copyToNovel("000123", "000200", {ids[0], ids[1]}, &copies));
    ASSERT_EQ(copies.size(), 2);
    // Copies are new rows with ids above the existing ones, returned in the order of the given
    // chapters.
    EXPECT_GT(copies[0], ids.last());
    EXPECT_EQ(QFile(pagePath("000200", copies[0])).size(), QFile(pagePath("000123", ids[0])).size());
    EXPECT_EQ(home.read("chm/000200/" + QString::number(copies[0]) + ".htm"),
              home.read("chm/000123/" + QString::number(ids[0]) + ".htm"));
    // The picture keeps the id of the source chapter in its name, although the copied chapter has
    // an id of its own.
    EXPECT_EQ(home.read("chm/000200/000123_" + QString::number(ids[0]) + "_2.png"), "png");
    EXPECT_TRUE(value("select Volume from book_novelcontent where id=?", {copies[0]}).isNull());
    EXPECT_EQ(value("select bIsRead from book_novelcontent where id=?", {copies[0]}).toString(), "0");
    EXPECT_EQ(value("select WordNums from book_novelcontent where id=?", {copies[0]}).toInt(), 0);
    // A missing page becomes an empty page in both novels.
    EXPECT_TRUE(QFile::exists(pagePath("000123", ids[1])));
    EXPECT_TRUE(QFile::exists(pagePath("000200", copies[1])));
    EXPECT_EQ(order(), ids);
}
