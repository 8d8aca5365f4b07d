// The rows of new chapters before the parallel queue, the re-queueing of chapters still without text, and the
// one-by-one download's pause and first style sheet.
#include "runsfixture.h"

#include "core/library/novelqueries.h"

using namespace runstest;

namespace {

// Checks the new-chapter phase against a local fixture site by comparing rows, display orders,
// queue cells, status texts and stored files with what the site served. One group of tests fills
// the parallel lists LinkUrls, LinkTitles and LinkVolumes by hand and calls ProcessListPage
// directly on novel 000100; an empty entry in LinkUrls stands for a link that is already stored.
// The other group adds a novel of its own and runs a whole update(), which reads the served
// contents page. Both groups need SetUp to have built the context and the phase first.
class NewRowsTest : public RunsTest
{
protected:
    void SetUp() override
    {
        // The base SetUp creates ctx, the database and phase, so it has to run before the
        // settings, the novel row and the state are touched.
        RunsTest::SetUp();
        // A number above 1 leads to the queue that fills state.ContentQueue; tests of the
        // one-by-one path set "1" instead.
        ctx->settings.MultGetNums = "5";
        addNovel("000100", url("/nr/list.htm"));
        // ProcessListPage is called without a run before it, so the current novel is filled in by
        // hand. The two content markers match the div that chapterPage() writes around the text.
        state.CurNovel.NovelID = "000100";
        state.CurNovel.NovelName = "书";
        state.CurNovel.ContentStart = "<div id=content>";
        state.CurNovel.ContentEnd = "</div>";
        state.DownListModel = update::ProgressPage::loadModel();
        selectNovel("000100");
    }
    // 40 stored chapters at list positions 0..39 (orders 1..40) and three new links at 40, 41, 42.
    void fortyPlusThree()
    {
        for (int i = 0; i < 43; ++i) {
            const QString path = "/nr/" + QString::number(i) + ".htm";
            server.addBytes(path, chapterPage("章" + QString::number(i)), "text/html; charset=utf-8");
            // AllLinkUrls holds the address of stored chapters too, where LinkUrls has only an
            // empty string.
            state.AllLinkUrls << url(path);
            // The stored chapters still take a slot in each link list, so that index and list
            // position stay equal. Position 39 is stored with order 40, the highest order before
            // the run.
            if (i < 40) {
                exec("insert into book_novelcontent(NovelID,Title,ComeFrom,displayorder,WordNums) values(?,?,?,?,5)",
                     {"000100", "章" + QString::number(i), url(path), i + 1});
                state.LinkUrls << QString();
            } else {
                state.LinkUrls << url(path);
            }
            state.LinkTitles << "章" + QString::number(i);
            state.LinkVolumes << QString();
        }
    }
    // Looks the row up by title alone, without the novel, so titles must be unique within a test.
    // A title without a row yields 0.
    qint64 order(int i)
    {
        return value("select displayorder from book_novelcontent where Title=?", {"章" + QString::number(i)})
            .toLongLong();
    }
};

// The highest stored order is 40, so the links at positions 40, 41 and 42 get orders 41, 42 and
// 43, while their queue entries keep the zero-based positions as ViewIndex.
TEST_F(NewRowsTest, NewRowsFollowTheLastChapter)
{
    fortyPlusThree();
    bool autoOrder = false;
    phase->ProcessListPage(autoOrder);
    EXPECT_EQ(order(40), 41);
    EXPECT_EQ(order(41), 42);
    EXPECT_EQ(order(42), 43);
    ASSERT_EQ(state.ContentQueue.size(), 3);
    EXPECT_EQ(state.ContentQueue[0].ViewIndex, 40);
    EXPECT_EQ(state.ContentQueue[2].ViewIndex, 42);
    // 40 rows were inserted with WordNums 5 and three were downloaded, so the texts are already
    // stored when ProcessListPage returns.
    EXPECT_EQ(count("NovelID='000100' and WordNums>0"), 43);
    EXPECT_EQ(view.statuses.last(), "更新完成");
}

// List positions count from zero: the first chapter ends with order 0 and the newest with 42,
// unlike the numbering from 1 in the other tests here.
TEST_F(NewRowsTest, WithListOrderEveryChapterTakesItsListPosition)
{
    fortyPlusThree();
    // The stored orders become 1001 to 1040, so no expected value can be left over from the
    // insert.
    exec("update book_novelcontent set displayorder=displayorder+1000"); // stored in some other order
    bool autoOrder = true;
    phase->ProcessListPage(autoOrder);
    // Samples the first, a middle and the last stored chapter, then the first and the last new
    // one.
    for (int i : {0, 17, 39, 40, 42})
        EXPECT_EQ(order(i), i) << i;
}

// With no stored chapter to place the new ones against, list order is given up: ProcessListPage
// takes the flag by reference and sets it to false, and the orders run 1, 2, 3 instead of 0, 1, 2.
TEST_F(NewRowsTest, ANovelWithoutChaptersNumbersFromOne)
{
    for (int i = 0; i < 3; ++i) {
        const QString path = "/nr/" + QString::number(i) + ".htm";
        server.addBytes(path, chapterPage("章" + QString::number(i)), "text/html; charset=utf-8");
        state.LinkUrls << url(path);
        state.LinkTitles << "章" + QString::number(i);
        state.LinkVolumes << QString();
    }
    // The padded address is not one of those added to the server; only the order and the stored
    // address of this row are checked.
    state.LinkUrls[1] = url("/nr/1.htm") + QString(300, QLatin1Char('x')); // cut to 250 characters
    bool autoOrder = true;
    phase->ProcessListPage(autoOrder);
    EXPECT_FALSE(autoOrder);
    EXPECT_EQ(order(0), 1);
    EXPECT_EQ(order(1), 2);
    EXPECT_EQ(order(2), 3);
    EXPECT_EQ(value("select length(ComeFrom) from book_novelcontent where Title='章1'").toInt(), 250);
}

TEST_F(NewRowsTest, WithoutNewLinksTheIncompleteChaptersAreQueuedAlone)
{
    server.addBytes("/nr/a.htm", chapterPage("甲"), "text/html; charset=utf-8");
    server.addBytes("/nr/b.htm", chapterPage("乙"), "text/html; charset=utf-8");
    // Inserted before 甲 but with the higher order, so the queue must follow displayorder and not
    // the order of insertion. The two rows also cover both forms of a missing text, WordNums 0 and
    // null.
    exec("insert into book_novelcontent(NovelID,Title,ComeFrom,displayorder,WordNums) values('000100','乙',?,2,0)",
         {url("/nr/b.htm")});
    exec("insert into book_novelcontent(NovelID,Title,ComeFrom,displayorder,WordNums) values('000100','甲',?,1,null)",
         {url("/nr/a.htm")});
    // This row has 9 words and must stay out of the queue.
    exec("insert into book_novelcontent(NovelID,Title,ComeFrom,displayorder,WordNums) values('000100','丙','x',3,9)");
    state.LinkUrls = {QString()};
    state.LinkTitles = {"丙"};
    state.LinkVolumes = {QString()};
    bool autoOrder = false;
    phase->ProcessListPage(autoOrder);
    ASSERT_EQ(state.ContentQueue.size(), 2);
    EXPECT_EQ(state.ContentQueue[0].Title, "甲");
    // With no new link the cells count from 0, even though the link lists hold one stored entry.
    EXPECT_EQ(state.ContentQueue[0].ViewIndex, 0);
    EXPECT_EQ(state.ContentQueue[1].ViewIndex, 1);
    EXPECT_TRUE(state.DownListHtml.contains("downloadview1>下载成功"));
    EXPECT_EQ(count("NovelID='000100' and WordNums>0"), 3);

    // In the second pass every row has text, so nothing is queued. The list file is deleted first
    // to show that it is written again even then.
    view.statuses.clear();
    QFile::remove(data.file("chm/000100/List.htm"));
    phase->ProcessListPage(autoOrder);
    EXPECT_TRUE(view.statuses.contains("没有新增项"));
    EXPECT_TRUE(QFile::exists(data.file("chm/000100/List.htm")));
}

TEST_F(NewRowsTest, RequeuedCellsFollowTheLinkCells)
{
    exec("insert into book_novelcontent(NovelID,Title,ComeFrom,displayorder,WordNums) values('000100','旧',?,1,null)",
         {url("/nr/old.htm")});
    server.addBytes("/nr/old.htm", chapterPage("旧"), "text/html; charset=utf-8");
    server.addBytes("/nr/new.htm", chapterPage("新"), "text/html; charset=utf-8");
    state.LinkUrls = {QString(), url("/nr/new.htm")};
    state.LinkTitles = {"x", "新"};
    state.LinkVolumes = {QString(), QString()};
    // The page is built with the links' cells before the re-queued chapter gets its own, so each
    // id must occur exactly once afterwards.
    phase->BuildProgressPage();
    bool autoOrder = false;
    phase->ProcessListPage(autoOrder);
    ASSERT_EQ(state.ContentQueue.size(), 2);
    EXPECT_EQ(state.ContentQueue[0].ViewIndex, 1); // the link's own cell
    EXPECT_EQ(state.ContentQueue[1].ViewIndex, 2); // after the highest link index
    EXPECT_EQ(state.DownListHtml.count("id=downloadview1>"), 1);
    EXPECT_EQ(state.DownListHtml.count("id=downloadview2>"), 1);
}

TEST_F(NewRowsTest, StopDuringThePauseEndsTheRunAtOnce)
{
    ctx->settings.MultGetNums = "1";
    ctx->settings.DelayTime = "30";
    serve("/pz", chaptersOf("/pz", 1, 3));
    addNovel("000101", url("/pz/list.htm"));
    // The hook runs whenever the program yields. It presses Stop once the first chapter's row
    // exists, so the other two chapters must never get one.
    onYield = [this] {
        if (count("NovelID='000101'") == 1)
            runner->mnuStop_Click();
    };
    update("000101");
    EXPECT_EQ(count("NovelID='000101'"), 1);
    EXPECT_TRUE(view.statuses.contains("停止更新"));
}

TEST_F(NewRowsTest, FirstDownloadOfANovelWithItsOwnStyleFetchesTheStyleSheetOnce)
{
    ctx->settings.MultGetNums = "1";
    // The fixture's default is "1"; "0" makes the run use the site's own style sheet.
    ctx->settings.bIsNovelSetGood = "0";
    // The same sheet is linked twice, in the head and between the list markers. The hit count of 1
    // therefore covers both links as well as both updates.
    QString page =
        "<html><head><link rel=stylesheet href=\"/css/site.css\"></head><body><!--LIST START-->"
        "<link href=\"/css/site.css\" rel=stylesheet><a href=\"/cs/1.htm\">一</a><!--LIST END--></body></html>";
    server.addBytes("/cs/list.htm", page.toUtf8(), "text/html; charset=utf-8");
    server.addBytes("/cs/1.htm", chapterPage("一"), "text/html; charset=utf-8");
    // The site's sheet is stored decoded, and declared as it is written (its own declaration goes).
    server.addBytes("/css/site.css", "@charset \"gbk\";\nbody{color:red}", "text/css");
    addNovel("000102", url("/cs/list.htm"));
    update("000102");
    EXPECT_EQ(data.read("chm/000102/css.css"), "@charset \"UTF-8\";\nbody{color:red}");
    update("000102");
    EXPECT_EQ(server.hits("/css/site.css"), 1);
}

// Chapters 1 and 3 are stored with orders 1 and 2. The missing chapter 2 takes order 2 and pushes
// chapter 3 to 3, and the visible list gets the row at index 1 instead of at its end.
TEST_F(NewRowsTest, InListOrderANewChapterRowGoesRightBelowItsPredecessor)
{
    ctx->settings.MultGetNums = "1";
    ctx->settings.bIsAutoDisplayorder = "1";
    const QList<SiteChapter> site = chaptersOf("/ao", 1, 3);
    serve("/ao", site);
    addNovel("000103", url("/ao/list.htm"));
    exec("insert into book_novelcontent(NovelID,Title,ComeFrom,displayorder,WordNums) values('000103','第1章',?,1,5)",
         {url("/ao/c1.htm")});
    exec("insert into book_novelcontent(NovelID,Title,ComeFrom,displayorder,WordNums) values('000103','第3章',?,2,5)",
         {url("/ao/c3.htm")});
    update("000103");
    ASSERT_EQ(list.rowCount(), 3);
    EXPECT_EQ(list.rowTitle(1), "第2章");
    EXPECT_EQ(value("select displayorder from book_novelcontent where Title='第2章' and NovelID='000103'").toInt(), 2);
    EXPECT_EQ(value("select displayorder from book_novelcontent where Title='第3章' and NovelID='000103'").toInt(), 3);
}

TEST_F(NewRowsTest, FurtherPagesOfAChapterFollowItOnBothPaths)
{
    ctx->settings.LinkDepth = "2";
    // Each pass uses its own folder and novel, /sp4 with 000114 and /sp1 with 000111, so the
    // second finds no rows or pages of the first.
    for (const char* multi : {"4", "1"}) {
        SCOPED_TRACE(multi);
        ctx->settings.MultGetNums = multi;
        const QString folder = "/sp" + QString::fromLatin1(multi);
        const QString id = "00011" + QString::fromLatin1(multi);
        serve(folder, chaptersOf(folder, 1, 3));
        // Has to come after serve(), which adds a plain c2.htm without links to further pages.
        server.addBytes(folder + "/c2.htm",
                        QByteArray("<html><body><div id=content>第2章的正文</div><a href=\"c2_2.htm\">第2章（二）</a>"
                                   "<a href=\"c2_3.htm\">第2章（三）</a><a href=\"c2_4.htm\">第2章（四）</a>"
                                   "</body></html>"),
                        "text/html; charset=utf-8");
        server.addBytes(folder + "/c2_2.htm", chapterPage("第2章（二）"), "text/html; charset=utf-8");
        server.addBytes(folder + "/c2_3.htm", chapterPage("第2章（三）"), "text/html; charset=utf-8");
        server.addBytes(folder + "/c2_4.htm", garbledPage(), "text/html"); // garbled text is no page of it
        addNovel(id, url(folder + "/list.htm"));
        update(id);
        QStringList titles;
        core::Recordset rs;
        ASSERT_TRUE(rs.open(ctx->DBConnection,
                            "select Title from book_novelcontent where NovelID=? and WordNums>0 order by displayorder",
                            {id}));
        for (; !rs.atEnd(); rs.MoveNext())
            titles << rs.field(0).toString();
        EXPECT_EQ(titles, QStringList({"第1章", "第2章", "第2章（二）", "第2章（三）", "第3章"}));
        QStringList shown;
        for (const DbList::Row& r : list.rows)
            shown << r.data.title;
        // The visible rows are not filtered by WordNums, so a row left behind for the garbled page
        // would show up here although the query above skips it.
        EXPECT_EQ(shown, titles);
    }
}

} // namespace
