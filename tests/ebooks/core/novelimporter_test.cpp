// Help-file, folder and local-file imports on real files: help files compiled by chmcmd, a real database, the real
// chapter and contents page writers.
#include "ebooks/chmfixture.h"
#include "ebooks/chmimportsource.h"
#include "ebooks/novelimporter.h"

#include "core/storage/fileroutines.h"
#include "core/library/jobjournal.h"
#include "core/library/novelqueries.h"
#include "core/text/stringroutines.h"
#include "core/text/charset.h"
#include "download/novelpagewriter.h"
#include "ebooksdb.h"
#include "core/html/markuptext.h"
#include "support/byteforms.h"
#include "support/markupforms.h"
#include "support/nottext.h"

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>

using ebooks::NovelImporter;

namespace {

// A chapter page of the program's shape: the body between its markers, neighbour links around it.
QByteArray chapterPage(const QString& title, const QString& body)
{
    return core::charset::toGbk(QStringLiteral("<html><head><title>") + title +
                                QStringLiteral("</title></head><body><a href=List.htm>目录</a>"
                                               "<!--BookContent Start-->") +
                                body + QStringLiteral("<!--BookContent End--><a href=Next.htm>下一页</a></body></html>"));
}


} // namespace

class NovelImporterTest : public EbooksDb
{
protected:
    void SetUp() override
    {
        EbooksDb::SetUp();
        QDir().mkpath(home.file("chm"));
    }
    NovelImporter importer()
    {
        NovelImporter::Hooks hooks;
        hooks.status = [this](const QString& t) { statuses << t; };
        hooks.stopRequested = [this] { return ++turns > stopAfter && stopAfter >= 0; };
        return NovelImporter(*ctx, hooks);
    }
    // The e-book this program makes of a novel: its contents page with volume rows and per-volume links, a page
    // per chapter named by the chapter's id (1.htm ... n.htm).
    QString programMadeBook(int n)
    {
        QVector<download::NovelPageWriter::ChapterEntry> entries;
        QList<chmtest::Page> pages;
        QList<chmtest::Entry> contents{{QStringLiteral("目录"), QStringLiteral("List.htm")}};
        for (int k = 1; k <= n; ++k) {
            entries.append({k, QStringLiteral("第%1章").arg(k), QString(k <= n / 2 ? "卷一" : "卷二")});
            pages.append({QStringLiteral("%1.htm").arg(k), chapterPage(entries.last().title, body(k))});
            contents.append({entries.last().title, pages.last().name});
        }
        const QString list = QStringLiteral("<html><body><CENTER>小说</CENTER><table>") +
                             download::NovelPageWriter::listRows(entries, 4, true) +
                             QStringLiteral("</table></body></html>");
        pages.prepend({QStringLiteral("List.htm"), core::charset::toGbk(list)});
        // The volume reading pages exist too: their links still make no chapters.
        pages.append({QStringLiteral("vol1.htm"), chapterPage("分卷阅读1", "卷")});
        pages.append({QStringLiteral("vol2.htm"), chapterPage("分卷阅读2", "卷")});
        const QString built = chmtest::build(home.file("src"), "novel", pages, chmtest::contentsFile(contents));
        // The e-book carries the novel's name.
        const QString named = home.file("小说.chm");
        return QFile::copy(built, named) ? named : QString();
    }
    static QString body(int k) { return QStringLiteral("〔%1〕的正文").arg(k); }
    // A help file named "stop" of five chapters, 第1章 … 第5章 (pages p1.htm … p5.htm).
    QString fiveChapterBook()
    {
        QList<chmtest::Page> pages;
        QList<chmtest::Entry> entries;
        for (int k = 1; k <= 5; ++k) {
            pages.append({QStringLiteral("p%1.htm").arg(k), "x"});
            entries.append({QStringLiteral("第%1章").arg(k), pages.last().name});
        }
        return chmtest::build(home.file("src"), "stop", pages, chmtest::contentsFile(entries));
    }
    QString chapterFile(qint64 id, const QString& novel = "000001")
    {
        return core::ReadTextFile(home.file("chm/" + novel + "/" + QString::number(id) + ".htm"));
    }

    QStringList statuses;
    int turns = 0;
    int stopAfter = -1;
};

