// The commands around the runs: synchronisation, partial updates, the re-downloads that choose their chapters,
// chapter deletion, the many-novel runs with the timer and the power-off, and the log pages.
#include "runsfixture.h"

#include "core/storage/fileroutines.h"
#include "core/library/novelqueries.h"
#include "core/html/pagetitle.h"
#include "core/library/settingsstore.h"
#include "support/nottext.h"

#include <QDate>
#include <QRegularExpression>

#include <algorithm>

using namespace runstest;

namespace {

class CommandsTest : public RunsTest
{
protected:
    // A stored chapter with its page.
    qint64 storeChapter(const QString& novel, const QString& title, const QString& address, int order,
                        const QString& page = QString(), QVariant length = 10)
    {
        // The row goes in before the page because the page's file is named after the row's id.
        // WordNums carries the chapter's state: a positive length is stored text, 0 a failed
        // chapter and NULL a waiting one, which is why the length is a QVariant.
        exec("insert into book_novelcontent(NovelID,Title,ComeFrom,displayorder,bIsRead,WordNums,DownDate,DownTime) "
             "values(?,?,?,?,'0',?,?,'10:00:00')",
             {novel, title, address, order, length, QDate::currentDate().toString("yyyy-MM-dd")});
        // Takes the highest id as that of the new row, so nothing may be inserted between the two
        // statements.
        const qint64 id = value("select max(id) from book_novelcontent").toLongLong();
        data.write("chm/" + novel + "/" + QString::number(id) + ".htm",
                   core::charset::toGbk(page.isEmpty() ? "<html>" + title + "</html>" : page));
        return id;
    }
    qint64 orderOf(const QString& novel, const QString& title)
    {
        return value("select displayorder from book_novelcontent where NovelID=? and Title=?", {novel, title})
            .toLongLong();
    }
};

TEST_F(CommandsTest, SynchronisationPutsStoredChaptersInPageOrderAndAddsTheNewOne)
{
    ctx->settings.MultGetNums = "1";
    // The page lists C, A, B, D while the rows are stored as A, B, C. Synchronising must therefore
    // give C order 1, A 2, B 3 and the new D 4.
    const QList<SiteChapter> page = {{"/s/c.htm", "C章", "卷一"},
                                     {"/s/a.htm", "A章", "卷一"},
                                     {"/s/b.htm", "B章", "卷一"},
                                     {"/s/d.htm", "D章", "卷一"}};
    serve("/s", page);
    addNovel("000020", url("/s/list.htm"));
    storeChapter("000020", "A章", url("/s/a.htm"), 1);
    storeChapter("000020", "B章", url("/s/b.htm"), 2);
    storeChapter("000020", "C章", url("/s/c.htm"), 3);
    selectNovel("000020");
    sync->mnuEqual_Click();

    EXPECT_EQ(sink.questions.value(0), update::ChapterSync::confirmText());
    EXPECT_EQ(count("NovelID='000020'"), 4); // nothing deleted
    EXPECT_EQ(orderOf("000020", "A章"), 2);
    EXPECT_EQ(orderOf("000020", "B章"), 3);
    EXPECT_EQ(orderOf("000020", "C章"), 1);
    EXPECT_EQ(orderOf("000020", "D章"), 4);
    EXPECT_GT(value("select WordNums from book_novelcontent where Title='D章'").toLongLong(), 0);
    EXPECT_EQ(server.hits("/s/d.htm"), 1);
    // A stored chapter is moved by changing its row; its page is not fetched again. D is the one
    // chapter that needs a request.
    EXPECT_EQ(server.hits("/s/a.htm"), 0);
    EXPECT_TRUE(sink.messages.contains("同步书目完成"));
}

TEST_F(CommandsTest, SynchronisationReplacesARenamedChapterWithoutASkipEntry)
{
    ctx->settings.MultGetNums = "1";
    // With this setting a chapter the user deletes is added to the skip list. Synchronisation must
    // not do the same, because the renamed chapter keeps its address and would then be skipped.
    ctx->settings.bIsDeleteUrl = "1";
    // Both addresses are already stored under other titles. "第一章 开始" counts as a different chapter
    // from "第一章" and replaces it, while "第二章new" still matches "第二章".
    serve("/r", {{"/r/1.htm", "第一章 开始", "v"}, {"/r/2.htm", "第二章new", "v"}});
    addNovel("000021", url("/r/list.htm"));
    const qint64 old = storeChapter("000021", "第一章", url("/r/1.htm"), 1);
    storeChapter("000021", "第二章", url("/r/2.htm"), 2);
    // This row has no address and its title is not on the page, so synchronisation removes it.
    storeChapter("000021", "手写章节", QString(), 3);
    selectNovel("000021");
    sync->mnuEqual_Click();

    // Looks for the old id rather than the old title: a row merely given the new title would keep
    // its id, and this shows that it was replaced.
    EXPECT_EQ(value("select count(*) from book_novelcontent where id=?", {old}).toLongLong(), 0);
    EXPECT_EQ(orderOf("000021", "第一章 开始"), 1);
    EXPECT_GT(value("select WordNums from book_novelcontent where Title='第一章 开始'").toLongLong(), 0);
    EXPECT_EQ(orderOf("000021", "第二章"), 2); // its "new" mark does not make it another chapter
    EXPECT_EQ(count("NovelID='000021' and Title='手写章节'"), 0);
    EXPECT_EQ(value("select NeedDelUrl from book_novel where NovelID='000021'").toString(), QString());
}

TEST_F(CommandsTest, SynchronisationStopsWhenAnotherNovelIsChosenMeanwhile)
{
    serve("/t", {{"/t/1.htm", "甲", "v"}});
    addNovel("000022", url("/t/list.htm"));
    // This chapter is not on the page, so a synchronisation that ran to its end would delete it.
    // That the row survives shows the stop came before any deletion.
    const qint64 gone = storeChapter("000022", "乙", url("/t/9.htm"), 1);
    selectNovel("000022");
    // Changes the selection once the run is under way, so the command starts normally and meets
    // the other novel in the middle of its work.
    onYield = [this] {
        if (state.bIsDownloading)
            view.selectedKey = "栏目000099";
    };
    sync->mnuEqual_Click();
    EXPECT_TRUE(view.statuses.contains(update::ChapterSync::abortText()));
    EXPECT_EQ(value("select count(*) from book_novelcontent where id=?", {gone}).toLongLong(), 1);
}

TEST_F(CommandsTest, DeletingAChapterRemovesItsPageAndOnlyItsOwnPictures)
{
    ctx->settings.bIsDeleteUrl = "1";
    addNovel("000123", url("/x/list.htm"));
    // The ids 1, 12 and 123 begin alike, and the novel's own number ends in 123. A picture search
    // by a loose prefix or by part of the name would also take the files of a neighbouring
    // chapter.
    for (int id : {1, 12, 123})
        exec("insert into book_novelcontent(id,NovelID,Title,ComeFrom,displayorder,WordNums) values(?,?,?,?,?,5)",
             {id, "000123", "第" + QString::number(id) + "章", "http://h/" + QString::number(id) + ".htm", id});
    for (const char* f : {"12.htm", "000123_12_1.jpg", "000123_12_2.gif", "000123_123_1.jpg", "000123_1_2.jpg"})
        data.write("chm/000123/" + QString::fromLatin1(f), "x");
    // Starts with one entry in the skip list, so the check below shows that the deleted chapter is
    // appended after "||" and does not overwrite it.
    exec("update book_novel set NeedDelUrl='http://h/0.htm(序)' where NovelID='000123'");
    selectNovel("000123");
    list.select({12});

    // A download of this novel refuses the delete before asking; one of another novel does not stand in the way.
    state.bIsDownloading = true;
    state.CurNovel.NovelID = "000123";
    sink.answer = true;
    deleter->extTitleDel_Click();
    EXPECT_EQ(sink.messages.value(0), chapters::ChapterDeleter::chapterBusyText());
    EXPECT_TRUE(sink.questions.isEmpty());
    EXPECT_EQ(count("NovelID='000123'"), 3);
    // The download flag stays set from here to the end of the test; changing the current novel is
    // enough to let the delete go ahead.
    state.CurNovel.NovelID = "000999";

    // Answering no to the question must leave all three rows in place.
    sink.answer = false;
    deleter->extTitleDel_Click();
    EXPECT_EQ(count("NovelID='000123'"), 3);

    sink.answer = true;
    deleter->extTitleDel_Click();
    EXPECT_EQ(sink.questions.last(), chapters::ChapterDeleter::confirmText());
    EXPECT_EQ(count("NovelID='000123'"), 2);
    for (const char* gone : {"12.htm", "000123_12_1.jpg", "000123_12_2.gif"})
        EXPECT_FALSE(QFile::exists(data.file("chm/000123/" + QString::fromLatin1(gone)))) << gone;
    for (const char* kept : {"000123_123_1.jpg", "000123_1_2.jpg"})
        EXPECT_TRUE(QFile::exists(data.file("chm/000123/" + QString::fromLatin1(kept)))) << kept;
    EXPECT_EQ(value("select NeedDelUrl from book_novel where NovelID='000123'").toString(),
              "http://h/0.htm(序)||http://h/12.htm(第12章)");
    EXPECT_EQ(list.rowCount(), 2);
    // The row now in the deleted one's place is selected, not opened; a page of the deleted chapter leaves the pane.
    EXPECT_EQ(list.selectedOnly, 1);
    EXPECT_EQ(list.shownRow, -1);
    EXPECT_EQ(list.leftChapters, QList<qint64>({12}));
    EXPECT_TRUE(QFile::exists(data.file("chm/000123/List.htm")));

    // Deletes the last two chapters together, which leaves no row to select, so the pane must go
    // blank.
    list.select({1, 123});
    deleter->extTitleDel_Click();
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_TRUE(list.blank);
}

TEST_F(CommandsTest, MissingPictureReDownloadTakesExactlyTheChaptersWithAMissingOrEmptyPicture)
{
    ctx->settings.MultGetNums = "1";
    addNovel("000030", url("/p/list.htm"));
    QList<qint64> ids;
    for (int i = 1; i <= 4; ++i)
        ids << storeChapter("000030", "图" + QString::number(i), url("/p/" + QString::number(i) + ".htm"), i);
    // Overwrites the page that storeChapter wrote. The index starts at 0 while the addresses start
    // at 1, so page(0) belongs to "/p/1.htm".
    auto page = [&](int i, const QString& img) {
        data.write("chm/000030/" + QString::number(ids[i]) + ".htm", core::charset::toGbk("<html>" + img + "</html>"));
    };
    const QString n0 = "000030_" + QString::number(ids[0]) + "_1.jpg";
    const QString n1 = "000030_" + QString::number(ids[1]) + "_1.jpg";
    const QString n2 = "000030_" + QString::number(ids[2]) + "_1.jpg";
    // The three pages write the src value without quotes, in double quotes and in single quotes;
    // the picture's name must be found in each form.
    page(0, "<img src=" + n0 + " border=0>");
    page(1, "<img src=\"" + n1 + "\" width=3>");
    page(2, "<img src='" + n2 + "'>");
    // This picture is missing too, but it is named in a style and not in an img tag, and its name
    // has a "b" after the id. It must not make the chapter count as lacking a picture.
    page(3, "<div style=\"background:url(000030_" + QString::number(ids[3]) + "b_0.jpg)\">");
    // The first picture has content, the second is never written and the third is an empty file.
    // An empty file counts as missing, so chapters 2 and 3 are fetched and 1 and 4 are not.
    data.write("chm/000030/" + n0, "jpeg");
    data.write("chm/000030/" + n2, "");
    for (int i = 1; i <= 4; ++i)
        server.addBytes("/p/" + QString::number(i) + ".htm", chapterPage("图" + QString::number(i)),
                        "text/html; charset=utf-8");
    selectNovel("000030");
    service->reDownloader().mnuLackPicReNew_Click();
    EXPECT_EQ(server.hits("/p/1.htm"), 0);
    EXPECT_EQ(server.hits("/p/2.htm"), 1);
    EXPECT_EQ(server.hits("/p/3.htm"), 1);
    EXPECT_EQ(server.hits("/p/4.htm"), 0);

    // The re-download replaced pages 2 and 3 with text, so their img tags are written again, this
    // time with pictures that have content. The second run then finds nothing to fetch and says
    // so.
    data.write("chm/000030/" + n1, "jpeg");
    data.write("chm/000030/" + n2, "jpeg");
    page(1, "<img src=" + n1 + ">");
    page(2, "<img src=" + n2 + ">");
    service->reDownloader().mnuLackPicReNew_Click();
    EXPECT_EQ(sink.messages.last(), "没有缺图章节");
}

TEST_F(CommandsTest, PictureChapterReDownloadDeletesPicturesTheNewTextNoLongerUses)
{
    ctx->settings.MultGetNums = "1";
    addNovel("000007", url("/q/list.htm"));
    // Ids 15 and 150 are fixed because one begins with the other: clearing the pictures of
    // "000007_15_" must not touch "000007_150_1.jpg".
    exec("insert into book_novelcontent(id,NovelID,Title,ComeFrom,displayorder,WordNums) values(15,'000007','十五',?,1,"
         "5)",
         {url("/q/15.htm")});
    exec("insert into book_novelcontent(id,NovelID,Title,ComeFrom,displayorder,WordNums) values(150,'000007','百五',?,"
         "2,5)",
         {url("/q/150.htm")});
    data.write("chm/000007/15.htm", "<img src=000007_15_1.jpg><img src=000007_15_2.gif>");
    data.write("chm/000007/150.htm", "<img src=000007_150_1.jpg>");
    for (const char* f : {"000007_15_1.jpg", "000007_15_2.gif", "000007_150_1.jpg"})
        data.write("chm/000007/" + QString::fromLatin1(f), "x");
    // The new page of chapter 15 holds text without pictures, so both of its old pictures lose
    // their use. Chapter 150 gets a 404 and must keep what it has.
    server.addBytes("/q/15.htm", chapterPage("十五"), "text/html; charset=utf-8");
    server.addStatus("/q/150.htm", 404);
    selectNovel("000007");
    service->reDownloader().mnuPic2TxtReNew_Click();

    EXPECT_FALSE(QFile::exists(data.file("chm/000007/000007_15_1.jpg")));
    EXPECT_FALSE(QFile::exists(data.file("chm/000007/000007_15_2.gif")));
    EXPECT_TRUE(QFile::exists(data.file("chm/000007/000007_150_1.jpg"))); // its re-download failed
    // Both flags must be down once the command ends, even though one of its chapters failed; left
    // up, they would carry over into the next run.
    EXPECT_FALSE(state.bIsSkipExistPic);
    EXPECT_FALSE(state.bIsDownloading);
}

// A chapter that fails does not end a one-by-one re-download: the rest are asked, and the end names what failed and
// why, as the parallel re-download does.
TEST_F(CommandsTest, ReDownloadOneByOneGoesOnPastAFailureAndNamesIt)
{
    ctx->settings.MultGetNums = "1";
    addNovel("000031", url("/o/list.htm"));
    QList<qint64> ids;
    // Each row starts with a length of 10. Below, more than 10 shows that a chapter was written
    // anew and exactly 10 that it was left alone.
    for (int i = 1; i <= 3; ++i)
        ids << storeChapter("000031", "第" + QString::number(i) + "章", url("/o/" + QString::number(i) + ".htm"), i);
    server.addBytes("/o/1.htm", chapterPage("第1章"), "text/html; charset=utf-8");
    server.addStatus("/o/2.htm", 404);
    server.addBytes("/o/3.htm", chapterPage("第3章"), "text/html; charset=utf-8");
    selectNovel("000031");
    list.select(ids);
    service->reDownloader().extContentReNew_Click();
    EXPECT_TRUE(view.statuses.contains("《测试小说》的章节\"第1章\"更新完成"));
    EXPECT_TRUE(view.statuses.contains("更新小说《测试小说》的章节\"第2章\"失败：网页不存在（HTTP 404）"));
    EXPECT_EQ(view.statuses.last(), "更新完成，1个章节下载失败：网页不存在（HTTP 404）");
    EXPECT_TRUE(state.DownListHtml.contains("<tr><td>第2章</td><td>网页不存在（HTTP 404）</td></tr>"));
    EXPECT_EQ(server.hits("/o/3.htm"), 1);
    EXPECT_GT(value("select WordNums from book_novelcontent where id=?", {ids[2]}).toLongLong(), 10);
    EXPECT_EQ(value("select WordNums from book_novelcontent where id=?", {ids[1]}).toLongLong(), 10); // kept
    // The row shown in the list must take the new length as well, not just the one in the
    // database.
    EXPECT_GT(list.rows[0].data.length, 10);
    EXPECT_FALSE(view.running);
    EXPECT_EQ(service->reDownloader().DownContentID, 0);
}

// A re-download writes each page under the title its row holds as the run comes to the chapter, not as it was when the
// run began: a chapter renamed while its page is fetched gets its new name, one by one and with several slots.
TEST_F(CommandsTest, AReDownloadedPageTakesTheTitleItsRowHoldsThen)
{
    addNovel("000033", url("/t/list.htm"));
    const qint64 id = storeChapter("000033", "第1章", url("/t/1.htm"), 1);
    server.addBytes("/t/1.htm", chapterPage("第1章"), "text/html; charset=utf-8");
    selectNovel("000033");
    // One slot goes through the one-by-one path and three go through the parallel path; both have
    // to read the title late.
    for (const char* lanes : {"1", "3"}) {
        SCOPED_TRACE(lanes);
        ctx->settings.MultGetNums = lanes;
        // The slot count is part of the new title, so the page left by the first pass cannot
        // satisfy the check of the second.
        const QString renamed = QStringLiteral("改名之章%1").arg(lanes);
        // Renames the row when the server is asked for the page, which is after the run began and
        // before the page is written.
        server.onRequest = [this, id, renamed](const testsupport::FixtureRequest&) {
            exec("update book_novelcontent set Title=? where id=?", {renamed, id});
        };
        list.select({id});
        service->reDownloader().extContentReNew_Click();
        server.onRequest = {};
        EXPECT_EQ(core::PageTitleText(core::ReadPageFile(data.file(QStringLiteral("chm/000033/%1.htm").arg(id)))),
                  renamed);
    }
}

TEST_F(CommandsTest, PictureChaptersAreStoredAsTheirPictureOnBothPaths)
{
    addNovel("000012", url("/pc/list.htm"));
    // The two rows start with NULL and with 0 in WordNums, so both a waiting and a failed chapter
    // must end with the count of 1.
    exec(
        "insert into book_novelcontent(id,NovelID,Title,ComeFrom,displayorder,WordNums) values(345,'000012','图一',?,1,"
        "null)",
        {url("/pc/12.html")});
    // The address ends in a blank and the server knows the path without it, so the blank must be
    // dropped before the request. The extension ".JPG" becomes ".jpg" in the stored file's name.
    exec(
        "insert into book_novelcontent(id,NovelID,Title,ComeFrom,displayorder,WordNums) values(346,'000012','图二',?,2,"
        "0)",
        {url("/pc/13.JPG") + " "});
    server.addBytes("/pc/12.html", "GIF89a-picture", "image/gif");
    const QByteArray jpeg = testsupport::nottext::jpeg();
    // JPEG bytes sent as "text/html": the declared type must not turn them into a text chapter.
    server.addBytes("/pc/13.JPG", jpeg, "text/html");
    selectNovel("000012");

    // Parallel slots: the Content-Type or the first bytes make a picture.
    ctx->settings.MultGetNums = "3";
    list.select({345, 346});
    service->reDownloader().extContentReNew_Click();
    EXPECT_EQ(data.read("chm/000012/000012_345_0.gif"), "GIF89a-picture");
    EXPECT_EQ(data.read("chm/000012/000012_346_0.jpg"), jpeg);
    EXPECT_TRUE(core::charset::fromGbk(data.read("chm/000012/345.htm"))
                    .contains("<center><img src=000012_345_0.gif border=0></center>"));
    // A picture chapter counts its picture, as every writer counts one.
    EXPECT_EQ(value("select WordNums from book_novelcontent where id=345").toInt(), 1);
    EXPECT_EQ(value("select WordNums from book_novelcontent where id=346").toInt(), 1);

    // One by one: the same, from the answer.
    QFile::remove(data.file("chm/000012/000012_346_0.jpg"));
    // Clears what the parallel run left, the picture above and the count here, so that both can
    // come only from the one-by-one run.
    exec("update book_novelcontent set WordNums=0 where id=346");
    ctx->settings.MultGetNums = "1";
    list.select({346});
    service->reDownloader().extContentReNew_Click();
    EXPECT_EQ(data.read("chm/000012/000012_346_0.jpg"), jpeg);
    EXPECT_EQ(value("select WordNums from book_novelcontent where id=346").toInt(), 1);
    EXPECT_TRUE(view.statuses.contains("《测试小说》的章节\"图二\"更新完成"));
    EXPECT_EQ(view.statuses.last(), "更新完成");
}

TEST_F(CommandsTest, VolumeNamesAreRewrittenOnlyAfterConfirmation)
{
    ctx->settings.MultGetNums = "1";
    // Two chapters go in each volume, so chapter 3, the one checked below, lies in 第2卷.
    QList<SiteChapter> site = chaptersOf("/v", 1, 4, 2);
    serve("/v", site);
    addNovel("000040", url("/v/list.htm"));
    update("000040");
    // Changes the names on the site alone. The stored rows keep the old ones until the command has
    // been confirmed and has read the page again.
    for (SiteChapter& c : site)
        c.volume = "新" + c.volume;
    serve("/v", site);

    sink.answer = false;
    partial->mnuVolumeReNew_Click();
    EXPECT_EQ(value("select Volume from book_novelcontent where Title='第3章'").toString(), "第2卷");
    sink.answer = true;
    partial->mnuVolumeReNew_Click();
    EXPECT_EQ(value("select Volume from book_novelcontent where Title='第3章'").toString(), "新第2卷");
    EXPECT_TRUE(view.statuses.contains("分卷名已重新取得"));

    // A group is selected here, not a novel, so both commands must refuse with the same message.
    view.selectedKey = "组别01";
    partial->mnuVolumeReNew_Click();
    EXPECT_EQ(sink.messages.last(), update::UpdateRunner::selectNovelText());
    partial->mnuOtherInfoReNew_Click();
    EXPECT_EQ(sink.messages.last(), update::UpdateRunner::selectNovelText());
    selectNovel("000040");
    partial->mnuOtherInfoReNew_Click(); // no rule set with information markers
    EXPECT_EQ(sink.messages.last(), "请先于小说正文标志设置中设定该网站的相应标志");
    // The flag must be down even when the command gave up for want of markers; otherwise a later
    // update would still see it set.
    EXPECT_FALSE(ctx->bIsGetOtherInfo);
}

TEST_F(CommandsTest, AuthorCommandRefreshesTheAuthorAlsoInTheBookcase)
{
    // A rule set for the test server. For the author it takes what stands between "作者：" and
    // "</span>", so the page below yields "O'Brien张", whose apostrophe must also survive being
    // written to the database.
    const QString rules = "<?xml version=\"1.0\" encoding=\"gb2312\"?><MESSAGE><SiteSign><name>本地</name><url>" +
                          server.root() +
                          "/</url><ListStart/><ListEnd/><ContentStart/><ContentEnd/><NeedDelStr/><VolumeStart/>"
                          "<VolumeEnd/><BriefUrlStart>#</BriefUrlStart><BriefUrlEnd>#</BriefUrlEnd><AuthorStart>作者："
                          "</AuthorStart><AuthorEnd>&lt;/span&gt;</AuthorEnd><BriefStart/><BriefEnd/>"
                          "<BookImgUrlStart/><BookImgUrlEnd/></SiteSign></MESSAGE>";
    data.write("sitesign.xml", core::charset::toGbk(rules));
    server.addBytes("/ai/list.htm",
                    QString("<html><body><span>作者：O'Brien张</span><!--LIST START--><a href=\"/ai/1.htm\">一</a>"
                            "<!--LIST END--></body></html>")
                        .toUtf8(),
                    "text/html; charset=utf-8");
    addNovel("000045", url("/ai/list.htm"));
    // The bookcase row is tied to the novel by its path in WJLJ. It starts with another author, so
    // the copied value can be told from the old one.
    exec("insert into pri_mynovel(MC,ZZ,WJLJ) values('测试小说','旧',?)", {core::BookcasePath(*ctx, "000045")});
    selectNovel("000045");

    sink.answer = false;
    partial->mnuOtherInfoReNew_Click();
    // Stops the test if no question was asked, because last() may not be called on an empty list;
    // the messages then show why the command refused.
    ASSERT_FALSE(sink.questions.isEmpty()) << sink.messages.join(",").toStdString();
    EXPECT_EQ(sink.questions.last(), "此操作会覆盖当前设定好的作者、简介及封面信息，您确定吗？");
    EXPECT_EQ(value("select ZZ from pri_mynovel").toString(), "旧");
    EXPECT_FALSE(ctx->bIsGetOtherInfo);

    sink.answer = true;
    partial->mnuOtherInfoReNew_Click();
    EXPECT_EQ(value("select Author from book_novel where NovelID='000045'").toString(), "O'Brien张");
    EXPECT_EQ(value("select ZZ from pri_mynovel").toString(), "O'Brien张");
    EXPECT_EQ(server.hits("/ai/1.htm"), 0); // author and cover only
    EXPECT_TRUE(QFile::exists(data.file("chm/000045/List.htm")));
}

TEST_F(CommandsTest, UpdateAllVisitsUnfinishedNovelsByCategoryThenPowersOffOnce)
{
    ctx->settings.MultGetNums = "4";
    const QStringList ids = {"000051", "000052", "000053", "000054", "000055"};
    // Novels are visited by category and then by order: 000055 (01, 1), 000052 (01, 2), 000051
    // (02, 1), and last 000053, which has no category. 000054 is marked as finished and is left
    // out.
    const QStringList lbs = {"02", "01", "", "01", "01"};
    const QList<int> orders = {1, 2, 1, 3, 1};
    for (int i = 0; i < ids.size(); ++i) {
        serve("/u" + QString::number(i), chaptersOf("/u" + QString::number(i), 1, 2));
        addNovel(ids[i], url("/u" + QString::number(i) + "/list.htm"), lbs[i], orders[i],
                 ids[i] == "000054" ? "1" : "0");
    }
    ctx->settings.bIsAutoShutdown = "1";
    view.selectedKey = "栏目";
    runner->mnuAllReNew_Click();

    QStringList visited;
    // Takes the order of the visits from the server's own log: each request for a contents page is
    // cut back to its folder, such as "/u4".
    for (const testsupport::FixtureRequest& r : server.requests())
        if (r.target.contains("/list.htm"))
            visited << QString::fromLatin1(r.target.left(r.target.indexOf("/list.htm")));
    EXPECT_EQ(visited, QStringList({"/u4", "/u1", "/u0", "/u2"}));
    // Four novels were visited and each had two chapters, which makes eight.
    EXPECT_EQ(view.statuses.last(), "共有8个新章节");
    EXPECT_EQ(power.calls, 1);
    // The power-off switch is good for one run. It is turned off both in the settings in memory
    // and in the stored ones, so neither the next run nor the next start repeats it.
    EXPECT_EQ(ctx->settings.bIsAutoShutdown, "0");
    EXPECT_EQ(core::GetIniString(*ctx, "Main", "bIsAutoShutdown"), "0");
    runner->mnuAllReNew_Click();
    EXPECT_EQ(power.calls, 1);
    EXPECT_EQ(view.statuses.last(), "没有新章节");
    EXPECT_FALSE(state.bIsDownloading);

    // Without unfinished novels nothing happens at all.
    exec("update book_novel set bIsEnd='1'");
    // Taken before the call, because equal counts afterwards show that the run neither touched the
    // controls nor asked the server for anything.
    const int enables = view.enableCalls;
    const qsizetype requests = server.requests().size();
    runner->mnuAllReNew_Click();
    EXPECT_EQ(view.enableCalls, enables);
    EXPECT_EQ(server.requests().size(), requests);
}

TEST_F(CommandsTest, AListRunRewritesContentsPagesOfNovelsWithNewsAndInOtherModesOfAll)
{
    ctx->settings.MultGetNums = "1";
    serve("/la", chaptersOf("/la", 1, 2));
    serve("/lb", chaptersOf("/lb", 1, 2));
    addNovel("000056", url("/la/list.htm"));
    addNovel("000057", url("/lb/list.htm"));
    view.selectedKey = "栏目";
    runner->UpdateNovelList({"000056", "000057"}, 0);
    // Only the first novel gains a chapter, so the next run finds news in one novel and none in
    // the other.
    serve("/la", chaptersOf("/la", 1, 3));
    // Both contents pages are removed first, so that a page found after the run must have been
    // written by it.
    QFile::remove(data.file("chm/000056/List.htm"));
    QFile::remove(data.file("chm/000057/List.htm"));
    runner->UpdateNovelList({"000056", "000057"}, 0);
    EXPECT_TRUE(QFile::exists(data.file("chm/000056/List.htm")));
    EXPECT_FALSE(QFile::exists(data.file("chm/000057/List.htm"))); // nothing new there
    EXPECT_EQ(view.statuses.last(), "共有1个新章节");
    // The second novel still has nothing new, yet in mode 1 its contents page is written again.
    runner->UpdateNovelList({"000056", "000057"}, 1);
    EXPECT_TRUE(QFile::exists(data.file("chm/000057/List.htm")));
    runner->UpdateNovelList({}, 0); // an empty choice starts nothing
    EXPECT_FALSE(state.bIsDownloading);
}

TEST_F(CommandsTest, StopDuringTheThirdOfFiveNovelsFetchesNoMore)
{
    ctx->settings.MultGetNums = "1";
    QStringList ids;
    for (int i = 0; i < 5; ++i) {
        serve("/w" + QString::number(i), chaptersOf("/w" + QString::number(i), 1, 2));
        ids << QString("00006%1").arg(i);
        addNovel(ids.last(), url("/w" + QString::number(i) + "/list.htm"), QString(), i + 1);
    }
    // Stops the run as soon as the third novel, 000062, is the current one. By then the first two
    // have stored two chapters each, which gives the four in the closing text.
    onYield = [this] {
        if (state.CurNovel.NovelID == "000062" && state.bIsDownloading)
            runner->mnuStop_Click();
    };
    view.selectedKey = "栏目";
    runner->UpdateNovelList(ids, 0);
    EXPECT_EQ(server.hits("/w3/list.htm"), 0);
    EXPECT_EQ(server.hits("/w4/list.htm"), 0);
    // Said as a stop, with what it stored and the novels it never updated (the third and the two after it).
    EXPECT_EQ(view.statuses.last(), "已停止更新，下载了4个新章节；3本小说未更新");
    EXPECT_TRUE(state.bIsStop);
    EXPECT_FALSE(state.bIsDownloading);
}

TEST_F(CommandsTest, TimerCountsMinutesAndLosesABusyTurn)
{
    serve("/tm", chaptersOf("/tm", 1, 1));
    addNovel("000070", url("/tm/list.htm"));
    // An interval that is no number must not count the minute at all, or a later valid value would
    // start from a wrong count.
    ctx->settings.IntervalTime = "abc";
    runner->tmrAutoRenew_Timer();
    EXPECT_EQ(state.RenewMinutes, 0);
    ctx->settings.IntervalTime = "3";
    // With an interval of 3 these two ticks only count; the next one is due.
    runner->tmrAutoRenew_Timer();
    runner->tmrAutoRenew_Timer();
    EXPECT_EQ(server.hits("/tm/list.htm"), 0);
    // The due tick meets a running download. The count goes back to 0 and nothing is fetched, so
    // the turn is dropped and not made up later.
    state.bIsDownloading = true;
    runner->tmrAutoRenew_Timer(); // busy: this turn is lost
    state.bIsDownloading = false;
    EXPECT_EQ(state.RenewMinutes, 0);
    EXPECT_EQ(server.hits("/tm/list.htm"), 0);
    int ticksDuringRun = 0;
    // Ticks again from inside the run. These ticks must neither start a second run within the
    // first nor be counted towards the next one; the limit of five keeps the handler from ticking
    // without end.
    onYield = [&] {
        if (state.bIsDownloading && ticksDuringRun < 5) {
            ++ticksDuringRun;
            runner->tmrAutoRenew_Timer(); // the window's timer keeps ticking meanwhile
        }
    };
    // Three ticks fill a whole interval, and the third starts the run within this loop.
    for (int i = 0; i < 3; ++i)
        runner->tmrAutoRenew_Timer();
    onYield = nullptr;
    EXPECT_EQ(ticksDuringRun, 5);
    EXPECT_EQ(server.hits("/tm/list.htm"), 1);
    // Still 0 although five ticks arrived during the run, so the next interval is a full one.
    EXPECT_EQ(state.RenewMinutes, 0);
    // A whole interval passes again, but while updating all is disabled the due tick must start
    // nothing, and the hit count stays at 1.
    runner->allReNewEnabled = [] { return false; };
    for (int i = 0; i < 3; ++i)
        runner->tmrAutoRenew_Timer();
    EXPECT_EQ(server.hits("/tm/list.htm"), 1);
}

TEST_F(CommandsTest, RunnerRefusesWithoutANovelAndReportsAFailedFetch)
{
    view.selectedKey = "栏目";
    runner->mnuReNew_Click();
    EXPECT_EQ(sink.messages.last(), update::UpdateRunner::selectNovelText());
    // The refusal comes before the controls are switched, so there is nothing to restore.
    EXPECT_EQ(view.enableCalls, 0);

    addNovel("000080", url("/missing/list.htm"));
    // A contents page that answers 404 must end the run cleanly: the reason is in the status, no
    // List.htm is written and the download flag is down again.
    server.addStatus("/missing/list.htm", 404);
    update("000080");
    EXPECT_EQ(view.statuses.last(), "更新小说《测试小说》失败：目录页不存在（HTTP 404）");
    EXPECT_TRUE(state.bIsGetFail);
    EXPECT_FALSE(QFile::exists(data.file("chm/000080/List.htm")));
    EXPECT_TRUE(state.bIsStop);
    EXPECT_FALSE(state.bIsDownloading);
}

TEST_F(CommandsTest, LogPagesShadeNovelGroupsAndKeepFailedAndWaitingApart)
{
    addNovel("000090", url("/l/a"), QString(), 1, "0", "甲书");
    addNovel("000091", url("/l/b"), QString(), 2, "0", "乙书");
    // Oldest first, so newest first reads A, B, B, A, A, A.
    for (const char* n : {"000090", "000090", "000090", "000091", "000091", "000090"})
        storeChapter(QString::fromLatin1(n), "章<" + QString::fromLatin1(n) + ">", "http://h/x", 1);
    // A length of 0 makes a failed chapter, and the empty QVariant in the next row a waiting one.
    // The latest log must leave out both, and the error and waiting logs must each show their own.
    storeChapter("000090", "失败章", "http://h/f", 2, QString(), 0);
    storeChapter("000090", "等待章", "http://h/w", 3, QString(), QVariant());
    download::DownloadLogPages& logs = service->logPages();

    QUrl shown;
    logs.navigate = [&](const QUrl& u) { shown = u; };
    logs.mnuDownLatest(100);
    EXPECT_EQ(shown, QUrl::fromLocalFile(data.file("recentdown.htm")));
    const QString page = core::charset::fromGbk(data.read("recentdown.htm"));
    EXPECT_TRUE(page.contains("<title>下载日志最近100章</title>"));
    // Cuts the page at each row's link. A piece that ends in a row tag holds the tag of the
    // following row, so its ending tells whether that row is shaded. The shade changes where the
    // novel changes: A plain, B shaded, A plain.
    QStringList starts;
    for (const QString& part : page.split("<td><a href=").mid(0))
        if (part.endsWith("<tr>") || part.endsWith("<tr bgcolor=#e0f3fe>"))
            starts << (part.endsWith("<tr>") ? "plain" : "shaded");
    EXPECT_EQ(starts, QStringList({"plain", "shaded", "shaded", "plain", "plain", "plain"}));
    EXPECT_TRUE(page.contains("《甲书》-章&lt;000090&gt;"));
    EXPECT_FALSE(page.contains("失败章"));
    EXPECT_FALSE(page.contains("等待章"));

    logs.mnuDownError();
    EXPECT_TRUE(core::charset::fromGbk(data.read("recentdown.htm")).contains("失败章"));
    EXPECT_FALSE(core::charset::fromGbk(data.read("recentdown.htm")).contains("等待章"));
    logs.mnuDownWait();
    EXPECT_TRUE(core::charset::fromGbk(data.read("recentdown.htm")).contains("等待章"));
    // storeChapter dates its rows today, so yesterday's log has no rows and must show the single
    // row for an empty log.
    logs.mnuDownYesterday();
    const QString empty = core::charset::fromGbk(data.read("recentdown.htm"));
    EXPECT_TRUE(empty.contains("<tr><td align=center colspan=4>无内容</td></tr>"));
    EXPECT_TRUE(empty.contains("下载日志昨日"));
}

TEST(ProgressPageTest, RowsCellsAndMarks)
{
    EXPECT_EQ(update::ProgressPage::row(0, "u0", "v0", "t<0>"),
              "<tr><td>u0</td><td>v0</td><td>t&lt;0&gt;</td><td align=center id=downloadview0></td></tr>\r\n");
    // With no rows the content is one cell across the three columns, so the table is not left
    // empty.
    EXPECT_EQ(update::ProgressPage::build("<title>[[BookName]]</title>[[Content]]", "书", QString()),
              "<title>书</title><tr><td colspan=3 align=center>没有新内容</td></tr>");
    QString html;
    // "downloadview1" is also the beginning of "downloadview10" and "downloadview11". A mark for 1
    // must match the whole number and leave the other two waiting.
    for (int n : {1, 10, 11})
        html += update::ProgressPage::row(n, "u", "v", "t");
    update::ProgressCellMarks marks;
    marks.mark(1, update::ProgressPage::queueDoneText());
    marks.mark(1, update::ProgressPage::failedText()); // the first state stays
    marks.apply(html);
    EXPECT_TRUE(html.contains("downloadview1>下载成功</td>"));
    EXPECT_TRUE(html.contains("downloadview10></td>"));
    EXPECT_TRUE(html.contains("downloadview11></td>"));
    update::RowBlocks blocks;
    // Adds the odd numbers from 249 down to 1. Rows are grouped by hundreds, so the joined text
    // gives 99 to 1 first, then 199 to 101, then 249 to 201, each group in the falling order in
    // which it was added.
    for (int n = 249; n >= 0; n -= 2)
        blocks.add(n, QString::number(n) + ",");
    EXPECT_TRUE(blocks.join().startsWith("99,97,")); // blocks in order, rows of a block in the order added
    EXPECT_LT(blocks.join().indexOf("101,"), blocks.join().indexOf("249,"));
}

TEST(ProgressPageTest, LongListsComeInBlocksThatOpenLikeTheTemplatesOwn)
{
    const QString model = update::ProgressPage::loadModel();
    const QString open = "<div class=\"pv-block\"><table class=\"pv-down\" cellspacing=\"0\" cellpadding=\"0\">";
    // The checks below count this opening tag, so the template must really contain it; either kind
    // of line end will do.
    ASSERT_TRUE(model.contains(open + "\r\n") || model.contains(open + "\n"));
    for (int count : {1, 100, 101, 250}) {
        QString rows;
        for (int n = 0; n < count; ++n)
            rows += update::ProgressPage::row(n, "u", "v", "t");
        const QString html = update::ProgressPage::build(model, "书", rows);
        SCOPED_TRACE(count);
        // Rounds up to whole blocks of 100: 1 and 100 rows give one block, 101 give two and 250
        // give three.
        EXPECT_EQ(html.count(open), (count + 99) / 100);
        EXPECT_EQ(html.count("</table></div>"), (count + 99) / 100);
        EXPECT_EQ(html.count("id=downloadview"), count);
        // Every block but the last holds exactly its share, and no block is empty.
        const QStringList blocks = html.split(open).mid(1);
        // The last block holds the remainder: for 250 rows the blocks hold 100, 100 and 250 - 2 *
        // 100 = 50.
        for (qsizetype b = 0; b < blocks.size(); ++b)
            EXPECT_EQ(blocks[b].count("<td align=center id=downloadview"),
                      b + 1 < blocks.size() ? 100 : count - b * 100);
        QString marked = html;
        update::ProgressCellMarks marks;
        // Rows are numbered from 0, so count - 1 is the last row. For the longer lists it lies in
        // a later block, which shows that marks reach past the first.
        marks.mark(count - 1, update::ProgressPage::queueDoneText());
        marks.apply(marked);
        EXPECT_TRUE(marked.contains(QString("downloadview%1>下载成功</td>").arg(count - 1)));
    }
    // A template of the user's own without the wrapper gets its rows as they are.
    QString rows;
    for (int n = 0; n < 250; ++n)
        rows += update::ProgressPage::row(n, "u", "v", "t");
    EXPECT_EQ(update::ProgressPage::build("<table>[[Content]]</table>", "书", rows), "<table>" + rows + "</table>");
}

// A long run records its marks and the page takes them in one pass when it is read: every waiting cell gets its
// first state whatever the order of the marks, a marked cell keeps its state, and marks for cells a page lacks
// change nothing.
TEST(ProgressPageTest, RecordedMarksReachEveryCellOfTheirPageOnce)
{
    const QString model = update::ProgressPage::loadModel();
    const auto page = [&model](const QList<qint64>& numbers) {
        QString rows;
        for (qint64 n : numbers)
            rows += update::ProgressPage::row(n, "u", "v", "t");
        return update::ProgressPage::build(model, "书", rows);
    };
    QList<qint64> numbers;
    for (qint64 n = 1; n <= 450; ++n)
        numbers << n;
    numbers << 1000 << 460 << 999; // re-queued rows after the new ones, in any order
    QString html = page(numbers);
    update::ProgressCellMarks marks;
    // Marks come in the reverse of the page's order. The first 200 are 999, 460, 1000 and then 450
    // down to 254; the rest, 253 down to 1, follow after the first apply.
    QList<qint64> order = numbers;
    std::reverse(order.begin(), order.end());
    for (qint64 n : order.mid(0, 200))
        marks.mark(n, n % 7 ? update::ProgressPage::queueDoneText() : update::ProgressPage::failedText());
    marks.apply(html); // a page read half-way through the run
    for (qint64 n : order.mid(200))
        marks.mark(n, n % 7 ? update::ProgressPage::queueDoneText() : update::ProgressPage::failedText());
    // Cell 200 was marked as done just above and that mark is not yet in the page, so this tests
    // the first state among marks still waiting to be applied.
    marks.mark(200, update::ProgressPage::failedText());  // the first state stays
    marks.mark(1000, update::ProgressPage::failedText()); // already in the page: it stays too
    marks.apply(html);
    // Applying uses up the marks, including the one for 1000 that found its cell already filled. A
    // leftover would be tried again on the next page.
    EXPECT_TRUE(marks.isEmpty());
    EXPECT_EQ(html.count(QRegularExpression("downloadview\\d+></td>")), 0);
    for (qint64 n : numbers) {
        const QString state = n % 7 ? update::ProgressPage::queueDoneText() : update::ProgressPage::failedText();
        EXPECT_TRUE(html.contains(QString("downloadview%1>%2</td>").arg(n).arg(state))) << n;
    }
    // 450 / 7 is 64 in whole numbers. A higher count would mean that one of the two late failure
    // marks had replaced a finished state.
    EXPECT_EQ(html.count("下载失败"), 450 / 7); // the multiples of 7 up to 448; 460, 999 and 1000 are not
    // A new page: marks for cells it lacks change nothing, its own cells are marked once.
    html = page({5, 6, 7});
    // The same object is used for a new page. Cell 6 is there and takes its mark; 8 is not, and
    // its mark must not land in another cell.
    marks.mark(6, update::ProgressPage::queueDoneText());
    marks.mark(8, update::ProgressPage::queueDoneText());
    const QString before = html;
    marks.apply(html);
    EXPECT_TRUE(html.contains("downloadview5></td>"));
    EXPECT_TRUE(html.contains("downloadview6>下载成功</td>"));
    EXPECT_TRUE(html.contains("downloadview7></td>"));
    EXPECT_EQ(html.count("下载成功"), 1);
    // The page grows by exactly one state text, which rules out any other change made by the mark
    // for the absent cell.
    EXPECT_EQ(html.size(), before.size() + update::ProgressPage::queueDoneText().size());
}

TEST(PictureTypeTest, TheProgressTextCountsTheChaptersStarted)
{
    using download::DownloadQueue;
    // The chapter being handled does not count as finished: number 1 of 4 gives (1 - 1) / 4 = 0%,
    // and number 4 of 10 gives (4 - 1) / 10 = 30%.
    EXPECT_EQ(DownloadQueue::progressText("第1章", 1, 4), "处理章节\"第1章\"中，总进度:0.00%");
    EXPECT_EQ(DownloadQueue::progressText("第1章", 4, 10), "处理章节\"第1章\"中，总进度:30.00%");
}

} // namespace
