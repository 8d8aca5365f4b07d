/*
 * Drives the main window through opening, paging and following links to chapters, and checks what
 * a reader would notice: the caption, the address the browser is sent to, the stored read mark and
 * the selected row. The tests act on the window as a user would, by clicking a tree node,
 * selecting a row and then sending a click, key or link. They read the outcome from the
 * navigations and messages that the base fixture collects. ChapterView must be attached to the
 * window before these events are sent, which each fixture or test does first.
 */
#include "libraryfixture.h"

#include "app/startup.h"
#include "reading/chapterpaging.h"
#include "reading/chapterview.h"
#include "core/storage/fileroutines.h"
#include "mainwindow/missingpage.h"
#include "support/scopedhook.h"

#include <QFileInfo>

using reading::ChapterPaging;
using reading::ChapterView;
using testsupport::LibraryFixture;

// Opens novel 000001 with its three chapters, so list row n holds ids[n - 1]: rows count from 1,
// the id list from 0. Novel 000002 has one chapter, which only the cross-novel link test needs.
class Reading : public LibraryFixture
{
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        ChapterView::attach(*window);
        addCategory("01", "玄幻");
        addNovel("000001", "甲(新)", "01");
        addNovel("000002", "乙", "01", "0", 2);
        // Only the second chapter is stored as read, which leaves two unread. The first one alone
        // carries a volume name, so the captions can be checked with and without it.
        ids << addChapter("000001", "第一章", "0", 100, "2024-05-01", "09:00:00", "第一卷");
        ids << addChapter("000001", "第二章", "1");
        ids << addChapter("000001", "第三章", "0");
        // Kept out of ids so that the loop below writes no page for it. The test that links to
        // this chapter writes the page itself.
        other = addChapter("000002", "别章", "0");
        for (qint64 id : ids)
            dir.write(QStringLiteral("chm/000001/%1.htm").arg(id), "<html><body>text</body></html>");
        ASSERT_TRUE(window->FillNavTree());
        click("栏目000001");
    }
    // Selection and current row are separate state: a list click goes by the selected rows, paging
    // starts from the current one. Both are set here, and the old selection is cleared first,
    // since selectRow adds to what is already selected.
    void pick(int position)
    {
        window->clearListSelection();
        window->selectRow(position, true);
        window->setCurrentRow(position);
    }
    // The bare address, as a link inside a page would carry it. The window's own navigations add
    // op=read, so tests that expect one set that query themselves.
    QUrl chapterUrl(const QString& novel, qint64 id)
    {
        return QUrl::fromLocalFile(dir.file(QStringLiteral("chm/%1/%2.htm").arg(novel).arg(id)));
    }
    // The first chapter shown: its caption, its page asked for reading, its read mark stored.
    void expectFirstChapterShown()
    {
        EXPECT_EQ(window->caption(), QStringLiteral("《甲(新)》第一卷 第一章 - Pelvora4.8"));
        QUrl expected = chapterUrl("000001", ids[0]);
        expected.setQuery("op=read");
        EXPECT_EQ(navigations.last(), expected);
        EXPECT_EQ(readFlag(ids[0]), QStringLiteral("1"));
    }
    QList<qint64> ids;
    qint64 other = 0;
};

// The caption names the novel whole, "(" and all (the tree shows "甲(新)(1)").
TEST_F(Reading, ShowingAChapterSetsCaptionAddressAndReadMark)
{
    pick(1);
    window->ListView1_ItemClick();
    expectFirstChapterShown();
    EXPECT_EQ(window->list().row(1).picture, QStringLiteral("Read"));
    EXPECT_EQ(ctx->settings.LastArticleID, QString::number(ids[0]));
    EXPECT_EQ(ctx->settings.LastNovelID, QStringLiteral("000001"));
    // The number after the name is what is left unread: chapters one and three were unread, one
    // has just been shown, so 1 remains.
    EXPECT_EQ(window->tree().node(node("栏目000001")).text, QStringLiteral("甲(新)(1)"));

    pick(2); // already read: the caption has no volume and no blank after 》
    // The second argument is an anchor, which must come after the query in the address, as
    // ?op=read#007.
    window->viewNovelContent(0, "007");
    EXPECT_EQ(window->caption(), QStringLiteral("《甲(新)》第二章 - Pelvora4.8"));
    EXPECT_TRUE(navigations.last().toString().endsWith("?op=read#007"));
}

