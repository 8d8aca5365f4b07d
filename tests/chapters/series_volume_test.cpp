/*
 * Checks the making of chapters and novels from a numbered address, the naming of volumes and the
 * choice of chapters to take from a list. A series is described by an Input, which check and
 * preview judge and addChapters or addNovels turn into rows; seriesAdded then shows new chapters
 * in the window. ContentSelection works on a list of records: fill makes the rows, the user's
 * choices are applied to them, and accept hands the checked ones back and can store the others in
 * the novel's skip list.
 */
#include "chapters/chaptercommands.h"
#include "chapters/chaptersdb.h"
#include "chapters/chapterseries.h"
#include "chapters/contentselection.h"

using chapters::ChapterCommands;
using chapters::ChapterSeries;
using chapters::ContentSelection;

class SeriesTest : public ChaptersDb
{
};

TEST_F(SeriesTest, PreviewAndChecks)
{
    ChapterSeries::Input in{"http://h/b/(*).htm", "5", "3", 2, false};
    QString message;
    ChapterSeries::Field field;
    // The preview keeps the direction as typed, from 5 down to 3, and fills each number to the
    // wildcard length of 2.
    EXPECT_EQ(ChapterSeries::preview(in, message, field), "http://h/b/05.htm\r\n...\r\nhttp://h/b/03.htm");
    in.first = "";
    EXPECT_EQ(ChapterSeries::preview(in, message, field), "");
    EXPECT_EQ(message, "起始值需要为数字值");
    // Besides the message, the field at fault is handed back.
    EXPECT_EQ(field, ChapterSeries::Field::First);

    // The limit applies to the difference between the two numbers: 1 to 1001 differs by 1000 and
    // passes although it makes 1001 chapters, 1 to 1002 does not. With the last value of Input
    // true the limit is 100, so 101 passes and 102 fails.
    const struct
    {
        ChapterSeries::Input in;
        const char* message;
    } cases[] = {
        {{"u(*)", "1", "1001", 1, false}, ""},
        {{"u(*)", "1", "1002", 1, false}, "成批下载数应在1000之内"},
        {{"u(*)", "1", "101", 1, true}, ""},
        {{"u(*)", "1", "102", 1, true}, "成批下载数应在100之内"},
        {{"u(*)", "1", "2", 0, false}, "通配符长度应该在1与20之间"},
        {{"u", "1", "2", 1, false}, "网址处必须包含(*)"},
        {{"u(*)", "1", "x", 1, false}, "结束值需要为数字值"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChapterSeries::check(c.in, field), QString::fromUtf8(c.message)) << c.message;
    // Every (*) in the address is replaced, not just the first.
    EXPECT_EQ(ChapterSeries::address("a(*)b(*)", 7, 3), "a007b007");
    // The length is a minimum: a number with more digits is kept whole.
    EXPECT_EQ(ChapterSeries::address("a(*)", 1234, 3), "a1234");
}

TEST_F(SeriesTest, ChaptersJoinTheEndAndAreTheOnlySelectedRows)
{
    // Two read chapters stand at places 1 and 2, so the series has to continue at 3.
    chapter("第一章", 1, "x", "", "1");
    chapter("第二章", 2, "y", "", "1");
    openWindow();
    ChapterCommands commands(*ctx, *book);
    // Unlike the preview, the chapters are made in rising order even when the series is typed from
    // 5 to 3: made[0] is number 3 and made[2] number 5.
    const QList<qint64> made = ChapterSeries(*ctx).addChapters("000123", {"http://h/b/(*).htm", "5", "3", 2, false});
    ASSERT_EQ(made.size(), 3);
    EXPECT_EQ(displayOrders(made), QList<qint64>({3, 4, 5}));
    EXPECT_EQ(value("select Title from book_novelcontent where id=?", {made[0]}).toString(), "章节3");
    EXPECT_EQ(value("select ComeFrom from book_novelcontent where id=?", {made[2]}).toString(), "http://h/b/05.htm");
    // The word count stays null for a chapter that has only an address so far.
    EXPECT_TRUE(value("select WordNums from book_novelcontent where id=?", {made[0]}).isNull());
    commands.seriesAdded(made);
    EXPECT_EQ(commands.selectedIds(), made);
    EXPECT_TRUE(book->list().row(3).bold);
    // The number in the tree counts unread chapters: five in all, two of them read, leaves 3.
    EXPECT_EQ(book->tree().node(book->tree().selected()).text, "天下(3)");
}

TEST_F(SeriesTest, ThousandAndOneChaptersInOneGo)
{
    // The largest series that check lets through.
    const QList<qint64> made = ChapterSeries(*ctx).addChapters("000123", {"u/(*)", "1", "1001", 1, false});
    EXPECT_EQ(made.size(), 1001);
}

TEST_F(SeriesTest, NovelsTakeTheMarkersOfTheirSiteOnly)
{
    home.write("sitesign.xml", "<?xml version=\"1.0\" encoding=\"gb2312\"?><MESSAGE>"
                               "<SiteSign><a>A</a><b>http://h/</b><c>LS</c><d>LE</d></SiteSign>"
                               "<SiteSign><a>E</a><b></b><c>XX</c><d>XX</d></SiteSign></MESSAGE>");
    // The address gets the filled number, 008 for 8, while the name takes the plain one, as in
    // 新小说7.
    const auto made = ChapterSeries(*ctx).addNovels({"http://h/book/(*)/", "7", "8", 3, true}, "");
    ASSERT_EQ(made.size(), 2);
    EXPECT_EQ(made[0].NovelName, "新小说7");
    EXPECT_EQ(value("select ListUrl from book_novel where NovelID=?", {made[1].NovelID}).toString(),
              "http://h/book/008/");
    // The marker comes from the site entry whose address the list address starts with.
    EXPECT_EQ(value("select ListStart from book_novel where NovelID=?", {made[0].NovelID}).toString(), "LS");
    // A new novel gets its folder and list page at once, without waiting for a first chapter.
    EXPECT_TRUE(QFile::exists(home.file("chm/" + made[0].NovelID + "/List.htm")));
    EXPECT_EQ(value("select count(*) from pri_mynovel").toInt(), 2);
    EXPECT_NE(made[0].NovelID, made[1].NovelID);

    const auto other = ChapterSeries(*ctx).addNovels({"http://z/(*)", "1", "1", 1, true}, "");
    ASSERT_EQ(other.size(), 1);
    // This address starts with that of no site, so no markers are taken over and the column stays
    // null.
    EXPECT_TRUE(value("select ListStart from book_novel where NovelID=?", {other[0].NovelID}).isNull());
}

class VolumeTest : public ChaptersDb
{
};

TEST_F(VolumeTest, NameGoesToTheSelectedChaptersTrimmed)
{
    QList<qint64> ids;
    for (int i = 1; i <= 5; ++i)
        ids << chapter(QString::number(i), i);
    ctx->DBConnection.exec("update book_novelcontent set Volume='旧' where id=?", {ids[1]});
    openWindow();
    ChapterCommands commands(*ctx, *book);
    EXPECT_EQ(commands.lastVolume("000123"), "旧");
    ctx->DBConnection.exec("update book_novelcontent set Volume='' where id=?", {ids[4]});
    EXPECT_EQ(commands.lastVolume("000123"), "旧"); // an empty name is no name
    select({1, 3, 4});
    // The blanks around the name are cut off, while the quotes inside it must reach the database
    // unchanged.
    ASSERT_TRUE(commands.setVolume("  卷'一'  "));
    // Rows 1, 3 and 4 are ids 0, 2 and 3. Row 2 was not selected and keeps its old volume.
    for (int i : {0, 2, 3})
        EXPECT_EQ(value("select Volume from book_novelcontent where id=?", {ids[i]}).toString(), "卷'一'");
    EXPECT_EQ(value("select Volume from book_novelcontent where id=?", {ids[1]}).toString(), "旧");
    EXPECT_EQ(book->list().row(3).cells[3], "卷'一'");
    EXPECT_EQ(commands.lastVolume("000200"), "");
}

TEST(ContentSelectionTest, RowsSortsAndHandBack)
{
    // The second record has no title, and fill makes no row for it.
    QVector<update::ContentSelRecord> records{{"t0", "u0", ""}, {"", "u1", ""}, {"t2", "u2", "v"}, {"二t3", "u3", ""}};
    ContentSelection sel(records);
    sel.fill();
    ASSERT_EQ(sel.rows().size(), 3);
    // The number is the place in the records, counted from 1, not the place among the rows: the
    // second row comes from the third record.
    EXPECT_EQ(sel.rows()[1].number, 3);
    sel.addRestored("r", "ur");
    // Numbering goes on after the four records, the skipped one included.
    EXPECT_EQ(sel.rows().last().number, 5);
    sel.sortBy(2); // ascending by title, in the Chinese collation (Han before Latin)
    EXPECT_EQ(sel.rows().first().title, "二t3");
    EXPECT_EQ(sel.rows().last().title, "t2");
    sel.sortBy(1); // flipped: descending page order, restored rows first
    EXPECT_EQ(sel.rows().first().title, "r");
    sel.sortBy(1);
    EXPECT_EQ(sel.rows().first().title, "t0");
    EXPECT_EQ(sel.rows().last().title, "r");

    // Positions refer to the current sorting: row 1 is now t2, which is left out, and row 0 is t0,
    // which gets the volume.
    sel.setChecked({1}, false);
    sel.setVolume({0}, "卷");
    QVector<update::ContentSelRecord> out = records;
    testsupport::TempDataDir home;
    core::ProgramContext ctx(home.path());
    // Without a database the skip list is not touched (autoSkip off).
    ASSERT_TRUE(sel.accept(ctx, "000123", false, out));
    EXPECT_EQ(out[0].Title, "t0");
    EXPECT_EQ(out[0].Volume, "卷");
    EXPECT_EQ(out[1].Title, "二t3");
    EXPECT_EQ(out[2].Title, "r");
    EXPECT_EQ(out[2].Url, "ur");
    // The accepted rows fill the list from the front in their sorted order. The list held four
    // records and three were accepted, so an empty address marks the end.
    EXPECT_TRUE(out[3].Url.isEmpty());

    sel.fill("二");
    ASSERT_EQ(sel.rows().size(), 1);
    // With nothing checked, accept returns false.
    sel.checkAll(false);
    EXPECT_FALSE(sel.accept(ctx, "000123", false, out));
}

class ContentSelectionDbTest : public ChaptersDb
{
};

TEST_F(ContentSelectionDbTest, UncheckedRowsJoinTheSkipList)
{
    QVector<update::ContentSelRecord> records{{"t0", "u0", ""}, {"t'1", "u1", ""}, {"t2", "u2", ""}};
    ContentSelection sel(records);
    sel.fill();
    sel.setChecked({1, 2}, false);
    QVector<update::ContentSelRecord> out = records;
    ASSERT_TRUE(sel.accept(*ctx, "000123", true, out));
    // Entries have the form address(title) and are joined by "||"; the quote in the title must
    // survive the update.
    EXPECT_EQ(value("select NeedDelUrl from book_novel where NovelID='000123'").toString(), "u1(t'1)||u2(t2)");
    sel.checkAll(false);
    EXPECT_FALSE(sel.accept(*ctx, "000123", true, out));
    // The skip list is extended even when accept returns false, and entries already in it are
    // added again: two from the first call and three from this one.
    EXPECT_EQ(value("select NeedDelUrl from book_novel where NovelID='000123'").toString(),
              "u1(t'1)||u2(t2)||u0(t0)||u1(t'1)||u2(t2)");
}