TEST_F(NovelImporterTest, ProgramMadeEbookKeepsChaptersOrderVolumesAndBodies)
{
    const QString chm = programMadeBook(30);
    ASSERT_FALSE(chm.isEmpty());
    // New ids start at 5 while the pages are named 1.htm ... 30.htm: no page may be overwritten before it is read.
    for (int i = 0; i < 4; ++i)
        exec("insert into book_novelcontent(NovelID,Title,Displayorder) values('x','x',1)");
    exec("delete from book_novelcontent");
    category("01", "玄幻");

    const NovelImporter::Result r = importer().ImportChm(chm, "01");
    ASSERT_TRUE(r.done) << qPrintable(r.error);
    EXPECT_EQ(r.NovelID, "000001");
    EXPECT_EQ(statuses.last(), "chm文件导入完成");
    EXPECT_EQ(column("select NovelName||'|'||LB||'|'||bIsEnd||'|'||ListUrl from book_novel"),
              QStringList{"小说|01|1|" + chm});

    core::Recordset rs;
    ASSERT_TRUE(rs.open(ctx->DBConnection, "select ID, Title, Displayorder, Volume, WordNums from book_novelcontent "
                                           "order by Displayorder"));
    QMap<QString, qint64> idOfTitle;
    int k = 0;
    for (; !rs.atEnd(); rs.MoveNext()) {
        ++k;
        const qint64 id = rs.field(0).toLongLong();
        EXPECT_GE(id, 5);
        EXPECT_EQ(rs.field(1).toString(), QStringLiteral("第%1章").arg(k));
        // The per-volume links keep their places in the order: one before each volume.
        EXPECT_EQ(rs.field(2).toInt(), k <= 15 ? k + 1 : k + 2);
        EXPECT_EQ(rs.field(3).toString(), k <= 15 ? "卷一" : "卷二");
        EXPECT_GT(rs.field(4).toLongLong(), 0);
        const QString page = chapterFile(id);
        EXPECT_TRUE(page.contains(body(k))) << k;
        EXPECT_FALSE(page.contains(body(k == 1 ? 2 : 1))) << k;
        idOfTitle.insert(rs.field(1).toString(), id);
    }
    EXPECT_EQ(k, 30);

    // The contents page links every title to its new chapter, "2.htm" never touching "12.htm".
    const QString list = core::ReadTextFile(home.file("chm/000001/List.htm"));
    static const QRegularExpression link(QStringLiteral("href=\"(\\d+)\\.htm\">([^<]+)</A>"));
    int links = 0;
    for (auto it = link.globalMatch(list); it.hasNext(); ++links) {
        const auto m = it.next();
        EXPECT_EQ(m.captured(1).toLongLong(), idOfTitle.value(m.captured(2))) << qPrintable(m.captured(2));
    }
    EXPECT_EQ(links, 30);
    EXPECT_TRUE(list.contains("href=vol1.htm"));
    for (const QString& f : chmtest::filesBelow(home.file("chm/000001")))
        EXPECT_FALSE(f.endsWith(".part")) << qPrintable(f);
    EXPECT_TRUE(chmtest::filesBelow(home.file("temp")).isEmpty());
}

TEST_F(NovelImporterTest, PlainHelpFileGivesFlatChaptersInContentsOrder)
{
    const QString ansiPage = QStringLiteral("<html><body>甲乙</body></html>");
    const QString utf16Page = QStringLiteral("<html><head><meta http-equiv=Content-Type content=\"text/html; "
                                             "charset=unicode\"></head><body>丙丁鬥𠀀</body></html>");
    const QByteArray ansi = core::charset::toGbk(ansiPage);
    const QByteArray utf16 = core::charset::toUtf16LeWithBom(utf16Page);
    const QString hhc = chmtest::contentsFile({{"卷一", ""},
                                               {"第一章 &amp; x", "1.htm", 1},
                                               {"第二章", "2.htm", 1},
                                               {"卷二", ""},
                                               {"第三章", "3.htm", 1},
                                               {"丢失", "missing.htm", 1}});
    const QString chm = chmtest::build(home.file("src"), "plain", {{"1.htm", ansi}, {"2.htm", utf16}, {"3.htm", "c"}},
                                       hhc);
    ASSERT_FALSE(chm.isEmpty());
    const NovelImporter::Result r = importer().ImportChm(chm, "");
    ASSERT_TRUE(r.done) << qPrintable(r.error);
    // Entries count from the site-properties object; folder entries and missing pages make no chapter. Names are
    // attribute values: "&amp;" is "&". 字数 counts the characters each page's body shows (one beyond the BMP is
    // one), not its markup, whatever bytes its form takes.
    EXPECT_EQ(column("select Title||'|'||Displayorder||'|'||ifnull(Volume,'-')||'|'||WordNums from book_novelcontent "
                     "order by Displayorder"),
              QStringList({"第一章 & x|3|-|2", "第二章|4|-|4", "第三章|6|-|1"}));
    EXPECT_EQ(column("select ifnull(LB,'null') from book_novel"), QStringList{"null"});
    const QStringList ids = column("select ID from book_novelcontent order by Displayorder");
    EXPECT_EQ(home.read("chm/000001/" + ids[0] + ".htm"), ansi);
    const QByteArray second = home.read("chm/000001/" + ids[1] + ".htm");
    EXPECT_FALSE(second.startsWith("\xFF\xFE"));
    EXPECT_TRUE(core::charset::fromGbk(second).contains("丙丁鬥"));
    EXPECT_TRUE(core::charset::fromGbk(second).contains("charset=gb2312"));
    EXPECT_TRUE(QFile::exists(home.file("chm/000001/List.htm")));
}