// A row the list showed opens, captions and marks the chapter it showed, also when the library has moved the rows
// under the list since it was filled.
TEST_F(Reading, ARowOpensTheChapterItShowedAfterTheLibraryMovedTheRows)
{
    auto& list = window->list();
    ASSERT_EQ(list.data(list.index(0, 1)).toString(), QStringLiteral("第一章")); // the view reads the rows
    // The library now orders this chapter differently while the list still shows it at row 1.
    // Finding the chapter by its position in the library could open a different one, so the checks
    // below want ids[0] marked and ids[2] left unread.
    ctx->DBConnection.exec("update book_novelcontent set displayorder=100 where id=?", {ids[0]});
    pick(1);
    window->ListView1_ItemClick();
    expectFirstChapterShown();
    EXPECT_EQ(readFlag(ids[2]), QStringLiteral("0"));
    // Looked up by key, because the row may no longer be at position 1 once the list has caught up
    // with the library.
    EXPECT_EQ(list.row(list.positionOfKey(QStringLiteral("章节") + QString::number(ids[0]))).picture,
              QStringLiteral("Read"));
}

TEST_F(Reading, TheFirstSelectedRowIsShownAndNothingWithoutASelection)
{
    // Opening the novel in SetUp may already have navigated, so the count is compared with this
    // starting value and not with zero.
    const int before = int(navigations.size());
    window->ListView1_ItemClick();
    EXPECT_EQ(navigations.size(), before);
    // Row 3 is selected before row 2, yet ids[1] at row 2 must open: "first" means the lowest
    // position, not the earliest selected.
    window->selectRow(3, true);
    window->selectRow(2, true);
    window->ListView1_ItemClick();
    EXPECT_TRUE(navigations.last().toString().contains(QString::number(ids[1]) + ".htm"));
}

TEST_F(Reading, AChapterFileDeletedBehindTheProgramsBackIsShownAsMissingAndNothingIsWritten)
{
    const QString file = dir.file(QStringLiteral("chm/000001/%1.htm").arg(ids[2]));
    // The row and its database record stay, so only the page on disk is gone. The browser gets the
    // address of a notice page built from the file path, and the chapter must keep its unread
    // mark.
    QFile::remove(file);
    pick(3);
    window->ListView1_ItemClick();
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(navigations.last(), mainwindow::MissingPage::chapterAddress(file));
    EXPECT_EQ(readFlag(ids[2]), QStringLiteral("0"));
    EXPECT_TRUE(mainwindow::MissingPage::chapterPage(file).contains(QStringLiteral("章节文件不存在")));
    EXPECT_TRUE(mainwindow::MissingPage::chapterPage(file).contains(QStringLiteral("重新下载")));
}

TEST_F(Reading, RootSelectedGivesTheProductCaptionAndReselectsTheOpenNovel)
{
    pick(1);
    // Selects the root directly in the tree while the list keeps its row 1 selected, so a list
    // click has a row to act on but no novel.
    window->tree().select(1);
    window->ListView1_ItemClick(); // the list click only works with a novel selected
    EXPECT_EQ(ChapterView::SetChapterCaption(*window, 1), QStringLiteral("Pelvora4.8"));
    ChapterView::ViewNovelContent(*window, 0, QString());
    EXPECT_EQ(window->caption(), QStringLiteral("Pelvora4.8"));
    EXPECT_EQ(window->tree().selectedKey(), QStringLiteral("栏目000001"));
}

TEST_F(Reading, PagingMovesTheWholeSelectionAndStopsAtTheEnds)
{
    window->selectRow(1, true);
    pick(3);
    // pick(3) cleared row 1, so it is selected again here. Paging starts from current row 3 and
    // must leave only row 2, dropping both old rows.
    window->selectRow(1, true); // rows 1 and 3 selected, 3 current
    ChapterPaging::ShowPrevChapter(*window);
    EXPECT_EQ(window->currentPosition(), 2);
    EXPECT_FALSE(window->isRowSelected(1));
    EXPECT_FALSE(window->isRowSelected(3));
    EXPECT_TRUE(navigations.last().toString().contains(QString::number(ids[1]) + ".htm"));

    pick(3);
    ChapterPaging::ShowNextChapter(*window);
    EXPECT_EQ(sink.messages.last(), QStringLiteral("当前章是最后一章"));
    pick(1);
    ChapterPaging::ShowPrevChapter(*window);
    EXPECT_EQ(sink.messages.last(), QStringLiteral("当前章是第一章"));
    // The Go functions are silent at an end where the Show functions report it, so the message
    // count must not grow.
    const auto said = sink.messages.size();
    ChapterPaging::GoPreviousChapter(*window);
    EXPECT_EQ(sink.messages.size(), said);
    ChapterPaging::GoNextChapter(*window);
    EXPECT_EQ(window->currentPosition(), 2);
}

