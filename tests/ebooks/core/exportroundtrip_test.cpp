// Exports and e-books of pages the program itself wrote, read back: per-chapter and per-volume text files imported
// as a folder, the ".doc" read as HTML, e-books of novels with chapters that have no page, collections imported,
// and covers without a picture.
#include "core/text/chinesescript.h"
#include "core/storage/fileroutines.h"
#include "core/html/pagetitle.h"
#include "core/html/htmldocument.h"
#include "core/text/stringroutines.h"
#include "download/chapterpagewriter.h"
#include "download/novelpagewriter.h"
#include "download/pagetemplates.h"
#include "ebooks/chmcollection.h"
#include "ebooks/novelchm.h"
#include "ebooks/novelimporter.h"
#include "ebooks/textbookmaker.h"

#include "../awaitoutcome.h"
#include "../chmfile.h"
#include "ebooksdb.h"
#include "support/pageforms.h"

#include <QDir>

using namespace ebooks;
using ebookstest::ChmFile;
using ebookstest::gbk;

// Sends novels out and back in: chapters are stored by the program's own page writer, turned into
// text files, a ".doc" or a ".chm", then read or imported again and compared with what went in.
// The usual order is novel, storeChapters, writeList, build, import, since the pages need the
// novel's folder and the contents page needs the chapters. The build helpers wait for the outcome
// and leave the book in out/ under the name they were given. An import makes a new novel with new
// ids, so the tests look up its chapters by the id in the import result.
class ExportRoundTrip : public EbooksDb
{
protected:
    void SetUp() override
    {
        // The base goes first because it creates ctx, which the lines below use.
        EbooksDb::SetUp();
        ebooksIntoOut();
        ctx->settings.bIsVolumeSet = "1";
        // Pages in the program's first shipped style, as its own writer stores them, and the files they link.
        ASSERT_TRUE(download::PageTemplates::InstallPageFiles(*ctx));
        ctx->ArticleTemplate = download::PageTemplates::ReadModelTemplate("vbArticle1.htm");
    }
    // Chapter rows and their pages, written by the program's chapter writer (in one transaction: a long novel).
    QList<qint64> storeChapters(const QString& novelId, const QStringList& titles, const QStringList& volumes = {})
    {
        QList<qint64> ids;
        download::ChapterPageWriter pages(*ctx);
        ctx->DBConnection.beginTransaction();
        for (int i = 0; i < titles.size(); ++i) {
            // Displayorder counts from 1. QStringList::value gives an empty string past the end,
            // so volumes may be shorter than titles or left out. An empty volume leaves the
            // chapter in the one before: "上卷", "", "" puts three chapters into 上卷 once the book
            // has been built and imported.
            const qint64 id = ctx->DBConnection
                                  .exec("insert into book_novelcontent(NovelID,Title,Displayorder,Volume,bIsRead) "
                                        "values(?,?,?,?,'0')",
                                        {novelId, titles[i], i + 1, volumes.value(i)})
                                  .insertId;
            // Each chapter starts with a new copy of the id and an empty charset, so nothing left
            // in them by one call reaches the next.
            QString novel = novelId, charset;
            // ASSERT_TRUE compiles only in functions that return void. This one returns the ids,
            // so a failed write is noted and the loop goes on.
            EXPECT_TRUE(pages.WriteNovelFile(id, bodyOf(titles[i]), titles[i], novel, charset));
            ids << id;
        }
        ctx->DBConnection.commit();
        return ids;
    }
    // The body is HTML, so the title is escaped to show as plain text, and the line break gives a
    // second line to look for. The body repeats the title, which lets a test see that page and
    // title still belong together.
    static QString bodyOf(const QString& title) { return "正文：" + title.toHtmlEscaped() + "<br>第二行"; }
    // Reads the novel's record from the database first, so the novel row must exist, and the
    // chapters should be stored before the call if the page is to list them.
    void writeList(const QString& id)
    {
        core::NovelRecord rec;
        ASSERT_TRUE(core::LoadNovelRecord(*ctx, id, rec));
        download::ChapterPageWriter pages(*ctx);
        ASSERT_TRUE(download::NovelPageWriter(*ctx, pages).WriteListPage(rec));
    }
    // Hands BuildChm a callback and returns the outcome passed to it. The maker lives in this
    // call, so the wait has to end before the function returns. The book lands in out/ under the
    // novel's name.
    ChmBuild::Outcome buildNovel(const QString& id, const QString& name, const QString& cover = {})
    {
        NovelChm maker(*ctx, {}, {});
        return ebookstest::awaitOutcome(
            [&](auto done) { maker.BuildChm(id, name, "某人", {}, home.file("out/" + name + ".chm"), cover, done); });
    }
    // The picture and the cover page are separate choices: withCover true with an empty cover
    // gives a cover page without a picture.
    ChmBuild::Outcome buildCollection(const QString& name, const QStringList& ids, bool withCover,
                                      const QString& cover = {})
    {
        ChmCollection collection(*ctx, {}, {});
        return ebookstest::awaitOutcome(
            [&](auto done) { collection.Build(name, cover, withCover, ids, home.file("out/" + name + ".chm"), done); });
    }
    // The chapters of a novel in reading order, "title|volume".
    QStringList titlesOf(const QString& novelId)
    {
        // Joining text with NULL gives NULL in SQLite, so ifnull is what keeps the title of a
        // chapter without a volume: it reads "title|".
        return column("select Title || '|' || ifnull(Volume,'') from book_novelcontent where NovelID=? "
                      "order by Displayorder",
                      {novelId});
    }
    // Looks at the file before choosing the reader, because pages stored under the big5 setting
    // are UTF-16 and the others are not.
    QString pageOf(const QString& novelId, const QString& id)
    {
        const QString path = home.file("chm/" + novelId + "/" + id + ".htm");
        return core::IsUnicodeFile(path) ? core::ReadTextFileUnicode(path) : core::ReadTextFile(path);
    }
    // Takes the names from the contents file of the book, volumes and chapters in one flat list.
    // Cut at the quotes, <param name="Name" value="第1章"> has Name as part 1 and 第1章 as part 3.
    static QStringList contentsNames(const ChmFile& chm)
    {
        QStringList names;
        for (const QString& line : gbk(chm.read("/temp.hhc")).split("\r\n"))
            if (line.startsWith("<param name=\"Name\""))
                names << line.section('"', 3, 3);
        return names;
    }
};