TEST_F(NovelImporterTest, HostileNamesNeverReachOutsideTheWorkAndNovelFolders)
{
    home.write("outside.htm", "keep");
    home.write("chm/outside.htm", "keep");
    // A contents page of the program's shape whose links climb out of the novel folder.
    const QByteArray list = core::charset::toGbk(
        "<html><body><CENTER>坏</CENTER><a href=\"../../outside.htm\">一</a><a href=\"../outside.htm\">二</a>"
        "<a href=\"/etc/passwd\">三</a><a href=\"../../../etc/passwd\">四</a><a href=\"a.htm\">五</a></body></html>");
    const QString hhc = chmtest::contentsFile({{"坏", "..\\..\\x\\1.htm"}, {"五", "a.htm"}});
    const QString chm = chmtest::build(home.file("src"), "bad",
                                       {{"List.htm", list},
                                        {"a.htm", chapterPage("五", "五的正文")},
                                        {"zz/evil.htm", "evil"},
                                        {"a/zz/zz/x.htm", "x"}},
                                       hhc);
    ASSERT_TRUE(chmtest::patchBytes(chm, "/zz/evil.htm", "/../evil.htm"));
    ASSERT_TRUE(chmtest::patchBytes(chm, "/a/zz/zz/x.htm", "/a/../../x.htm"));
    const QStringList before = chmtest::filesBelow(home.path());

    const NovelImporter::Result r = importer().ImportChm(chm, "");
    ASSERT_TRUE(r.done) << qPrintable(r.error);
    EXPECT_EQ(column("select Title from book_novelcontent"), QStringList{"五"});
    EXPECT_EQ(home.read("outside.htm"), "keep");
    EXPECT_EQ(home.read("chm/outside.htm"), "keep");
    // Everything new lies in the novel's folder or the database's own files.
    for (const QString& f : chmtest::filesBelow(home.path()))
        if (!before.contains(f)) {
            EXPECT_TRUE(f.startsWith("chm/000001/") || f.startsWith("pim.mdb")) << qPrintable(f);
        }
}

TEST_F(NovelImporterTest, DamagedHelpFileEndsBeforeAnyRowAndAnOrphanFolderSurvives)
{
    home.write("chm/000001/List.htm", "<CENTER>旧</CENTER>");
    QList<chmtest::Page> pages;
    for (int k = 1; k <= 60; ++k) {
        QString text;
        for (int j = 0; j < 200; ++j)
            text += QStringLiteral("第%1段%2。").arg(k).arg(j);
        pages.append({QStringLiteral("%1.htm").arg(k), chapterPage(QString::number(k), text)});
    }
    const QString whole = chmtest::build(home.file("src"), "whole", pages, chmtest::contentsFile({{"1", "1.htm"}}));
    ASSERT_FALSE(whole.isEmpty());
    QFile::copy(whole, home.file("half.chm"));
    chmtest::truncateHalf(home.file("half.chm"));

    NovelImporter::Result r = importer().ImportChm(home.file("half.chm"), "");
    EXPECT_FALSE(r.done);
    EXPECT_TRUE(r.NovelID.isEmpty());
    ASSERT_FALSE(r.error.isEmpty());
    EXPECT_EQ(statuses.last(), r.error); // the status bar says what the message box will say
    EXPECT_EQ(column("select count(*) from book_novel"), QStringList{"0"});
    EXPECT_TRUE(chmtest::filesBelow(home.file("temp")).isEmpty());

    r = importer().ImportChm(whole, "");
    ASSERT_TRUE(r.done) << qPrintable(r.error);
    EXPECT_EQ(r.NovelID, "000002");
    EXPECT_EQ(home.read("chm/000001/List.htm"), "<CENTER>旧</CENTER>");
}

TEST_F(NovelImporterTest, StopKeepsTheChaptersStoredAndWritesTheContentsPage)
{
    const QString chm = fiveChapterBook();
    stopAfter = 2;
    const NovelImporter::Result r = importer().ImportChm(chm, "");
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(column("select Title from book_novelcontent order by Displayorder"), QStringList({"第1章", "第2章"}));
    EXPECT_TRUE(core::ReadTextFile(home.file("chm/000001/List.htm")).contains("第2章"));
    // The pages not imported keep their names.
    EXPECT_TRUE(QFile::exists(home.file("chm/000001/p3.htm")));
}