TEST_F(Reading, PaneKeysPageOpenTheContentsPageAndYieldToPagesWithTheirOwnKeys)
{
    // Counts how often a key reaches the boss key check. The last argument of M_Dom_onkeydown says
    // that the page handles keys itself: paging is then skipped, but the check still runs, so
    // three keys give 3.
    int bossChecks = 0;
    const testsupport::ScopedHook bossHook(window->checkBossKey, [&](int, int) { ++bossChecks; });
    pick(2);
    ChapterPaging::M_Dom_onkeydown(*window, Qt::Key_Right, 0, false);
    EXPECT_EQ(window->currentPosition(), 3);
    ChapterPaging::M_Dom_onkeydown(*window, Qt::Key_Left, 0, true); // the page handles keys itself
    EXPECT_EQ(window->currentPosition(), 3);
    ChapterPaging::M_Dom_onkeydown(*window, Qt::Key_Return, 0, false);
    EXPECT_EQ(navigations.last(), window->contentsPageUrl("000001"));
    EXPECT_EQ(bossChecks, 3);
    click("组别01");
    ChapterPaging::M_Dom_onkeydown(*window, Qt::Key_Left, 0, false);
    EXPECT_EQ(bossChecks, 3); // no novel open: nothing at all
}

TEST_F(Reading, ListKeysPageThroughTheChapters)
{
    pick(1);
    window->ListView1_KeyDown(Qt::Key_Right, 0);
    EXPECT_EQ(window->currentPosition(), 2);
    window->ListView1_KeyDown(Qt::Key_Left, 0);
    EXPECT_EQ(window->currentPosition(), 1);
}

TEST_F(Reading, ALinkToAChapterOfTheOpenNovelOpensItAndMarksItRead)
{
    // True means the window has taken the link over and navigates itself; false lets the browser
    // follow it.
    EXPECT_TRUE(window->Web1_BeforeNavigate2(chapterUrl("000001", ids[2])));
    EXPECT_EQ(window->FirstSelectedIndex(), 3);
    EXPECT_EQ(readFlag(ids[2]), QStringLiteral("1"));
    EXPECT_EQ(navigations.last().query(), QStringLiteral("op=read"));

    // The same chapter again, with an anchor: the browser goes ahead by itself.
    QUrl anchored = chapterUrl("000001", ids[2]);
    anchored.setFragment("3");
    EXPECT_FALSE(window->Web1_BeforeNavigate2(anchored));
    // The program's own addresses are never intercepted.
    QUrl own = chapterUrl("000001", ids[0]);
    own.setQuery("op=read");
    EXPECT_FALSE(window->Web1_BeforeNavigate2(own));
}

TEST_F(Reading, ALinkIntoAnotherNovelSelectsItsNodeAndChapter)
{
    dir.write(QStringLiteral("chm/000002/%1.htm").arg(other), "<html><body>x</body></html>");
    EXPECT_TRUE(window->Web1_BeforeNavigate2(chapterUrl("000002", other)));
    EXPECT_EQ(window->tree().selectedKey(), QStringLiteral("栏目000002"));
    EXPECT_EQ(window->list().count(), 1);
    EXPECT_EQ(readFlag(other), QStringLiteral("1"));
    click("栏目000001");
    EXPECT_FALSE(window->Web1_BeforeNavigate2(
        QUrl::fromLocalFile(dir.file("chm/000002/all.htm")))); // the full-text page goes ahead
    EXPECT_EQ(window->tree().selectedKey(), QStringLiteral("栏目000001"));
}

