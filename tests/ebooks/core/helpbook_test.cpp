// The program's help file: the guide compiled from its pages (contents, pages, links that all lead somewhere), a
// guide built and read back through the help compiler, and the contents files of other help compilers.
#include "support/tempdatadir.h"
#include "support/testfolders.h"

#include "core/text/charset.h"
#include "core/programcontext.h"
#include "ebooks/chmcompiler.h"
#include "ebooks/helpbook.h"
#include "ebooks/helpproject.h"

#include <QDir>
#include <QRegularExpression>
#include <QUrl>
#include <gtest/gtest.h>

using ebooks::HelpBook;
using ebooks::HelpProject;

namespace {

// Tests the help book from three sides: the shipped guide is opened and its links followed, a
// small guide is built from source pages and read back, and contents lists are parsed straight
// from text. The first two need the chmcmd compiler and skip themselves without it, while the rest
// run in any case. Contents come back as a flat list in reading order, where level 0 is a main
// entry and level 1 an entry below it, so the tests compare titles level by level.
QString shippedHelp()
{
    return testsupport::shareDir() + QStringLiteral("/Pelvora.chm");
}

// Keeps the order of the contents but drops which entry a deeper one belongs to.
QStringList titles(const QList<HelpBook::Topic>& topics, int level)
{
    QStringList out;
    for (const HelpBook::Topic& t : topics) {
        if (t.level == level)
            out << t.title;
    }
    return out;
}

} // namespace

TEST(HelpBook, TheShippedGuideHasItsContentsAndNoDeadLink)
{
    if (ebooks::ChmCompiler::programPath().isEmpty())
        GTEST_SKIP() << "chmcmd (fp-utils) is not installed, so the build made no help file";
    HelpBook book;
    ASSERT_TRUE(book.open(shippedHelp())) << qPrintable(book.error());
    const QList<HelpBook::Topic> contents = book.contents();
    EXPECT_EQ(titles(contents, 0),
              (QStringList{"欢迎使用 Pelvora", "入门", "网站规则与规则编辑器", "搜索", "章节编辑", "电子书与导入",
                           "辅助菜单：设置与维护", "数据文件夹在哪里", "外部网址", "常见问题"}));
    EXPECT_EQ(titles(contents, 1), (QStringList{"添加小说", "为新网站设定正文标志", "更新小说", "阅读"}));
    EXPECT_EQ(book.startPage(), "index.htm");

    // Every page the contents name is in the file and decodes cleanly; every link of every page leads to a page or
    // picture of the file, or to the web.
    static const QRegularExpression link(QStringLiteral("(?:href|src)=\"([^\"]+)\""));
    int pages = 0;
    for (const HelpBook::Topic& t : contents) {
        ASSERT_TRUE(book.hasPage(t.page)) << qPrintable(t.page);
        const QString text = book.pageText(t.page);
        // A decoder puts the replacement character where bytes do not fit the encoding, so finding
        // none means the page was read in the right one.
        EXPECT_FALSE(text.contains(QChar::ReplacementCharacter)) << qPrintable(t.page);
        EXPECT_TRUE(text.contains("<title>")) << qPrintable(t.page);
        ++pages;
        for (auto it = link.globalMatch(text); it.hasNext();) {
            const QUrl href(it.next().captured(1));
            if (href.scheme() == "http" || href.scheme() == "https")
                continue;
            // A link counts from the folder of its page: "../index.htm" on common/edit.htm
            // resolves to help:/index.htm, and mid(1) drops the slash to give index.htm. A bare
            // "#part" resolves to the page itself, as path() leaves the fragment out.
            const QUrl target = QUrl("help:/" + t.page).resolved(href);
            EXPECT_TRUE(book.hasPage(target.path().mid(1))) << qPrintable(t.page + " → " + href.toString());
        }
    }
    // A lower limit, so the loop cannot pass by having visited nothing.
    EXPECT_GE(pages, 12);
    // The topics the text names: where the data lives, the outside addresses and the editor's own page.
    EXPECT_TRUE(book.pageText("datafolder.htm").contains("PELVORA_HOME"));
    EXPECT_TRUE(book.pageText("addresses.htm").contains("SiteSignUpdateUrl"));
    EXPECT_TRUE(book.pageText("common/edit.htm").contains("内容编辑器"));
}