// The same stop when it comes because the program ends (a signal, a logout), for a help file and for a folder: what the
// import stored is undone, not kept, and the next start tells the user, who was not there to read it.
TEST_F(NovelImporterTest, AStopAsTheProgramEndsUndoesTheImportAndTheNextStartSaysSo)
{
    const QString chm = fiveChapterBook();
    for (int k = 1; k <= 5; ++k)
        home.write(QStringLiteral("in/%1.txt").arg(k), core::charset::toGbk(QStringLiteral("第%1章的正文").arg(k)));
    ctx->programEnding = true;
    for (const bool help : {true, false}) {
        SCOPED_TRACE(help ? "help file" : "folder");
        turns = 0;
        stopAfter = 2;
        const NovelImporter::Result r = help ? importer().ImportChm(chm, "") : importer().ImportFolder(home.file("in"), "");
        EXPECT_TRUE(r.stopped);
        EXPECT_TRUE(r.undone);
        EXPECT_FALSE(r.done);
        EXPECT_EQ(column("select count(*) from book_novel"), QStringList{"0"});
        EXPECT_EQ(column("select count(*) from book_novelcontent"), QStringList{"0"});
        QStringList folders = QDir(home.file("chm")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        folders.removeIf([](const QString& f) { return !core::IsWellFormedNovelID(f); });
        EXPECT_EQ(folders, QStringList()); // set aside for the sweep, with nothing of the novel's left in the library
        const QStringList told = core::RecoverInterruptedJobs(*ctx);
        EXPECT_EQ(told, QStringList{core::InterruptedImportText(help ? "stop" : "in")}) << qPrintable(told.join('|'));
        core::JobReportsTold(*ctx);
    }
}

// The pages are read straight from the help file: the folder of the first page gives the novel's folder, the files
// its chapters show come along unchanged (its other files do not), and nothing is unpacked anywhere else on the way.
TEST_F(NovelImporterTest, PagesOfTheFirstPagesFolderAreReadStraightFromTheHelpFile)
{
    const QByteArray picture("GIF89a\x01\x00\x01\x00\x00\xff", 12);
    const QString hhc = chmtest::contentsFile({{"一", "book/1.htm"}, {"二", "book/2.htm"}, {"三", "other/3.htm"}});
    const QString chm = chmtest::build(home.file("src"), "foldered",
                                       {{"book/1.htm", "<html><IMG SRC=\"img/a.gif\">1</html>"},
                                        {"book/2.htm", "<html><Link rel=stylesheet HREF=style.css>2</html>"},
                                        {"book/img/a.gif", picture},
                                        {"book/img/unused.gif", picture},
                                        {"book/style.css", "body{}"},
                                        {"book/other.htm", "<html>other</html>"},
                                        {"other/3.htm", "<html>3</html>"}},
                                       hhc);
    ASSERT_FALSE(chm.isEmpty());
    QStringList unpackedMeanwhile;
    NovelImporter::Hooks hooks;
    hooks.status = [&](const QString& t) {
        if (t.startsWith("正在导入文件中"))
            unpackedMeanwhile << chmtest::filesBelow(home.file("temp"));
    };
    const NovelImporter::Result r = NovelImporter(*ctx, hooks).ImportChm(chm, "");
    ASSERT_TRUE(r.done) << qPrintable(r.error);
    EXPECT_TRUE(unpackedMeanwhile.isEmpty()) << qPrintable(unpackedMeanwhile.join(' '));
    EXPECT_EQ(column("select Title from book_novelcontent order by Displayorder"), QStringList({"一", "二"}));
    const QStringList ids = column("select ID from book_novelcontent order by Displayorder");
    EXPECT_EQ(chmtest::filesBelow(home.file("chm/000001")),
              QStringList({ids[0] + ".htm", ids[1] + ".htm", "List.htm", "img/a.gif", "style.css"}));
    EXPECT_EQ(home.read("chm/000001/" + ids[1] + ".htm"), "<html><Link rel=stylesheet HREF=style.css>2</html>");
    EXPECT_EQ(home.read("chm/000001/img/a.gif"), picture);
}

// Another compiler's contents file is read as a browser reads it: values unquoted or single-quoted, an entry after an
// early-closed comment is one, an entry inside a comment is none; a page's tags likewise.
TEST_F(NovelImporterTest, ContentsOfOtherCompilersGiveTheEntriesABrowserReads)
{
    const QString hhc = QStringLiteral(
        "<HTML><BODY><UL>\r\n"
        "<!-- <LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"旧\"><param name=\"Local\" "
        "value=\"old.htm\"></OBJECT> -->\r\n"
        "<LI><OBJECT type=\"text/sitemap\"><param name=Name value=一><param name=Local value=1.htm></OBJECT>\r\n"
        "<LI><OBJECT type='text/sitemap'><param name='Name' value='二 &gt; 三'><param name='Local' value='2.htm'>"
        "</OBJECT>\r\n<!--><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"四\">"
        "<param name=\"Local\" value=\"3.htm\"></OBJECT>\r\n</UL></BODY></HTML>\r\n");
    const QString chm = chmtest::build(home.file("src"), "others",
                                       {{"1.htm", "<html><Link title='x > y' rel=stylesheet HREF=a.css>1</html>"},
                                        {"2.htm", "<html>2</html>"},
                                        {"3.htm", "<html>3</html>"},
                                        {"old.htm", "<html>old</html>"},
                                        {"a.css", "p{}"}},
                                       hhc);
    ASSERT_FALSE(chm.isEmpty());
    const NovelImporter::Result r = importer().ImportChm(chm, "");
    ASSERT_TRUE(r.done) << qPrintable(r.error);
    EXPECT_EQ(column("select Title from book_novelcontent order by Displayorder"), QStringList({"一", "二 > 三", "四"}));
    // A style sheet linked after a quoted ">" comes along.
    EXPECT_TRUE(QFile::exists(home.file("chm/000001/a.css")));
}

TEST_F(NovelImporterTest, HelpFileWithoutContentsButATempPageIsOneChapter)
{
    const QString chm = chmtest::build(home.file("src"), "one", {{"temp.htm", "<html>正文</html>"}}, QString());
    const NovelImporter::Result r = importer().ImportChm(chm, "");
    ASSERT_TRUE(r.done) << qPrintable(r.error);
    EXPECT_EQ(column("select Title from book_novelcontent"), QStringList{"正文"});
}

TEST_F(NovelImporterTest, FolderOfTextAndWebFilesBecomesANovelInNameOrder)
{
    home.write("in/b.txt", core::charset::toGbk("乙"));
    home.write("in/a.part1.txt", "x<y z&lt;\r\nw");
    const QByteArray c = core::charset::toGbk("<html>丙</html>");
    home.write("in/C.htm", c);
    home.write("in/d.html", core::charset::toUtf16LeWithBom("<html>丁</html>"));
    home.write("in/e.doc", "no");
    home.write("in/temp.htm", "scratch");
    QStringList created;
    NovelImporter::Hooks hooks;
    hooks.status = [this](const QString& t) { statuses << t; };
    hooks.novelCreated = [&](const QString& id, const QString& name) { created << id + "|" + name; };
    NovelImporter imp(*ctx, hooks);
    const NovelImporter::Result r = imp.ImportFolder(home.file("in/"), "");
    ASSERT_TRUE(r.done) << qPrintable(r.error);
    EXPECT_EQ(created, QStringList{"000001|in"});
    EXPECT_EQ(statuses.last(), "导入完成");
    EXPECT_EQ(column("select Title||'|'||Displayorder||'|'||ComeFrom from book_novelcontent order by Displayorder"),
              QStringList({"a|1|" + home.file("in/a.part1.txt"), "b|2|" + home.file("in/b.txt"),
                           "C|3|" + home.file("in/C.htm"), "d|4|" + home.file("in/d.html")}));
    EXPECT_EQ(column("select ListUrl from book_novel"), QStringList{home.file("in")});
    const QStringList ids = column("select ID from book_novelcontent order by Displayorder");
    // Text comes back as typed: "&lt;" stays four characters on the page.
    EXPECT_TRUE(chapterFile(ids[0].toLongLong()).contains("x&lt;y&nbsp;z&amp;lt;<br>\nw"));
    EXPECT_TRUE(chapterFile(ids[1].toLongLong()).contains("乙"));
    EXPECT_EQ(home.read("chm/000001/" + ids[2] + ".htm"), c);
    EXPECT_EQ(core::ReadTextFile(home.file("chm/000001/" + ids[3] + ".htm")), "<html>丁</html>");
    EXPECT_TRUE(QFile::exists(home.file("chm/000001/List.htm")));

    statuses.clear();
    home.write("pics/x.jpg", "jpg");
    const NovelImporter::Result none = imp.ImportFolder(home.file("pics"), "");
    EXPECT_EQ(none.error, "该文件夹中没有txt、htm或html文件");
    EXPECT_TRUE(none.NovelID.isEmpty());
    EXPECT_EQ(column("select count(*) from book_novel"), QStringList{"1"});
}

TEST_F(NovelImporterTest, TextFilesKeepTheirLinesWhateverTheirLineEnds)
{
    const std::pair<QString, QByteArray> files[] = {
        {"lf", "one\ntwo\n\nthree"}, {"crlf", "one\r\ntwo\r\n\r\nthree"}, {"cr", "one\rtwo\r\rthree"}};
    QStringList names;
    for (const auto& [name, bytes] : files) {
        home.write("in/" + name + ".txt", bytes);
        names << name + ".txt";
    }
    const QString lines = "one<br>\ntwo<br>\n<br>\nthree";
    ASSERT_TRUE(importer().ImportFolder(home.file("in"), "").done);
    for (const QString& id : column("select id from book_novelcontent where NovelID='000001'"))
        EXPECT_TRUE(chapterFile(id.toLongLong()).contains("Start-->" + lines + "<!--"))
            << qPrintable(chapterFile(id.toLongLong()));
    // Into a chosen novel too.
    QStringList paths;
    for (const QString& name : names)
        paths << home.file("in/" + name);
    const NovelImporter::Result r = NovelImporter(*ctx, {}).ImportLocalFiles("000001", paths);
    ASSERT_TRUE(r.done);
    const QStringList ids = column("select id from book_novelcontent where NovelID='000001'");
    ASSERT_EQ(ids.size(), 6);
    for (const QString& id : ids.mid(3))
        EXPECT_TRUE(chapterFile(id.toLongLong()).contains("Start-->" + lines + "<!--")) << qPrintable(id);
}

TEST_F(NovelImporterTest, LocalFilesAreAppendedInReverseOrderWithPicturesOnTheirOwnPages)
{
    exec("insert into book_novel(NovelID,NovelName,Displayorder) values('000001','书',1)");
    exec("insert into book_novelcontent(NovelID,Title,Displayorder) values('000001','旧',7)");
    const QByteArray jpeg("\xFF\xD8\xFF\xE0\0\x10JFIF", 10);
    home.write("pick/一.txt", core::charset::toUtf16LeWithBom("第一"));
    home.write("other/二.JPEG", jpeg);
    home.write("pick/三.htm", "<html>三</html>");
    QList<qint64> added;
    NovelImporter::Hooks hooks;
    hooks.chapterAdded = [&](qint64 id) { added << id; };
    // Files of two folders in one choice, each by its whole path; one that is not there is named.
    const NovelImporter::Result r =
        NovelImporter(*ctx, hooks)
            .ImportLocalFiles("000001", {home.file("pick/一.txt"), home.file("other/二.JPEG"), home.file("pick/无.txt"),
                                         home.file("pick/三.htm")});
    ASSERT_TRUE(r.done);
    EXPECT_EQ(r.skipped, QStringList{home.file("pick/无.txt") + "（文件不存在）"});
    EXPECT_EQ(column("select Title||'|'||Displayorder||'|'||ComeFrom from book_novelcontent where Displayorder>7 "
                     "order by ID"),
              QStringList({"三|8|" + home.file("pick/三.htm"), "二|9|" + home.file("other/二.JPEG"),
                           "一|10|" + home.file("pick/一.txt")}));
    ASSERT_EQ(added.size(), 3);
    const QString picture = "000001_" + QString::number(added[1]) + "_0.jpeg";
    EXPECT_EQ(home.read("chm/000001/" + picture), jpeg);
    EXPECT_TRUE(chapterFile(added[1]).contains("<center><img src=" + picture + " border=0></center>"));
    EXPECT_TRUE(chapterFile(added[2]).contains("第一"));
    EXPECT_EQ(home.read("chm/000001/" + QString::number(added[0]) + ".htm"), "<html>三</html>");
    EXPECT_TRUE(core::ReadTextFile(home.file("chm/000001/List.htm")).contains("一"));
}

// Every byte form of a file an import takes in, read by the one charset decision: the web page and the text file of a
// folder import (a text file has no declaration: the Big5 row, which only its declaration tells, is left out), and a
// page of a help file. Each comes out as its sample, a broken character as one U+FFFD, and the import says it is done.
TEST_F(NovelImporterTest, EveryByteFormOfAnImportedFileReadsAsItsSample)
{
    namespace bf = testsupport::byteforms;
    const auto pageHead = [](const QString& d) { return bf::htmlHead(d) + QStringLiteral("<p>"); };
    const auto textHead = [](const QString&) { return QStringLiteral("楔子\r\n"); };
    const auto stored = [&](const QString& novel, const QString& id) {
        QString text = core::DecodeHtmlEntities(core::DecodePage(home.read("chm/" + novel + "/" + id + ".htm")));
        return text.replace(QChar(0xA0), QLatin1Char(' '));
    };
    const QList<bf::Row> rows = bf::rows();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const bf::Row& row = rows[i];
        SCOPED_TRACE(row.name);
        const QString sample = bf::expectedSample(row);
        const QString folder = "in" + QString::number(i);
        home.write(folder + "/a.htm", bf::bytesOf(row, pageHead, "</p></body></html>"));
        if (!row.needsDeclaration)
            home.write(folder + "/b.txt", bf::bytesOf(row, textHead, "\r\n"));
        statuses.clear();
        const NovelImporter::Result r = importer().ImportFolder(home.file(folder), "");
        ASSERT_TRUE(r.done) << qPrintable(r.error);
        EXPECT_EQ(statuses.last(), "导入完成");
        const QStringList ids =
            column("select ID from book_novelcontent where NovelID=? order by Displayorder", {r.NovelID});
        ASSERT_EQ(ids.size(), row.needsDeclaration ? 1 : 2);
        EXPECT_TRUE(stored(r.NovelID, ids[0]).contains("<p>" + sample)) << qPrintable(stored(r.NovelID, ids[0]));
        if (!row.needsDeclaration) {
            EXPECT_TRUE(stored(r.NovelID, ids[1]).contains("楔子<br>\n" + sample))
                << qPrintable(stored(r.NovelID, ids[1]));
        }

        const QString chm = chmtest::build(home.file("src" + QString::number(i)), "b" + QString::number(i),
                                           {{"1.htm", bf::bytesOf(row, pageHead, "</p></body></html>")}},
                                           chmtest::contentsFile({{"天下", "1.htm"}}));
        ASSERT_FALSE(chm.isEmpty());
        const NovelImporter::Result help = importer().ImportChm(chm, "");
        ASSERT_TRUE(help.done) << qPrintable(help.error);
        const QStringList helpIds = column("select ID from book_novelcontent where NovelID=?", {help.NovelID});
        ASSERT_EQ(helpIds.size(), 1);
        EXPECT_EQ(column("select Title from book_novelcontent where NovelID=?", {help.NovelID}), QStringList{"天下"});
        EXPECT_TRUE(stored(help.NovelID, helpIds[0]).contains("<p>" + sample))
            << qPrintable(stored(help.NovelID, helpIds[0]));
    }
}