TEST_F(ExportRoundTrip, ChaptersExportedOneFileEachComeBackInOrderPastAThousand)
{
    novel("000001", "长篇");
    QStringList titles;
    // One title has a dot in it, so an importer that cut the file name at the first dot would lose
    // "5倍". In the others arg() fills both %1 places with the same number.
    for (int i = 1; i <= 1205; ++i)
        titles << (i == 3 ? QString("第3章 1.5倍") : QString("第%1章 标题%1").arg(i));
    storeChapters("000001", titles);
    QDir().mkpath(home.file("pick"));
    const TextBookMaker::Result exported =
        TextBookMaker(*ctx, {}, {}).MakeTextBook("000001", TextBookMaker::Mode::Chapters, "", home.file("pick"));
    ASSERT_TRUE(exported.done);
    // With 1205 chapters the number takes four digits in each name, so the first file starts with
    // 0001 and not 001.
    EXPECT_TRUE(QFile::exists(home.file("pick/0001_第1章 标题1.txt")));
    EXPECT_TRUE(QFile::exists(home.file("pick/1205_第1205章 标题1205.txt")));

    const NovelImporter::Result imported = NovelImporter(*ctx, {}).ImportFolder(home.file("pick"), "");
    ASSERT_TRUE(imported.done) << qPrintable(imported.error);
    const QStringList ids =
        column("select id from book_novelcontent where NovelID=? order by Displayorder", {imported.NovelID});
    // Stops here on a wrong count, because the loop below indexes ids up to 1204.
    ASSERT_EQ(ids.size(), titles.size());
    QStringList back =
        column("select Title from book_novelcontent where NovelID=? order by Displayorder", {imported.NovelID});
    EXPECT_EQ(back, titles);
    // The first chapter, the one with the dot, chapters 999 and 1000 where the number gains a
    // digit, and the last.
    for (int i : {0, 2, 998, 999, 1204}) {
        const QString page = pageOf(imported.NovelID, ids[i]);
        EXPECT_EQ(core::PageTitleText(page), titles[i]) << i;
        // The part before the first space, such as 第3章, is enough to show that the text belongs to
        // this title.
        EXPECT_TRUE(page.contains("正文：" + titles[i].section(' ', 0, 0))) << qPrintable(page);
    }
}

