#include "download/chapterpagewriter.h"
#include "download/novelpagewriter.h"
#include "download/pagetemplates.h"

#include "core/storage/fileroutines.h"
#include "core/storage/novelrecord.h"
#include "core/tasks/task.h"
#include "downloadfixture.h"
#include "support/waitfor.h"

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using downloadtest::kNovel;
using Entry = download::NovelPageWriter::ChapterEntry;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString cell(int id, const QString& title, int width = 50)
{
    return QStringLiteral("<TD width=%1% align=left>&nbsp;<A href=\"%2.htm\">%3</A></CENTER></TD>")
        .arg(width)
        .arg(id)
        .arg(title);
}

QString heading(const QString& name, int colspan, int volume, bool link = true)
{
    QString h = QStringLiteral("<tbody><TR><td bgcolor=#F6F6F6 align=center colspan=%1>%2").arg(colspan).arg(name);
    if (link)
        h += QStringLiteral("  [ <a href=vol%1.htm>分卷阅读</a> ]").arg(volume);
    return h + QStringLiteral("</td></TR>") + kCrLf;
}

} // namespace

class NovelPageWriterTest : public downloadtest::DownloadFixture
{
protected:
    void SetUp() override
    {
        DownloadFixture::SetUp();
        pages = std::make_unique<download::ChapterPageWriter>(*ctx);
        writer = std::make_unique<download::NovelPageWriter>(*ctx, *pages);
    }
    void addChapter(const QString& title, const QString& volume, int order)
    {
        ASSERT_TRUE(ctx->DBConnection.exec(
            QStringLiteral("insert into book_novelcontent(NovelID,Title,Volume,displayorder) values(?,?,?,?)"),
            {kNovel, title, volume.isNull() ? QVariant() : QVariant(volume), order}));
    }
    // The contents page written for a novel of that name, with nothing else known of it.
    QString listPageOf(const QString& name)
    {
        core::NovelRecord novel;
        novel.NovelID = kNovel;
        novel.NovelName = name;
        EXPECT_TRUE(writer->WriteListPage(novel));
        return readGbk(QStringLiteral("chm/000003/List.htm"));
    }
    std::unique_ptr<download::ChapterPageWriter> pages;
    std::unique_ptr<download::NovelPageWriter> writer;
};

TEST_F(NovelPageWriterTest, FiveChaptersTwoPerLineWithoutVolumes)
{
    QVector<Entry> chapters;
    for (int i = 1; i <= 5; ++i)
        chapters.push_back({i, QStringLiteral("t%1").arg(i), QString()});
    const QString expected = heading(QStringLiteral("正文"), 2, 1) + QStringLiteral("<TR>") + cell(1, "t1") +
                             cell(2, "t2") + QStringLiteral("</TR>") + kCrLf + QStringLiteral("<TR>") + cell(3, "t3") +
                             cell(4, "t4") + QStringLiteral("</TR>") + kCrLf + QStringLiteral("<TR>") + cell(5, "t5");
    EXPECT_EQ(download::NovelPageWriter::listRows(chapters, 2, true), expected);
}

TEST_F(NovelPageWriterTest, VolumesCloseTheOpenRowWithEmptyCells)
{
    const QVector<Entry> chapters = {{1, "a1", "A"}, {2, "a2", "A"}, {3, "a3", ""}, {4, "a4", "A"}, {5, "b1", "B"}};
    const QString empty = QStringLiteral("<TD width=33%>&nbsp;</TD>");
    const QString expected = heading("A", 3, 1) + "<TR>" + cell(1, "a1", 33) + cell(2, "a2", 33) + cell(3, "a3", 33) +
                             "</TR>" + kCrLf + "<TR>" + cell(4, "a4", 33) + empty + empty + "</TR>" + kCrLf +
                             heading("B", 3, 2) + "<TR>" + cell(5, "b1", 33);
    EXPECT_EQ(download::NovelPageWriter::listRows(chapters, 3, true), expected);
}

