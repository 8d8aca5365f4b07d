#include "libraryfixture.h"

#include "core/commands/runnames.h"
#include "core/storage/fileroutines.h"
#include "mainwindow/missingpage.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

namespace cmd = core::cmd;

using testsupport::LibraryFixture;

class NodeClick : public LibraryFixture
{
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        addCategory("01", "玄幻");
        addNovel("000001", "甲", "01", "0", 1, "作者甲", "https://fixture.example/1/");
        addNovel("000002", "乙", "01", "1", 2);
        read = addChapter("000001", "第一章", "1", 1234, "2024-05-01", "09:07:33", "第一卷");
        addChapter("000001", "第二章", "0");
        waiting = addChapter("000001", "第三章", QVariant(), QVariant());
        addChapter("000001", "第四章", QVariant(), 0);
        ASSERT_TRUE(window->FillNavTree());
    }
    qint64 read = 0, waiting = 0;
};

TEST_F(NodeClick, NovelFillsTheChapterListAndOpensItsContentsPage)
{
    dir.write("chm/000001/List.htm", "<html></html>");
    click("栏目000001");
    const auto& list = window->list();
    ASSERT_EQ(list.count(), 4);
    EXPECT_EQ(list.columns().at(1).caption, QStringLiteral("标题"));
    EXPECT_EQ(list.columns().at(1).width, 5000);
    EXPECT_EQ(list.row(1).key, QStringLiteral("章节") + QString::number(read));
    EXPECT_EQ(list.row(1).picture, QStringLiteral("Read"));
    EXPECT_FALSE(list.row(1).bold);
    EXPECT_EQ(cell(1, 2), QStringLiteral("第一章"));
    EXPECT_EQ(cell(1, 3), QStringLiteral("2024-05-01 09:07"));
    EXPECT_EQ(cell(1, 4), QStringLiteral("http://fixture.example/第一章"));
    EXPECT_EQ(cell(1, 5), QStringLiteral("第一卷"));
    EXPECT_EQ(cell(1, 6), QStringLiteral("1234"));
    EXPECT_EQ(list.row(2).picture, QStringLiteral("NotRead"));
    EXPECT_TRUE(list.row(2).bold);
    EXPECT_EQ(cell(3, 3), QStringLiteral(" ")); // still waiting for its text
    EXPECT_EQ(cell(3, 6), QString());
    EXPECT_EQ(cell(4, 6), QString()); // a failed download
    // Drawn as the counts below count them: no unread chapters.
    for (int p : {3, 4}) {
        EXPECT_EQ(list.row(p).picture, QStringLiteral("Wait")) << p;
        EXPECT_FALSE(list.row(p).bold) << p;
    }
    EXPECT_EQ(window->statusText(3), QStringLiteral("←前翻 →后翻"));
    // Rows still waiting for their text (no read mark) are not unread: the status bar counts as the tree does.
    EXPECT_EQ(window->statusText(4), QStringLiteral("4篇章节,1篇未读"));
    EXPECT_EQ(window->tree().node(node("栏目000001")).text, QStringLiteral("甲(1)"));
    EXPECT_EQ(navigations.last(), QUrl::fromLocalFile(dir.file("chm/000001/List.htm")));
    EXPECT_EQ(ctx->settings.LastNovelID, QStringLiteral("000001"));
    EXPECT_EQ(window->tree().node(node("栏目000001")).picture, QStringLiteral("BookOpen"));
}

// The contents page under the spellings the program writes is shown at once. Any other spelling is found beside
// the window (the folder of a long novel is never listed on a click): the pane says the page is missing, then shows
// it, unless the pane was sent elsewhere meanwhile; once found, that spelling is shown at once.
TEST_F(NodeClick, AContentsPageSpelledOtherwiseIsFoundBesideTheWindow)
{
    const QUrl missing = mainwindow::MissingPage::contentsAddress(dir.file("chm/000001/List.htm"));
    struct Case
    {
        const char* name; // nullptr: no contents page
        bool atOnce;
    };
    for (const Case& c : {Case{"List.htm", true}, Case{"list.htm", true}, Case{"LIST.HTM", true},
                          Case{"LiSt.HtM", false}, Case{nullptr, false}}) {
        SCOPED_TRACE(c.name ? c.name : "none");
        QDir(dir.file("chm/000001")).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dir.file("chm/000001")));
        const QString page = c.name ? dir.file(QStringLiteral("chm/000001/") + c.name) : QString();
        if (c.name)
            dir.write(QStringLiteral("chm/000001/") + c.name, "<html></html>");
        window->CurNodeIndex = -1;
        navigations.clear();
        click("栏目000001");
        ASSERT_EQ(navigations.size(), 1);
        if (c.atOnce) {
            EXPECT_EQ(navigations.last(), QUrl::fromLocalFile(page));
            continue;
        }
        EXPECT_EQ(navigations.last(), missing);
        if (!c.name) {
            QTest::qWait(200);
            EXPECT_EQ(navigations.size(), 1);
            continue;
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return navigations.size() == 2; }, 30000));
        EXPECT_EQ(navigations.last(), QUrl::fromLocalFile(page));
        EXPECT_EQ(window->contentsPageUrl("000001"), QUrl::fromLocalFile(page));
    }
    // A navigation after the click (the user opened a chapter) is not undone by the page found later.
    QDir(dir.file("chm/000002")).removeRecursively();
    dir.write("chm/000002/list.HTM", "<html></html>");
    click("栏目000002");
    navigations.clear();
    emit window->navigate(QUrl(QStringLiteral("about:blank")));
    QTest::qWait(300);
    EXPECT_EQ(navigations.size(), 1);
}