TEST_F(ExportRoundTrip, FolderNamesSortByNumberAndOnlyTheProgramsNumbersAreTakenOff)
{
    // An export of an earlier version: three digits, then four.
    QStringList earlier, earlierTitles;
    // The files are listed from last to first and the titles prepended, so the expected order is
    // the reverse of the listing. The width of 3 is a minimum: 7 becomes 007 but 1001 keeps its
    // four digits. A plain name sort would put 1001 before 101.
    for (int i = 1001; i >= 1; --i) {
        earlier << QString("%1_章%2.txt").arg(i, 3, 10, QChar('0')).arg(i);
        earlierTitles.prepend(QString("章%1").arg(i));
    }
    const struct
    {
        QStringList files;  // as listed in the folder
        QStringList titles; // the chapters imported, in order
    } cases[] = {
        {earlier, earlierTitles},
        // Numbers the user gave: the names stay the titles.
        {{"10_c.txt", "2_b.txt", "1_a.txt"}, {"1_a", "2_b", "10_c"}},
        // A gap in the numbers: not an export of one novel.
        {{"001_a.txt", "003_c.txt"}, {"001_a", "003_c"}},
        // The volume files: 分卷10 after 分卷9.
        {{"书-分卷10-十.txt", "书-分卷1-一.txt", "书-分卷9-九.txt"}, {"书-分卷1-一", "书-分卷9-九", "书-分卷10-十"}},
    };
    // Numbers the folders in1, in2 and so on, so no case sees the files of another, and names the
    // failing case in the message.
    int n = 0;
    for (const auto& c : cases) {
        const QString folder = home.file(QString("in%1").arg(++n));
        // The write helper is given a path relative to the data folder, so the full path is turned
        // back into one. The content is the same for each file because only names and order are
        // compared.
        for (const QString& file : c.files)
            home.write(QDir(home.path()).relativeFilePath(folder + "/" + file), "x");
        const NovelImporter::Result r = NovelImporter(*ctx, {}).ImportFolder(folder, "");
        ASSERT_TRUE(r.done) << qPrintable(r.error);
        EXPECT_EQ(column("select Title from book_novelcontent where NovelID=? order by Displayorder", {r.NovelID}),
                  c.titles)
            << n;
    }
}

TEST_F(ExportRoundTrip, VolumeTextFilesOfTwelveVolumesComeBackInOrder)
{
    novel("000001", "书");
    QStringList titles, volumes;
    for (int v = 1; v <= 12; ++v) {
        // One chapter in each volume, so the export makes twelve files and the import gives one
        // chapter for each file.
        titles << QString("第%1章").arg(v);
        volumes << QString("卷%1").arg(v);
    }
    storeChapters("000001", titles, volumes);
    QDir().mkpath(home.file("vols"));
    ASSERT_TRUE(TextBookMaker(*ctx, {}, {}).MakeVolumeTexts("000001", home.file("vols")).done);
    // With twelve volumes the number has two digits, 01 to 12, so a plain name sort keeps the
    // order too.
    EXPECT_TRUE(QFile::exists(home.file("vols/书-分卷01-卷1.txt")));
    EXPECT_TRUE(QFile::exists(home.file("vols/书-分卷12-卷12.txt")));
    // The volume pages keep their names: the contents page links them so.
    EXPECT_TRUE(QFile::exists(home.file("chm/000001/vol1.htm")));

    const NovelImporter::Result r = NovelImporter(*ctx, {}).ImportFolder(home.file("vols"), "");
    ASSERT_TRUE(r.done);
    const QStringList ids =
        column("select id from book_novelcontent where NovelID=? order by Displayorder", {r.NovelID});
    ASSERT_EQ(ids.size(), 12);
    for (int v = 0; v < 12; ++v)
        EXPECT_TRUE(pageOf(r.NovelID, ids[v]).contains("正文：" + titles[v])) << v;
}