TEST(NovelImporterText, RelinkReplacesWholeAddressesOnly)
{
    const QString html = "<a href=\"2.htm\">a</a><a href=12.htm>b</a><a href='2.htm'>c</a><p>2.htm</p>"
                         "<a href=\"2.html\">d</a>";
    EXPECT_EQ(NovelImporter::Relink(html, {{"2.htm", "9.htm"}}),
              "<a href=\"9.htm\">a</a><a href=12.htm>b</a><a href='9.htm'>c</a><p>2.htm</p><a href=\"2.html\">d</a>");
    EXPECT_EQ(NovelImporter::TitleOfFile("a.b.txt"), "a");
    EXPECT_EQ(NovelImporter::TitleOfFile("plain"), "plain");
}

// A page made ANSI declares so in the meta elements the parser reads, and nowhere else.
TEST(NovelImporterText, AnAnsiPageDeclaresItsCharsetOnlyWhereThePageDeclaresIt)
{
    const QString page = "<html><head><meta charset=\"UTF-16LE\"><META http-equiv=Content-Type "
                         "content='text/html; charset=unicode'><meta name=x content=\"charset=utf-16\"></head><body>"
                         "<!-- <meta charset=utf-16> --><textarea><meta charset=utf-16></textarea>写 charset=utf-16 即可"
                         "</body></html>";
    EXPECT_EQ(ebooks::ChmImportSource::AnsiPage(page, "gb2312"),
              "<html><head><meta charset=\"gb2312\"><META http-equiv=Content-Type "
              "content='text/html; charset=gb2312'><meta name=x content=\"charset=gb2312\"></head><body>"
              "<!-- <meta charset=utf-16> --><textarea><meta charset=utf-16></textarea>写 charset=utf-16 即可"
              "</body></html>");
}