// A long novel's cells are read as rows are shown or asked for: every row is there, in display order, with its
// own cells, through the view's model as through the list's positions, and a cell set before its row was read stays.
TEST_F(NodeClick, LongNovelListsEveryRowWithItsOwnCells)
{
    constexpr int kChapters = 700; // more than one block of rows read together
    ctx->DBConnection.beginTransaction();
    QList<qint64> ids;
    for (int k = 1; k <= kChapters; ++k)
        ids << addChapter("000002", QStringLiteral("第%1章").arg(k), k % 3 ? "1" : "0", k, "2024-05-01", "09:07:33");
    // Display order reversed against the ids: rows follow the display order.
    for (int k = 0; k < kChapters; ++k)
        ctx->DBConnection.exec("update book_novelcontent set displayorder=? where id=?", {kChapters - k, ids[k]});
    ctx->DBConnection.commit();
    click("栏目000002");
    auto& list = window->list();
    ASSERT_EQ(list.count(), kChapters);
    EXPECT_EQ(list.rowCount(), kChapters);
    EXPECT_EQ(window->statusText(4), QStringLiteral("700篇章节,233篇未读"));
    list.setCell(650, 2, QStringLiteral("改过的标题"));
    for (int p = 1; p <= kChapters; ++p) {
        const int k = kChapters + 1 - p;
        ASSERT_EQ(list.row(p).key, QStringLiteral("章节") + QString::number(ids[k - 1])) << p;
        EXPECT_EQ(list.data(list.index(p - 1, 1)).toString(),
                  p == 650 ? QStringLiteral("改过的标题") : QStringLiteral("第%1章").arg(k));
        EXPECT_EQ(cell(p, 3), QStringLiteral("2024-05-01 09:07"));
        EXPECT_EQ(cell(p, 6), QString::number(k));
        EXPECT_EQ(list.row(p).bold, k % 3 == 0);
    }
}

// Selecting a long novel reads its counts only; the rows a view shows are read by position, and the rows keep the
// chapters they showed when the database changes meanwhile (a download storing a chapter ahead of them).
TEST_F(NodeClick, ALongNovelIsCountedAndItsRowsReadOnlyAsTheyAreShown)
{
    constexpr int kChapters = 2500;
    ctx->DBConnection.beginTransaction();
    QList<qint64> ids;
    for (int k = 1; k <= kChapters; ++k)
        ids << addChapter("000002", QStringLiteral("第%1章").arg(k), k % 3 ? "1" : "0", k);
    ctx->DBConnection.exec("update book_novelcontent set displayorder=WordNums where NovelID='000002'");
    ctx->DBConnection.commit();
    click("栏目000002");
    auto& list = window->list();
    ASSERT_EQ(list.rowCount(), kChapters);
    EXPECT_EQ(list.rowsRead(), 0);
    EXPECT_EQ(window->statusText(4), QStringLiteral("2500篇章节,833篇未读"));

    EXPECT_EQ(list.data(list.index(2399, 1)).toString(), QStringLiteral("第2400章"));
    EXPECT_TRUE(list.data(list.index(2399, 1), mainwindow::BookListModel::BoldRole).toBool());
    EXPECT_EQ(list.rowsRead(), mainwindow::BookListModel::kBlock);

    const qint64 stored = addChapter("000002", QStringLiteral("新章"), "0", 1);
    ctx->DBConnection.exec("update book_novelcontent set displayorder=0 where id=?", {stored});
    EXPECT_EQ(list.count(), kChapters);
    EXPECT_EQ(window->chapterIdAt(2400), ids[2399]);
    EXPECT_EQ(list.positionOfKey(QStringLiteral("章节") + QString::number(stored)), 0);
    EXPECT_EQ(cell(2401, 2), QStringLiteral("第2401章"));
    EXPECT_EQ(list.positionOfKey(QStringLiteral("章节") + QString::number(ids[1])), 2);

    // The whole novel marked read: rows read and rows still in the database alike.
    window->extLogAllRead_Click();
    EXPECT_EQ(list.row(2400).picture, QStringLiteral("Read"));
    EXPECT_FALSE(list.row(3).bold);
    EXPECT_EQ(window->statusText(4), QStringLiteral("2501篇章节,0篇未读")); // the database's counts
}

TEST_F(NodeClick, NovelWithoutChaptersCreatesItsFolder)
{
    click("栏目000002");
    EXPECT_EQ(window->list().count(), 0);
    EXPECT_EQ(window->statusText(4), QStringLiteral("0篇章节,0篇未读"));
    EXPECT_TRUE(QFileInfo(dir.file("chm/000002")).isDir());
}