TEST_F(ExportRoundTrip, DocumentReadsBackWithTheTextsMarkupCharacters)
{
    novel("000001", "文档");
    // Holds real markup characters and the literal text "&amp;". Escaped for the page, that text
    // becomes "&amp;amp;", so reading must undo exactly one level: undoing none or two would show
    // something else.
    const QStringList titles = {"第1章 <标签> & 甲&amp;乙"};
    storeChapters("000001", titles);
    const TextBookMaker::Result r = TextBookMaker(*ctx, {}, {}).MakeTextBook("000001", TextBookMaker::Mode::Document);
    ASSERT_TRUE(r.done);
    const QByteArray bytes = home.read("out/文档.doc");
    EXPECT_TRUE(bytes.startsWith("<body>"));
    // The ".doc" is HTML in GBK. It is decoded and parsed before comparing, so the check is on the
    // text a reader sees and not on how it was escaped.
    const QString shown = core::HtmlDocument(gbk(bytes)).bodyInnerText();
    EXPECT_TRUE(shown.contains("正文：第1章 <标签> & 甲&amp;乙")) << qPrintable(shown);
    EXPECT_TRUE(shown.contains("第二行"));
    EXPECT_TRUE(shown.startsWith("文档")) << qPrintable(shown);
}

TEST_F(ExportRoundTrip, EbookLeavesOutChaptersWithoutAPageAndLinksTheirNeighbours)
{
    novel("000001", "缺页");
    // Chapters 1 to 3 belong to 上卷, 4 and 5 to 下卷. Chapter 4 carries the name 下卷 and is one of
    // those that lose their page below, so the volume has to survive without it.
    const QList<qint64> ids =
        storeChapters("000001", {"第1章", "第2章", "第3章", "第4章", "第5章"}, {"上卷", "", "", "下卷", ""});
    // Written while the five pages exist, so the stored contents page names chapters that the book
    // will have to leave out.
    writeList("000001");
    // A download that failed (no page) and one whose page is empty.
    QFile::remove(home.file("chm/000001/" + QString::number(ids[1]) + ".htm"));
    home.write("chm/000001/" + QString::number(ids[3]) + ".htm", "");
    // A chapter added in the workspace and never saved.
    exec("insert into book_novelcontent(NovelID,Title,Displayorder,Volume) values('000001','新章节1',6,'新分卷1')");

    ASSERT_EQ(buildNovel("000001", "缺页"), ChmBuild::Outcome::Done) << qPrintable(sink.messages.join("|"));
    // One message covers the whole build and names the missing chapters in reading order: the
    // removed page, the empty page and the chapter never saved.
    ASSERT_EQ(sink.messages.size(), 1);
    EXPECT_EQ(sink.messages[0], NovelChm::LeftOutMessage({"第2章", "第4章", "新章节1"}));
    EXPECT_TRUE(sink.messages[0].startsWith("电子书未收入3个章节")) << qPrintable(sink.messages[0]);
    ChmFile chm(home.file("out/缺页.chm"));
    ASSERT_TRUE(chm.isOpen());
    EXPECT_EQ(chm.deadLinks(), QStringList());
    // 下卷 now stands before 第5章, as its first chapter is gone. 新分卷1 gives no heading, because its
    // only chapter has no page.
    EXPECT_EQ(contentsNames(chm), QStringList({"上卷", "第1章", "第3章", "下卷", "第5章"}));
    EXPECT_FALSE(gbk(chm.read("/temp.hhk")).contains("第2章"));
    const auto page = [&](int i) { return gbk(chm.read("/chm/000001/" + QString::number(ids[i]) + ".htm")); };
    // The links skip the missing pages: chapter 1 leads on to 3, and chapter 3 back to 1 and on to
    // 5.
    EXPECT_TRUE(page(0).contains("href=\"" + QString::number(ids[2]) + ".htm\""));
    EXPECT_TRUE(page(2).contains("href=\"" + QString::number(ids[0]) + ".htm\""));
    EXPECT_TRUE(page(2).contains("href=\"" + QString::number(ids[4]) + ".htm\""));
    EXPECT_FALSE(gbk(chm.read("/chm/000001/List.htm")).contains("第2章"));
    EXPECT_TRUE(gbk(chm.read("/chm/000001/List.htm")).contains("第3章"));
    // The stored contents page still lists every chapter.
    EXPECT_TRUE(core::ReadTextFile(home.file("chm/000001/List.htm")).contains("第2章"));

    // Read back: the book holds the chapters that have a page, in order.
    const NovelImporter::Result r = NovelImporter(*ctx, {}).ImportChm(home.file("out/缺页.chm"), "");
    ASSERT_TRUE(r.done) << qPrintable(r.error);
    // The stored rows of chapters 3 and 5 have an empty volume, yet they come back with one: the
    // import takes it from the heading above them in the book.
    EXPECT_EQ(titlesOf(r.NovelID), QStringList({"第1章|上卷", "第3章|上卷", "第5章|下卷"}));

    // Nothing left with a page: nothing to build, and why.
    novel("000009", "全缺");
    // Only a row is added and the folder stays empty, so each chapter of this novel is left out
    // and the build has to fail.
    exec("insert into book_novelcontent(NovelID,Title,Displayorder) values('000009','空',1)");
    sink.messages.clear();
    EXPECT_EQ(buildNovel("000009", "全缺"), ChmBuild::Outcome::Failed);
    EXPECT_EQ(sink.messages, QStringList({"无内容\n" + NovelChm::LeftOutMessage({"空"})}));
}