// An imported page's links are moved where a browser reads them, in every markup form: the links it shows follow their
// pages, an address in a comment, a textarea or a script stays as written, and the text is unchanged.
TEST(NovelImporterText, RelinkMovesTheLinksABrowserShowsInEveryMarkupForm)
{
    const auto links = [](const QString& html) {
        return testsupport::markupforms::valuesOf(html, QLatin1StringView("a"), QLatin1StringView("href"));
    };
    for (const auto& form : testsupport::markupforms::forms()) {
        SCOPED_TRACE(form.name);
        QHash<QString, QString> moved;
        QStringList expected;
        for (const auto& link : form.links) {
            moved.insert(link.href, "moved/" + link.href);
            expected << "moved/" + link.href;
        }
        const QStringList unshownLinks{"no1.html", "no2.html", "no3.html", "no4.html", "no5.html"};
        for (const QString& unshown : unshownLinks)
            moved.insert(unshown, "moved/" + unshown);
        const QString html = "<p>前</p>" + form.markup + "<p>后</p>";
        const QString relinked = NovelImporter::Relink(html, moved);
        EXPECT_EQ(links(relinked), expected);
        EXPECT_EQ(core::MarkupText(relinked), core::MarkupText(html));
        for (const QString& unshown : unshownLinks)
            EXPECT_EQ(relinked.count(unshown), html.count(unshown)) << qPrintable(unshown);
    }
}