TEST_F(NodeClick, CategoryListsItsNovelsAndPutsBackTheBookPicture)
{
    click("栏目000001");
    click("组别01");
    const auto& list = window->list();
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.row(1).key, QStringLiteral("栏目000001"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("甲"));
    EXPECT_EQ(cell(1, 3), QStringLiteral("玄幻"));
    EXPECT_EQ(cell(1, 4), QStringLiteral("https://fixture.example/1/"));
    EXPECT_EQ(cell(1, 5), QStringLiteral("作者甲"));
    EXPECT_EQ(cell(1, 6), QString());
    EXPECT_EQ(list.row(1).picture, QStringLiteral("Book"));
    EXPECT_EQ(list.row(2).picture, QStringLiteral("Book2"));
    EXPECT_EQ(cell(2, 6), QStringLiteral("是"));
    EXPECT_EQ(window->statusText(3), QString());
    EXPECT_EQ(window->statusText(4), QStringLiteral("玄幻：2本"));
    EXPECT_EQ(navigations.last(), QUrl(QStringLiteral("about:blank")));
    EXPECT_EQ(window->tree().node(node("栏目000001")).picture, QStringLiteral("Book"));
}

TEST_F(NodeClick, TheNodeAlreadyShownIsNotShownAgainUntilForced)
{
    click("组别01");
    const int before = int(navigations.size());
    addNovel("000003", "丙", "01", "0", 3);
    window->tvwBar_NodeClick(node("组别01"));
    EXPECT_EQ(window->list().count(), 2);
    EXPECT_EQ(navigations.size(), before);
    window->CurNodeIndex = -1;
    window->tvwBar_NodeClick(node("组别01"));
    EXPECT_EQ(window->list().count(), 3);
}

TEST_F(NodeClick, DoubleClickOnANovelRowOpensItsNode)
{
    click("组别01");
    window->selectRow(1, true);
    window->setCurrentRow(1);
    window->ListView1_DblClick();
    EXPECT_EQ(window->tree().selected(), node("栏目000001"));
    EXPECT_EQ(window->list().count(), 4);
}

TEST_F(NodeClick, FirstSelectedIndexAndEmptyLists)
{
    click("栏目000002");
    EXPECT_EQ(window->FirstSelectedIndex(), 0);
    window->ListView1_DblClick(); // nothing to do
    click("栏目000001");
    window->selectRow(3, true);
    window->selectRow(2, true);
    EXPECT_EQ(window->FirstSelectedIndex(), 2);
}

// The selected rows come from the selection's ranges: overlapping ranges count once, in list order; a range over
// some columns only is no selected row; a refill keeps the rows selected and the current row.
TEST_F(NodeClick, SelectedRowsComeInListOrderAndARefillKeepsThem)
{
    click("栏目000001");
    ASSERT_EQ(window->list().count(), 4);
    window->selectPositions({2, 4});
    window->selectPositions({1, 2});
    window->listSelection().select(window->list().index(2, 0), QItemSelectionModel::Select);
    window->setCurrentRow(4);
    EXPECT_EQ(window->selectedPositions(), (QList<int>{1, 2, 4}));
    EXPECT_EQ(window->FirstSelectedIndex(), 1);
    const qint64 fourth = window->chapterIdAt(4);
    window->refillChapterList();
    EXPECT_EQ(window->selectedPositions(), (QList<int>{1, 2, 4}));
    EXPECT_EQ(window->currentPosition(), 4);
    EXPECT_EQ(window->chapterIdAt(4), fourth);
}

TEST_F(NodeClick, ColumnClicksAskBeforeReorderingOnlyTheFirstThreeColumnsOfAChapterList)
{
    QList<int> orders;
    window->orderChapters = [&](int column) { orders << column; };
    click("组别01");
    window->ListView1_ColumnClick(2); // a novel list: nothing
    click("栏目000001");
    sink.answer = false;
    window->ListView1_ColumnClick(2);
    EXPECT_EQ(sink.questions.last(), QStringLiteral("您是否确定将小说章节按标题重新排序?"));
    EXPECT_TRUE(orders.isEmpty());
    sink.answer = true;
    for (int column : {1, 3, 4, 5, 6})
        window->ListView1_ColumnClick(column);
    EXPECT_EQ(orders, (QList<int>{3, 4}));
    EXPECT_EQ(sink.questions.last(), QStringLiteral("您是否确定将小说章节按下载地址重新排序?"));
}

TEST_F(NodeClick, DoubleClickOnAChapterReDownloadsItUnlessARunGoesOn)
{
    int reDownloads = 0;
    window->reDownloadChapters = [&] { ++reDownloads; };
    window->commands().setBuilt(cmd::extContentReNew, true);
    click("栏目000001");
    window->selectRow(2, true);
    window->setCurrentRow(2);
    window->bIsDownloading = true;
    window->ListView1_DblClick();
    EXPECT_EQ(reDownloads, 0);
    window->bIsDownloading = false;
    window->ListView1_DblClick();
    EXPECT_EQ(reDownloads, 1);
}