TEST_F(ExportRoundTrip, CollectionImportedBackGivesEachNovelWithItsChapters)
{
    // One novel stored as UTF-16 pages (the big5 setting), one with a chapter without a page.
    QMap<QString, QStringList> stored;
    // A space and an "&" in the names, which must come back unchanged from the collection.
    const QStringList names = {"甲书", "乙 书", "丙&书"};
    for (int n = 0; n < 3; ++n) {
        const QString id = QString("00001%1").arg(n + 1);
        novel(id, names[n]);
        // The setting matters while the pages are being written. It goes back to gb2312 at the end
        // of each pass, so the build and the import run under gb2312 with UTF-16 pages among their
        // input.
        ctx->settings.charset = n == 0 ? "big5" : "gb2312";
        QStringList titles;
        for (int i = 1; i <= 4; ++i)
            titles << QString("%1第%2章").arg(n + 1).arg(i);
        const QList<qint64> ids = storeChapters(id, titles, {"卷一", "", "卷二", ""});
        writeList(id);
        // The third novel loses its second chapter. 卷一 stays, because the first chapter carries
        // its name.
        if (n == 2)
            QFile::remove(home.file("chm/" + id + "/" + QString::number(ids[1]) + ".htm"));
        ctx->settings.charset = "gb2312";
    }
    ASSERT_EQ(buildCollection("三书", {"000011", "000012", "000013"}, false), ChmBuild::Outcome::Done)
        << qPrintable(sink.messages.join("|"));
    // In a collection the chapter is named together with its novel, since chapters of several
    // novels share one message.
    EXPECT_EQ(sink.messages, QStringList({NovelChm::LeftOutMessage({"《丙&书》3第2章"})}));
    EXPECT_EQ(ChmFile(home.file("out/三书.chm")).deadLinks(), QStringList());

    const NovelImporter::Result r = NovelImporter(*ctx, {}).ImportChm(home.file("out/三书.chm"), "");
    ASSERT_TRUE(r.done) << qPrintable(r.error);
    ASSERT_EQ(r.novels.size(), 3);
    // For a collection the single id in the result is that of the first novel, and the list holds
    // them all.
    EXPECT_EQ(r.NovelID, r.novels[0].first);
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(r.novels[n].second, names[n]);
        EXPECT_EQ(column("select NovelName from book_novel where NovelID=?", {r.novels[n].first}),
                  QStringList{names[n]});
    }
    EXPECT_EQ(titlesOf(r.novels[0].first), QStringList({"1第1章|卷一", "1第2章|卷一", "1第3章|卷二", "1第4章|卷二"}));
    EXPECT_EQ(titlesOf(r.novels[1].first), QStringList({"2第1章|卷一", "2第2章|卷一", "2第3章|卷二", "2第4章|卷二"}));
    EXPECT_EQ(titlesOf(r.novels[2].first), QStringList({"3第1章|卷一", "3第3章|卷二", "3第4章|卷二"}));
    const QStringList ids =
        column("select id from book_novelcontent where NovelID=? order by Displayorder", {r.novels[1].first});
    EXPECT_TRUE(pageOf(r.novels[1].first, ids[2]).contains("正文：2第3章<br>第二行"));
    EXPECT_TRUE(core::ReadTextFile(home.file("chm/" + r.novels[2].first + "/List.htm")).contains("3第4章"));
    // The UTF-16 pages of the big5 novel read back as they were written.
    const QStringList first =
        column("select id from book_novelcontent where NovelID=? order by Displayorder", {r.novels[0].first});
    // Under the big5 setting the text was converted to the other Chinese script when stored, so
    // the expected text goes through the same conversion.
    EXPECT_TRUE(pageOf(r.novels[0].first, first[0]).contains(core::ConvertChineseScript("正文：1第1章", true)));
}