// A help file's page has the addresses of the book's own files rewritten where a browser reads them, in every markup
// form: in its tags' attributes and in the style text of a style attribute or a <style> element; the same address in
// a comment, a textarea, a title, a script or the chapter's text stays, and the text is unchanged.
TEST(NovelImporterText, HelpFileAddressesAreRewrittenOnlyWhereABrowserReadsThemInEveryMarkupForm)
{
    namespace mf = testsupport::markupforms;
    const QStringList unshown{"no1.html", "no2.html", "no3.html", "no4.html", "no5.html", "no1.jpg", "no2.jpg",
                              "no3.jpg",  "no4.jpg",  "no5.jpg",  "t.jpg",    "u.jpg"};
    const QString tail = "<p>见 src=\"t.jpg\" 与 url(u.jpg)</p><div style=\"background: url('s.jpg')\">式</div>"
                         "<style>p { background: url(\"c.jpg\") } @import 'i.css';</style>";
    for (const auto& form : mf::forms()) {
        for (const QString& markup : {form.markup, mf::asPictures(form)}) {
            SCOPED_TRACE(std::string(form.name) + (markup == form.markup ? " as links" : " as pictures"));
            QHash<QString, QString> moved{{"s.jpg", "x/s.jpg"}, {"c.jpg", "x/c.jpg"}, {"i.css", "x/i.css"}};
            QStringList links, pictures;
            for (const auto& link : form.links) {
                // The book's files are named by the addresses as written.
                const QString written = QString(link.href).replace("&", "&amp;");
                const QString picture = QString(written).replace(".html", ".jpg");
                moved.insert(written, "x/" + written);
                moved.insert(picture, "x/" + picture);
                links << "x/" + link.href;
                pictures << "x/" + QString(link.href).replace(".html", ".jpg");
            }
            for (const QString& u : unshown)
                moved.insert(u, "x/" + u);
            const QString page = "<html><head><title>src=\"no1.jpg\"</title></head><body>" + markup + tail +
                                 "</body></html>";
            const QString rewritten = ebooks::ChmImportSource::RewriteAddresses(page, moved);
            if (markup == form.markup)
                EXPECT_EQ(mf::valuesOf(rewritten, QLatin1StringView("a"), QLatin1StringView("href")), links);
            else
                EXPECT_EQ(mf::valuesOf(rewritten, QLatin1StringView("img"), QLatin1StringView("src")), pictures);
            EXPECT_EQ(core::MarkupText(rewritten), core::MarkupText(page));
            for (const QString& u : unshown)
                EXPECT_EQ(rewritten.count("x/" + u), 0) << qPrintable(u);
            EXPECT_TRUE(rewritten.contains("<div style=\"background: url('x/s.jpg')\">")) << qPrintable(rewritten);
            EXPECT_TRUE(rewritten.contains("url(\"x/c.jpg\") } @import 'x/i.css';</style>")) << qPrintable(rewritten);
        }
    }
    EXPECT_EQ(ebooks::ChmImportSource::RewriteAddresses("<p>正文</p>", {{"a.jpg", "b.jpg"}}), "<p>正文</p>");
}