// The rows go in groups of about a hundred chapters (each a block the web engine lays out only once it comes into
// sight), counted from each volume's heading, every group beginning with a whole row.
TEST_F(NovelPageWriterTest, RowsComeInGroupsOfAboutAHundredChapters)
{
    struct Case
    {
        int perLine, chapters, volumeFrom, groups; // volumeFrom: the first chapter of a second volume, or 0
    };
    const Case cases[] = {{2, 100, 0, 1}, {2, 101, 0, 2}, {2, 250, 0, 3}, {3, 250, 0, 3},
                          {10, 250, 0, 3}, {1, 250, 0, 3}, {2, 250, 151, 3}, {2, 250, 121, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 a line, %2 chapters, a volume from %3").arg(c.perLine).arg(c.chapters)
                         .arg(c.volumeFrom).toStdString());
        QVector<Entry> chapters;
        for (int i = 1; i <= c.chapters; ++i)
            chapters.push_back({i, QStringLiteral("t%1").arg(i),
                                c.volumeFrom && i >= c.volumeFrom ? QStringLiteral("B") : QString()});
        const QString rows = download::NovelPageWriter::listRows(chapters, c.perLine, false);
        EXPECT_EQ(rows.count(QStringLiteral("<tbody>")), c.groups);
        EXPECT_EQ(rows.count(QStringLiteral("<tbody><TR>")), c.groups);
        EXPECT_TRUE(rows.startsWith(QStringLiteral("<tbody>")));
    }
}

TEST_F(NovelPageWriterTest, UnnamedFirstChaptersGetTheMainHeadingAndVolumeOne)
{
    const QVector<Entry> chapters = {{1, "x", ""}, {2, "y", "卷二"}};
    const QString rows = download::NovelPageWriter::listRows(chapters, 1, true);
    EXPECT_TRUE(rows.startsWith(heading(QStringLiteral("正文"), 1, 1)));
    EXPECT_TRUE(rows.contains(heading(QStringLiteral("卷二"), 1, 2)));
    EXPECT_FALSE(download::NovelPageWriter::listRows(chapters, 1, false).contains(QStringLiteral("vol")));
}

TEST_F(NovelPageWriterTest, TitlesAndVolumesFromPagesAreEscaped)
{
    const QVector<Entry> chapters = {{1, " a <b ", "<script>x</script>"}};
    const QString rows = download::NovelPageWriter::listRows(chapters, 2, false);
    EXPECT_TRUE(rows.contains(QStringLiteral(">a&nbsp;&lt;b</A>")));
    EXPECT_FALSE(rows.contains(QStringLiteral("<script>")));
    EXPECT_TRUE(rows.contains(QStringLiteral("&lt;script&gt;x&lt;/script&gt;")));
}

TEST_F(NovelPageWriterTest, ListPageFromTheDatabaseWithPlaceholders)
{
    ctx->settings.ListPerLineNums = QStringLiteral("2");
    addChapter(QStringLiteral("第二章"), QString(), 2);
    addChapter(QStringLiteral("第一章"), QString(), 1);
    data.write(QStringLiteral("chm/000003/cover.jpg"), "x");
    core::NovelRecord novel;
    novel.NovelID = kNovel;
    novel.NovelName = QStringLiteral("书 名");
    novel.Author = QStringLiteral("作者");
    novel.Brief = QStringLiteral("简介\r\n第二行");
    novel.BookImg = ctx->theDir + QStringLiteral("chm/000003/cover.jpg");
    ASSERT_TRUE(writer->WriteListPage(novel));
    EXPECT_EQ(novel.BookImg, QStringLiteral("cover.jpg"));

    const QString page = readGbk(QStringLiteral("chm/000003/List.htm"));
    EXPECT_TRUE(page.contains(QStringLiteral("<title>书&nbsp;名</title>")));
    EXPECT_TRUE(page.contains(QStringLiteral("作者：作者")));
    EXPECT_TRUE(page.contains(QStringLiteral("内容简介：<br>\n简介<br>\n第二行")));
    EXPECT_TRUE(page.contains(QStringLiteral("<img src=\"cover.jpg\" height=125 width=100>")));
    // Display order, not insert order.
    EXPECT_LT(page.indexOf(QStringLiteral("2.htm\">第一章")), page.indexOf(QStringLiteral("1.htm\">第二章")));

    // A cover elsewhere keeps its path; a lower-case list.htm already there is the same page.
    QFile::rename(data.file("chm/000003/List.htm"), data.file("chm/000003/list.htm"));
    data.write(QStringLiteral("elsewhere/c.jpg"), "x");
    novel.BookImg = data.file(QStringLiteral("elsewhere/c.jpg"));
    ASSERT_TRUE(writer->WriteListPage(novel));
    EXPECT_TRUE(readGbk(QStringLiteral("chm/000003/list.htm"))
                    .contains(QStringLiteral("<img src=\"") + data.file(QStringLiteral("elsewhere/c.jpg")) + "\""));
    EXPECT_FALSE(exists(QStringLiteral("chm/000003/List.htm")));

    // A picture that is not there is left out rather than shown broken.
    for (const QString& missing : {QStringLiteral("/elsewhere/none.jpg"), QStringLiteral("none.jpg")}) {
        novel.BookImg = missing;
        ASSERT_TRUE(writer->WriteListPage(novel));
        EXPECT_FALSE(readGbk(QStringLiteral("chm/000003/list.htm")).contains(QStringLiteral("<img")))
            << qPrintable(missing);
    }
}