TEST_F(ExportRoundTrip, CoversWithoutAPictureShowNoPictureAtAll)
{
    // The fixture's setup turns the cover off; this test is about covers, so it turns it on again.
    ctx->settings.bIsChmDefine = "1";
    novel("000001", "无图", QVariant(), "某人", {}, {});
    storeChapters("000001", {"一"});
    writeList("000001");
    novel("000002", "失图", QVariant(), "某人", {}, "gone.jpg"); // names a picture that is not there
    storeChapters("000002", {"二"});
    writeList("000002");
    novel("000003", "有图", QVariant(), "某人", {}, "c.jpg");
    home.write("chm/000003/c.jpg", "JPEG");
    storeChapters("000003", {"三"});
    writeList("000003");

    // Two ways to have no picture: no name at all, and a name whose file is not in the novel's
    // folder.
    for (const auto& [id, name, picture] :
         {std::tuple{"000001", "无图", ""}, std::tuple{"000002", "失图", "gone.jpg"}}) {
        ASSERT_EQ(buildNovel(id, name, picture), ChmBuild::Outcome::Done) << qPrintable(sink.messages.join("|"));
        ChmFile chm(home.file(QString("out/%1.chm").arg(name)));
        const QString cover = gbk(chm.read(QString("/chm/%1/Index.htm").arg(id)));
        EXPECT_TRUE(cover.contains(name)) << qPrintable(cover);
        EXPECT_FALSE(cover.contains("<img", Qt::CaseInsensitive)) << qPrintable(cover);
        // With no picture to put in, the placeholder itself must vanish too and not show as text.
        EXPECT_FALSE(cover.contains("[[BookImg]]"));
        EXPECT_EQ(chm.deadLinks(), QStringList());
    }
    // The counterpart: a picture that exists does show, so the checks above cannot pass merely
    // because covers never have one.
    ASSERT_EQ(buildNovel("000003", "有图", "c.jpg"), ChmBuild::Outcome::Done);
    EXPECT_TRUE(gbk(ChmFile(home.file("out/有图.chm")).read("/chm/000003/Index.htm")).contains("<img src=\"c.jpg\""));

    // A collection without a cover picture, of novels with and without one.
    ASSERT_EQ(buildCollection("合集", {"000001", "000002", "000003"}, true), ChmBuild::Outcome::Done)
        << qPrintable(sink.messages.join("|"));
    ChmFile chm(home.file("out/合集.chm"));
    EXPECT_EQ(chm.deadLinks(), QStringList());
    EXPECT_FALSE(gbk(chm.read("/chm/CollectionIndex.htm")).contains("<img", Qt::CaseInsensitive));
    const QString list = gbk(chm.read("/chm/CollectionList.htm"));
    // Exactly one picture for three novels: 000003 is linked through its picture, the other two
    // through their names. The paths are relative to /chm/, where the list page lies, hence
    // 000003/c.jpg.
    EXPECT_EQ(list.count("<img"), 1) << qPrintable(list);
    EXPECT_TRUE(list.contains("<a href=000003/List.htm><img src=\"000003/c.jpg\""));
    EXPECT_TRUE(list.contains("<a href=000001/List.htm>无图</a>"));
    EXPECT_TRUE(list.contains("<a href=000002/List.htm>失图</a>"));
}