TEST(HelpBook, AGuideBuiltFromItsPagesReadsBack)
{
    if (ebooks::ChmCompiler::programPath().isEmpty())
        GTEST_SKIP() << "chmcmd (fp-utils) is not installed";
    testsupport::TempDataDir dir;
    // Pages in the three encodings a help file meets: UTF-8, GBK declared as gb2312, UTF-16 with its mark.
    dir.write("src/contents.txt", "# comment\n首页|index.htm\n第二部分 & \"引号\"|a/b.htm\n  子页|a/c.htm\n");
    dir.write("src/index.htm", "<html><head><meta charset=\"utf-8\"><title>首页</title></head><body>镕 UTF-8"
                               "<a href=\"a/b.htm\">b</a></body></html>");
    dir.write("src/a/b.htm", core::charset::toGbk("<html><head><meta http-equiv=\"Content-Type\" "
                                                  "content=\"text/html; charset=gb2312\"></head><body>镕 GBK"
                                                  "</body></html>"));
    dir.write("src/a/c.htm", core::charset::toUtf16LeWithBom("<html><body>镕 UTF-16</body></html>"));
    // The length 8 is given for the signature and 64 bytes follow, which makes the 72 bytes
    // expected when the picture is read back.
    dir.write("src/a/pic.png", QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, 'x'));
    QString error;
    ASSERT_TRUE(HelpProject::Build(dir.file("src"), dir.file("stage"), dir.file("out/Book.chm"), &error))
        << qPrintable(error);

    HelpBook book;
    ASSERT_TRUE(book.open(dir.file("out/Book.chm"))) << qPrintable(book.error());
    const QList<HelpBook::Topic> contents = book.contents();
    ASSERT_EQ(contents.size(), 3);
    EXPECT_EQ(contents[1].title, "第二部分 & 引号"); // the compiler's contents lose quotes
    EXPECT_EQ(contents[1].page, "a/b.htm");
    EXPECT_EQ(contents[2].level, 1);
    EXPECT_EQ(book.startPage(), "index.htm");
    EXPECT_TRUE(book.pageText("index.htm").contains("镕 UTF-8"));
    EXPECT_TRUE(book.pageText("/a/b.htm").contains("镕 GBK"));
    // A page is found whatever the case of its path, and in the line above also with a leading
    // slash.
    EXPECT_TRUE(book.pageText("A/C.HTM").contains("镕 UTF-16"));
    EXPECT_EQ(book.resource("a/pic.png").size(), 72);
    EXPECT_TRUE(book.pageText("missing.htm").isEmpty());
}

TEST(HelpBook, ABadContentsListStopsTheBuild)
{
    testsupport::TempDataDir dir;
    dir.write("src/index.htm", "<html></html>");
    dir.write("outside.htm", "<html></html>");
    // The texts in "says" are parts of the expected messages. Four spaces after a main entry jump
    // from level 0 to level 2, which is refused. The file outside.htm does exist next to src, so
    // that entry is refused for leaving the folder and not for a missing file.
    const struct
    {
        QByteArray contents;
        const char* says;
    } cases[] = {
        {"首页 index.htm\n", "title|page"},
        {"首页|index.htm\n    深|index.htm\n", "level"},
        {"首页|missing.htm\n", "no such page"},
        {"首页|../outside.htm\n", "no such page"},
        {"# only a comment\n", "no entries"},
    };
    for (const auto& c : cases) {
        dir.write("src/contents.txt", c.contents);
        QList<HelpProject::Entry> entries;
        QString error;
        EXPECT_FALSE(HelpProject::ReadContents(dir.file("src"), entries, &error)) << c.contents.constData();
        EXPECT_TRUE(error.contains(c.says)) << qPrintable(error);
        // The same list must stop the whole build, and no book may be left behind.
        EXPECT_FALSE(HelpProject::Build(dir.file("src"), dir.file("stage"), dir.file("out.chm"), &error));
        EXPECT_FALSE(QFile::exists(dir.file("out.chm")));
    }
}