// A novel without an author: its contents page shows no "作者：" with nothing after it, in the shipped template and in
// the built-in one.
TEST_F(NovelPageWriterTest, ListPageOfANovelWithoutAnAuthorHasNoAuthorLine)
{
    addChapter(QStringLiteral("第一章"), QString(), 1);
    const QString page = listPageOf(QStringLiteral("无名氏"));
    EXPECT_TRUE(page.contains(QStringLiteral("无名氏")));
    EXPECT_FALSE(page.contains(QStringLiteral("作者"))) << qPrintable(page);
    QString builtIn = download::PageTemplates::builtInListTemplate();
    download::PageTemplates::fillAuthor(builtIn, QString());
    EXPECT_FALSE(builtIn.contains(QStringLiteral("作者")));
    QString named = download::PageTemplates::builtInListTemplate();
    download::PageTemplates::fillAuthor(named, QStringLiteral("甲"));
    EXPECT_TRUE(named.contains(QStringLiteral("作者：甲")));
}

TEST_F(NovelPageWriterTest, ListPageOfNovelWithoutChaptersAndUnknownStyle)
{
    ctx->settings.ArticleStyle = QStringLiteral("不存在的样式");
    const QString page = listPageOf(QStringLiteral("书"));
    EXPECT_TRUE(page.contains(QStringLiteral("书")));
    EXPECT_FALSE(page.contains(QStringLiteral("[[")));
}

TEST_F(NovelPageWriterTest, UserStyleListTemplateIsUsed)
{
    ctx->settings.ArticleStyle = QStringLiteral("我的");
    data.write(QStringLiteral("usermodel/我的/listmodel.htm"),
               core::charset::toGbk(QStringLiteral("<b>[[BookName]]</b>[[theDir]]|[[Content]]")));
    core::NovelRecord novel;
    novel.NovelID = kNovel;
    novel.NovelName = QStringLiteral("名");
    ASSERT_TRUE(writer->WriteListPage(novel));
    EXPECT_EQ(readGbk(QStringLiteral("chm/000003/List.htm")), QStringLiteral("<b>名</b>") + ctx->theDir + "|");
}