// An e-book of a novel whose chapters are stored in every form the program stores a page in, imported back: every
// chapter's text comes back as it was, whatever form its page had.
TEST_F(ExportRoundTrip, EbookOfEveryStoredFormComesBackWithEachText)
{
    // This local hides the fixture's novel() for the rest of the test. It brings its own chapters
    // and the body expected of each one.
    const testsupport::pageforms::Novel novel(*ctx, "000151", "天下");
    ASSERT_TRUE(novel.ok);
    writeList(novel.id);
    ASSERT_EQ(buildNovel(novel.id, "天下"), ChmBuild::Outcome::Done) << qPrintable(sink.messages.join("|"));
    const NovelImporter::Result r = NovelImporter(*ctx, {}).ImportChm(home.file("out/天下.chm"), "");
    ASSERT_TRUE(r.done) << qPrintable(r.error);
    const QStringList ids =
        column("select id from book_novelcontent where NovelID=? order by Displayorder", {r.NovelID});
    ASSERT_EQ(ids.size(), novel.chapters.size());
    for (int i = 0; i < ids.size(); ++i) {
        // Uses the general page reader and not pageOf, which chooses between just two readers,
        // because the pages were stored in many forms.
        const QString page = core::ReadPageFile(home.file("chm/" + r.NovelID + "/" + ids[i] + ".htm"));
        // Compares the whole body, not a part of it, and a failure names the form of the page
        // through "what".
        EXPECT_EQ(testsupport::pageforms::bodyOf(page), novel.chapters[i].body) << novel.chapters[i].what;
    }
}

// The program's own e-book gives back every volume name as written: brackets, quotes, "&" and what looks like a
// reference or a tag included, also characters GBK lacks and beyond the BMP.
TEST_F(ExportRoundTrip, VolumeNamesComeBackAsWrittenFromTheProgramsOwnEbook)
{
    // Each chapter opens a volume of its own. The literal "&amp;" must return as those five
    // characters and <i> as text, so names have to be escaped once on the way out and unescaped
    // once on the way in.
    const QStringList volumes{"第二卷 Tom's & <i>", "卷[三] \"引\" <b>x</b>", "第四卷 &amp; 한𝔄"};
    novel("000152", "卷名");
    storeChapters("000152", {"第一章", "第二章", "第三章"}, volumes);
    writeList("000152");
    ASSERT_EQ(buildNovel("000152", "卷名"), ChmBuild::Outcome::Done) << qPrintable(sink.messages.join("|"));
    const NovelImporter::Result r = NovelImporter(*ctx, {}).ImportChm(home.file("out/卷名.chm"), "");
    ASSERT_TRUE(r.done) << qPrintable(r.error);
    EXPECT_EQ(titlesOf(r.NovelID), QStringList({"第一章|" + volumes[0], "第二章|" + volumes[1], "第三章|" + volumes[2]}));
}