TEST(HelpBook, ContentsOfOtherHelpCompilers)
{
    // Five objects, of which three are entries: site properties describe the file, and an object
    // without a name has nothing to show. Tags and attributes vary in case and quoting as other
    // compilers write them.
    const QString hhc = QStringLiteral(
        "<OBJECT type=\"text/site properties\"><param name=\"Name\" value=\"not an entry\"></OBJECT>"
        "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"A &amp; B &#38472;\">"
        "<param name=\"Local\" value=\"ms-its:book.chm::/dir\\page.htm#part\"></OBJECT>"
        "<UL><li><object TYPE='text/sitemap'><PARAM NAME=Name VALUE=Inner><param name=\"Local\" value=\"/x.htm\">"
        "</object></UL>"
        "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"  heading  only \"></OBJECT>"
        "<LI><OBJECT type=\"text/sitemap\"><param name=\"Local\" value=\"nameless.htm\"></OBJECT></UL>");
    const QList<HelpBook::Topic> topics = HelpBook::ParseContents(hhc);
    ASSERT_EQ(topics.size(), 3);
    EXPECT_EQ(topics[0].title, "A & B 陈");
    // From "ms-its:book.chm::/dir\page.htm#part" the part up to "::/" is dropped, the backslash
    // becomes a slash, and "part" goes into the fragment.
    EXPECT_EQ(topics[0].page, "dir/page.htm");
    EXPECT_EQ(topics[0].fragment, "part");
    EXPECT_EQ(topics[0].level, 0);
    EXPECT_EQ(topics[1].title, "Inner");
    EXPECT_EQ(topics[1].page, "x.htm");
    // The level comes from the lists: the outer UL gives level 0 and the one inside it level 1.
    EXPECT_EQ(topics[1].level, 1);
    // Spaces at the ends go and a run of them becomes one. A heading without a page stays in the
    // list with an empty page.
    EXPECT_EQ(topics[2].title, "heading only");
    EXPECT_TRUE(topics[2].page.isEmpty());
    EXPECT_EQ(topics[2].level, 0);
}

// A contents file read as a browser reads it: an entry inside a comment is none, a ">" in a quoted title ends no
// tag, and an entry after an early-closed comment is one.
TEST(HelpBook, ContentsReadAsTheParserReadsThem)
{
    // By the HTML rules "<!-->" is a complete, empty comment, and "--!>" ends a comment as well as
    // "-->" does. So the entries for 丙 and 戊 lie outside any comment and count, while 旧 lies
    // inside one and does not.
    const QString hhc = QStringLiteral(
        "<UL><!-- <LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"旧\"></OBJECT> -->"
        "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"甲 > 乙\"><param name=\"Local\" "
        "value='a.htm'></OBJECT><!--><LI><OBJECT type=\"text/sitemap\"><param name=Name value=丙&lt;丁>"
        "<param name=Local value=b.htm></OBJECT><!-- x --!><LI><OBJECT type=\"text/sitemap\">"
        "<param name=\"Name\" value=\"戊\"><param name=\"Local\" value=\"c.htm\"></OBJECT><!-- 尾 --></UL>");
    const QList<HelpBook::Topic> topics = HelpBook::ParseContents(hhc);
    QStringList read;
    for (const HelpBook::Topic& t : topics)
        read << t.title + "|" + t.page;
    EXPECT_EQ(read, QStringList({"甲 > 乙|a.htm", "丙<丁|b.htm", "戊|c.htm"}));
}

TEST(HelpBook, TheShippedFileWinsOverOneInTheDataFolder)
{
    testsupport::TempDataDir dir;
    core::ProgramContext ctx(dir.file("data"));
    QDir().mkpath(dir.file("data"));
    QDir().mkpath(dir.file("share"));
    // The variable holds for the whole process, so it has to be cleared at the end or later tests
    // would look for the shipped files here. The checks are EXPECT and not ASSERT, so a failure
    // still reaches that line.
    qputenv("PELVORA_SHARE", dir.file("share").toLocal8Bit());
    EXPECT_EQ(HelpBook::FilePath(ctx), dir.file("share/Pelvora.chm")); // neither: the shipped place, said missing
    dir.write("data/Pelvora.chm", "x");
    // Only the data folder has the file now, so it is used. Once the shipped place has one too,
    // that one wins.
    EXPECT_EQ(HelpBook::FilePath(ctx), dir.file("data/Pelvora.chm"));
    dir.write("share/Pelvora.chm", "x");
    EXPECT_EQ(HelpBook::FilePath(ctx), dir.file("share/Pelvora.chm"));
    qunsetenv("PELVORA_SHARE");
}