// A long novel's page goes out piece by piece as its rows are read: the same bytes as the page made whole from the
// same rows, across many pieces, volumes, escaped titles and characters GB cannot hold; rows that hold a
// placeholder have it filled, as in a page made whole.
TEST_F(NovelPageWriterTest, ALongPageWrittenPieceByPieceIsThePageMadeWhole)
{
    ctx->settings.ListPerLineNums = QStringLiteral("3");
    core::NovelRecord novel;
    novel.NovelID = kNovel;
    novel.NovelName = QStringLiteral("长篇");
    novel.Author = QStringLiteral("作者");
    for (const QString& odd : {QStringLiteral("第%1章 a&b <c> \U0001F600"), QStringLiteral("第%1章 [[BookName]]")}) {
        SCOPED_TRACE(odd.toStdString());
        ASSERT_TRUE(ctx->DBConnection.exec(QStringLiteral("delete from book_novelcontent")));
        QVector<Entry> entries;
        ctx->DBConnection.beginTransaction();
        for (int i = 1; i <= 3000; ++i) {
            const QString title = i % 997 == 0 ? odd.arg(i) : QStringLiteral("第%1章 风起云涌").arg(i);
            const QString volume = i % 250 == 1 ? QStringLiteral("第%1卷").arg(i / 250 + 1) : QString();
            const qint64 id = ctx->DBConnection
                                  .exec(QStringLiteral("insert into book_novelcontent(NovelID,Title,Volume,displayorder) "
                                                       "values(?,?,?,?)"),
                                        {kNovel, title, volume, i})
                                  .insertId;
            entries.push_back({id, title, volume});
        }
        ctx->DBConnection.commit();
        QString bookImg;
        const QString whole = download::NovelPageWriter::listPageText(
            download::PageTemplates::listTemplate(*ctx), ctx->theDir,
            download::NovelPageWriter::listRows(entries, 3, true), kNovel, novel.NovelName, novel.Author, QString(),
            bookImg);
        ASSERT_TRUE(writer->WriteListPage(novel));
        QFile written(data.file(QStringLiteral("chm/000003/List.htm")));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), core::EncodePage(whole, core::PageForm::Gbk));
    }
}

// In a run the page is made on a connection of its own: it holds the rows the run committed, and, while the run's
// transaction is still open, the rows it holds too (the page is then made on the run's own connection).
TEST_F(NovelPageWriterTest, ThePageWrittenBesideTheRunHoldsTheRunsRows)
{
    addChapter(QStringLiteral("第一章"), QString(), 1);
    core::NovelRecord novel;
    novel.NovelID = kNovel;
    novel.NovelName = QStringLiteral("名");
    QString committed, open;
    bool ended = false;
    core::startTask([&] {
        writer->WriteListPageAside(novel);
        committed = readGbk(QStringLiteral("chm/000003/List.htm"));
        ctx->DBConnection.beginTransaction();
        addChapter(QStringLiteral("第二章"), QString(), 2);
        writer->WriteListPageAside(novel);
        open = readGbk(QStringLiteral("chm/000003/List.htm"));
        ctx->DBConnection.commit();
        ended = true;
    });
    ASSERT_TRUE(testsupport::waitFor([&] { return ended; }, 30000));
    EXPECT_TRUE(committed.contains(QStringLiteral("第一章"))) << qPrintable(committed);
    EXPECT_TRUE(open.contains(QStringLiteral("第一章")) && open.contains(QStringLiteral("第二章"))) << qPrintable(open);
}

TEST_F(NovelPageWriterTest, VolumeAndFullTextPages)
{
    ASSERT_TRUE(writer->WriteVolumePage(QStringLiteral("卷文"), QStringLiteral("卷一"), kNovel, 1, false));
    const QString v1 = readGbk(QStringLiteral("chm/000003/vol1.htm"));
    EXPECT_EQ(v1, QStringLiteral("<meta content=\"text/html; charset=gb2312\"><!--Pelvora样式-->分卷阅读1-卷一"
                                 "<!--BookContent Start-->卷文<!--BookContent End--><a href=List.htm>"));
    ctx->ArticleTemplate =
        QStringLiteral("<!--Pelvora样式-->[[title]]|<!--BookContent Start-->[[Content]]<!--BookContent End-->|Prior.htm|"
                       "Next.htm");
    const auto page = [](const QString& title, const QString& links) {
        return "<!--Pelvora样式-->" + title + "|<!--BookContent Start-->" + QString(title.startsWith("全") ? "全部" : "c") +
               "<!--BookContent End-->|" + links;
    };
    ASSERT_TRUE(writer->WriteVolumePage(QStringLiteral("c"), QStringLiteral("v"), kNovel, 3, true));
    EXPECT_EQ(readGbk(QStringLiteral("chm/000003/vol3.htm")), page("分卷阅读3-v", "vol2.htm|List.htm"));
    ASSERT_TRUE(writer->WriteVolumePage(QStringLiteral("c"), QStringLiteral("v"), kNovel, 2, false));
    EXPECT_EQ(readGbk(QStringLiteral("chm/000003/vol2.htm")), page("分卷阅读2-v", "vol1.htm|vol3.htm"));
    ASSERT_TRUE(writer->WriteFullTextPage(QStringLiteral("全部"), kNovel));
    EXPECT_EQ(readGbk(QStringLiteral("chm/000003/all.htm")), page("全文阅读", "Prior.htm|Next.htm"));
}