TEST_F(Reading, PageLinksPriorNextVolumesAndOthers)
{
    // Starting in the middle leaves room to go back to row 1 and forward to row 2 again. PRIOR and
    // Next are matched whatever their case, unlike "vol" below.
    pick(2);
    const auto link = [&](const QString& name) { return QUrl::fromLocalFile(dir.file("chm/000001/" + name)); };
    EXPECT_TRUE(window->Web1_BeforeNavigate2(link("PRIOR.htm")));
    EXPECT_EQ(window->currentPosition(), 1);
    EXPECT_TRUE(window->Web1_BeforeNavigate2(link("Next.htm")));
    EXPECT_EQ(window->currentPosition(), 2);
    EXPECT_FALSE(window->Web1_BeforeNavigate2(link("List.htm")));
    EXPECT_FALSE(window->Web1_BeforeNavigate2(link("Vol2.htm"))); // "vol" is case-sensitive
    EXPECT_FALSE(window->Web1_BeforeNavigate2(link("pic.jpg")));
    EXPECT_FALSE(window->Web1_BeforeNavigate2(QUrl("https://example.com/12.htm")));

    int volumeBuilds = 0;
    const testsupport::ScopedHook volumeHook(window->volumeText, [&] { ++volumeBuilds; });
    // No volume page exists yet, so the user is asked, and the builder runs once after a yes. The
    // anchored address further down goes to the browser without a second build.
    EXPECT_TRUE(window->Web1_BeforeNavigate2(link("vol2.htm")));
    EXPECT_EQ(sink.questions.last(), QStringLiteral("分卷阅读页尚未生成，是否现在生成？"));
    EXPECT_EQ(volumeBuilds, 1);
    QUrl anchored = link("vol2.htm");
    anchored.setFragment("a");
    EXPECT_FALSE(window->Web1_BeforeNavigate2(anchored));
    EXPECT_EQ(volumeBuilds, 1);

    int managers = 0;
    const testsupport::ScopedHook managerHook(window->bookmarkManage, [&] { ++managers; });
    EXPECT_TRUE(window->Web1_BeforeNavigate2(QUrl::fromLocalFile(dir.file("bookmarkmanage.asp"))));
    EXPECT_EQ(managers, 1);
}

TEST_F(Reading, StartUpReopensTheLastChapterReadAndMarksIt)
{
    // Leaves the novel first, so that reopening has to select its node as well as the chapter's
    // row.
    click("组别01");
    ctx->settings.bIsStartLastArticle = "1";
    ctx->settings.LastNovelID = "000001";
    ctx->settings.LastArticleID = QString::number(ids[2]);
    EXPECT_TRUE(app::Startup::reopenLastChapter(*ctx, *window));
    EXPECT_EQ(window->tree().selectedKey(), QStringLiteral("栏目000001"));
    EXPECT_EQ(window->FirstSelectedIndex(), 3);
    EXPECT_EQ(readFlag(ids[2]), QStringLiteral("1"));
    EXPECT_EQ(navigations.last().fileName(), QString::number(ids[2]) + ".htm");
}

// Puts the data folder under a name with a space and Chinese characters, both of which are
// percent-encoded in a URL.
class ReadingInAChineseFolder : public LibraryFixture
{
protected:
    QString subFolder() const override { return QStringLiteral("小说 数据"); }
};

TEST_F(ReadingInAChineseFolder, LinksIntoTheChapterStoreAreStillRecognised)
{
    ChapterView::attach(*window);
    addNovel("000001", "甲", QVariant());
    const qint64 id = addChapter("000001", "一", "0");
    ASSERT_TRUE(window->FillNavTree());
    click("栏目000001");
    const QUrl link = QUrl::fromLocalFile(ctx->ProgramFolder + QStringLiteral("/chm/000001/%1.htm").arg(id));
    ASSERT_TRUE(core::WriteTextFile("<html><body>x</body></html>", link.toLocalFile()));
    EXPECT_TRUE(link.toString(QUrl::FullyEncoded).contains("%20"));
    // Passes the fully encoded form, where the space is %20 and each Chinese character a run of
    // UTF-8 escapes. The link is recognised only if it is decoded before being compared with the
    // folder on disk.
    EXPECT_TRUE(window->Web1_BeforeNavigate2(QUrl(link.toString(QUrl::FullyEncoded))));
    EXPECT_EQ(readFlag(id), QStringLiteral("1"));
}