// A text file is judged by what it holds, in a folder import and in 导入本地文件: a picture's bytes make a picture
// chapter; compressed or random bytes and NULs are left out and named with their reason; UTF-16 without a mark,
// whatever it declares, is read as the text it is.
TEST_F(NovelImporterTest, TextFilesThatAreNoTextAreLeftOutWithTheirReason)
{
    namespace nt = testsupport::nottext;
    exec("insert into book_novel(NovelID,NovelName,Displayorder) values('000001','书',1)");
    const QString text = QStringLiteral("楔子\r\n第一章 山中天下大事\r\n");
    const QList<nt::Answer> rows = nt::answers(text, text);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const nt::Answer& row = rows[i];
        SCOPED_TRACE(row.name);
        const QString folder = "nt" + QString::number(i);
        home.write(folder + "/a.txt", row.bytes);
        for (bool whole : {true, false}) {
            SCOPED_TRACE(whole ? "folder import" : "导入本地文件");
            const NovelImporter::Result r = whole
                                                ? importer().ImportFolder(home.file(folder), "")
                                                : importer().ImportLocalFiles("000001", {home.file(folder + "/a.txt")});
            const QString novel = whole ? r.NovelID : QStringLiteral("000001");
            if (row.kind == nt::Kind::Text) {
                EXPECT_TRUE(r.skipped.isEmpty()) << qPrintable(r.skipped.join('\n'));
                ASSERT_EQ(r.chapters, 1);
                QString stored = core::DecodeHtmlEntities(
                    core::DecodePage(home.read("chm/" + novel + "/" + QString::number(r.lastId) + ".htm")));
                stored.replace(QChar(0xA0), QLatin1Char(' '));
                EXPECT_TRUE(stored.contains(QStringLiteral("第一章 山中天下大事"))) << qPrintable(stored);
                EXPECT_FALSE(stored.contains(QChar(0)));
                continue;
            }
            if (row.kind == nt::Kind::Picture) {
                EXPECT_TRUE(r.skipped.isEmpty()) << qPrintable(r.skipped.join('\n'));
                ASSERT_EQ(r.chapters, 1);
                const QString picture = novel + "_" + QString::number(r.lastId) + "_0" + row.extension;
                EXPECT_EQ(home.read("chm/" + novel + "/" + picture), row.bytes);
                EXPECT_TRUE(core::DecodePage(home.read("chm/" + novel + "/" + QString::number(r.lastId) + ".htm"))
                                .contains("<img src=" + picture + " border=0>"));
                continue;
            }
            EXPECT_EQ(r.chapters, 0);
            EXPECT_EQ(r.skipped, QStringList{home.file(folder + "/a.txt") + QStringLiteral("（") + nt::kFileReason +
                                             QStringLiteral("）")});
            EXPECT_EQ(column("select count(*) from book_novelcontent where ComeFrom=?", {home.file(folder + "/a.txt")}),
                      QStringList{"0"});
        }
    }
}

// A web page on disk that declares its charset is read in it, in a folder import and in 导入本地文件, however many
// stray control bytes it holds (a reader drops them); the same bytes without the declaration are no text.
TEST_F(NovelImporterTest, AnHtmFileThatDeclaresItsCharsetIsReadWhateverStrayControlsItHolds)
{
    exec("insert into book_novel(NovelID,NovelName,Displayorder) values('000001','书',1)");
    QString style;
    for (int i = 0; i < 40; ++i)
        style += QStringLiteral(".nav%1 a { color: #336699; }\n").arg(i);
    const auto page = [&](const QString& meta) {
        QByteArray bytes = ("<html><head>" + meta + "<style>" + style +
                            "</style></head><body><p>第一章 山中天下大事</p></body></html>")
                               .toUtf8();
        for (int k = 0; k < 4; ++k)
            bytes.insert(60 + 31 * k, '\0');
        return bytes;
    };
    home.write("declared/a.htm", page("<meta charset=\"utf-8\">"));
    home.write("bare/a.htm", page(""));
    for (bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "folder import" : "导入本地文件");
        const NovelImporter::Result r = whole ? importer().ImportFolder(home.file("declared"), "")
                                              : importer().ImportLocalFiles("000001", {home.file("declared/a.htm")});
        EXPECT_TRUE(r.skipped.isEmpty()) << qPrintable(r.skipped.join('\n'));
        ASSERT_EQ(r.chapters, 1);
        const QByteArray stored =
            home.read("chm/" + (whole ? r.NovelID : QStringLiteral("000001")) + "/" + QString::number(r.lastId) + ".htm");
        // Read as a page is read: in its charset, the controls dropped.
        const QString read = core::DecodePage(stored);
        EXPECT_TRUE(read.contains(QStringLiteral("第一章 山中天下大事")));
        EXPECT_FALSE(read.contains(QChar(0)));
    }
    const NovelImporter::Result bare = importer().ImportLocalFiles("000001", {home.file("bare/a.htm")});
    EXPECT_EQ(bare.chapters, 0);
    EXPECT_EQ(bare.skipped, QStringList{home.file("bare/a.htm") + QStringLiteral("（文件内容不是文本）")});
}