// After a run that stored chapters after the last, the page on disk is continued by their rows: the same bytes as
// the page written whole, whatever the table's end (a row left open, a volume that follows, chapters without a
// volume, markup and characters GB cannot hold in the names). A page that is not the one the rows before them make
// is written whole.
TEST_F(NovelPageWriterTest, APageContinuedByNewChaptersIsThePageWrittenWhole)
{
    const auto numbered = [](int from, int to, const QString& volume) {
        QList<std::pair<QString, QString>> out;
        for (int i = from; i <= to; ++i)
            out.append({QStringLiteral("第%1章").arg(i), volume});
        return out;
    };
    struct Case
    {
        const char* what;
        int perLine;
        bool links;
        QList<std::pair<QString, QString>> before, added; // title, volume
    };
    const QString v1 = QStringLiteral("第一卷"), v2 = QStringLiteral("第二卷 <上>&\"下\""), none;
    const QString odd = QStringLiteral("卷\U0001F600");
    const QList<Case> cases = {
        {"a row left open", 2, true, {{"一", none}, {"二", none}, {"三", none}}, {{"四", none}, {"五", none}}},
        {"a volume follows", 2, true, {{"一", v1}, {"二", v1}, {"三", v1}}, {{"四", v1}, {"五", v2}, {"六", none}}},
        {"full rows, no links", 3, false, {{"一", v1}, {"二", v1}, {"三", v1}}, {{"四", none}, {"五", v2}}},
        {"one a line", 1, true, {{"一", v2}}, {{"二 &<b>", v2}, {"三", v1}}},
        {"unnamed first chapters, then 正文", 2, true, {{"一", none}}, {{"二", QStringLiteral("正文")}}},
        {"a name GB cannot hold", 2, true, {{"一", odd}}, {{"二", odd}, {"三\U0001F600", v1}}},
        {"across a group of rows", 2, true, numbered(1, 99, none), numbered(100, 260, none)},
        {"a group in a volume", 3, true, numbered(1, 150, v1), numbered(151, 200, v1) + numbered(201, 420, v2)},
    };
    core::NovelRecord novel;
    novel.NovelID = kNovel;
    novel.NovelName = QStringLiteral("名");
    const QString list = QStringLiteral("chm/000003/List.htm");
    const auto bytes = [&] {
        QFile f(data.file(list));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ctx->settings.ListPerLineNums = QString::number(c.perLine);
        ctx->settings.bIsVolumeSet = c.links ? QStringLiteral("1") : QStringLiteral("0");
        ASSERT_TRUE(ctx->DBConnection.exec(QStringLiteral("delete from book_novelcontent")));
        int order = 0;
        for (const auto& [title, volume] : c.before)
            addChapter(title, volume, ++order);
        ASSERT_TRUE(writer->WriteListPage(novel));
        for (const auto& [title, volume] : c.added)
            addChapter(title, volume, ++order);
        ASSERT_TRUE(writer->WriteListPageAside(novel, download::NovelPageWriter::NewChaptersAppended));
        const QByteArray continued = bytes();
        ASSERT_TRUE(writer->WriteListPage(novel));
        EXPECT_EQ(continued, bytes());
    }

    // The rows before the new chapters are taken from the page as it stands (a title edited in it stays)...
    ctx->settings.ListPerLineNums = QStringLiteral("2");
    ASSERT_TRUE(ctx->DBConnection.exec(QStringLiteral("delete from book_novelcontent")));
    addChapter(QStringLiteral("一"), v1, 1);
    addChapter(QStringLiteral("二"), v1, 2);
    ASSERT_TRUE(writer->WriteListPage(novel));
    data.write(list, bytes().replace(core::charset::toGbk(QStringLiteral(">一<")),
                                     core::charset::toGbk(QStringLiteral(">一（改）<"))));
    addChapter(QStringLiteral("三"), v1, 3);
    ASSERT_TRUE(writer->WriteListPageAside(novel, download::NovelPageWriter::NewChaptersAppended));
    EXPECT_TRUE(readGbk(list).contains(QStringLiteral("一（改）")));
    EXPECT_TRUE(readGbk(list).contains(QStringLiteral("三")));
    // (and a page that holds every row already is left as it is).
    ASSERT_TRUE(writer->WriteListPageAside(novel, download::NovelPageWriter::NewChaptersAppended));
    EXPECT_TRUE(readGbk(list).contains(QStringLiteral("一（改）")));

    // ...when the page is the one they make; else it is written whole: another name, a chapter put among the
    // earlier ones, no page.
    const QList<std::pair<const char*, std::function<void()>>> whole = {
        {"renamed", [&] { novel.NovelName = QStringLiteral("新名"); }},
        {"put among", [&] { addChapter(QStringLiteral("插"), v1, 0); }},
        {"no page", [&] { QFile::remove(data.file(list)); }},
    };
    for (const auto& [what, change] : whole) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(writer->WriteListPage(novel));
        data.write(list, bytes().replace(core::charset::toGbk(QStringLiteral(">一<")),
                                         core::charset::toGbk(QStringLiteral(">一（改）<"))));
        change();
        addChapter(QStringLiteral("后"), v1, 100);
        ASSERT_TRUE(writer->WriteListPageAside(novel, download::NovelPageWriter::NewChaptersAppended));
        const QByteArray written = bytes();
        EXPECT_FALSE(readGbk(list).contains(QStringLiteral("一（改）")));
        ASSERT_TRUE(writer->WriteListPage(novel));
        EXPECT_EQ(written, bytes());
    }
}

// A page continued by new chapters goes out aside and is moved into place: a reader that opened it before still reads
// the page it opened, whole, and a write that fails (the file-size limit, as a full disk) leaves the page as it was
// and reports the failure, with no temporary file left.
TEST_F(NovelPageWriterTest, APageContinuedByNewChaptersIsNeverSeenHalfWritten)
{
    core::NovelRecord novel;
    novel.NovelID = kNovel;
    novel.NovelName = QStringLiteral("名");
    const QString list = QStringLiteral("chm/000003/List.htm");
    for (int k = 1; k <= 50; ++k)
        addChapter(QStringLiteral("第%1章").arg(k), QString(), k);
    ASSERT_TRUE(writer->WriteListPage(novel));
    const QByteArray before = data.read(list);
    QFile held(data.file(list));
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));
    addChapter(QStringLiteral("第51章"), QString(), 51);
    ASSERT_TRUE(writer->WriteListPageAside(novel, download::NovelPageWriter::NewChaptersAppended));
    EXPECT_EQ(held.readAll(), before);
    const QByteArray continued = data.read(list);
    EXPECT_TRUE(core::charset::fromGbk(continued).contains(QStringLiteral("第51章")));

    const QString big = QStringLiteral("很长的章节名").repeated(2000);
    for (int k = 52; k <= 60; ++k)
        addChapter(big, QString(), k);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{rlim_t(continued.size() + 4096), rlim_t(continued.size() + 4096)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        download::NovelPageWriter childWriter(*ctx, *pages);
        const bool written = childWriter.WriteListPageAside(novel, download::NovelPageWriter::NewChaptersAppended);
        ::_exit(written ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(data.read(list), continued);
    EXPECT_EQ(QDir(data.file(QStringLiteral("chm/000003")))
                  .entryList({QStringLiteral(".*pvtmp*")}, QDir::Files | QDir::Hidden),
              QStringList());
}
