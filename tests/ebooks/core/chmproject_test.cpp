/*
 * Exact-text checks on the pieces a CHM project is put together from: window lines, project text,
 * contents and index entries, neighbour links, cover rows, output names and the header fix. Most
 * cases feed plain values to one builder and compare the string it returns, so a changed comma,
 * CRLF or escape fails here. Window and project text depend on settings, which chmSettings
 * prepares with a blank Chm section so that a case shows just the options it names. The header fix
 * is the one that works on disk, inside a temporary folder.
 */
#include "ebooks/chmbuild.h"
#include "ebooks/chmcollection.h"
#include "ebooks/chmcompiler.h"
#include "ebooks/chmproject.h"
#include "ebooks/novelchm.h"

#include "core/settings.h"
#include "support/tempdatadir.h"

#include <gtest/gtest.h>

using namespace ebooks;
using namespace ebooks::chmproject;

namespace {
// Settings whose Chm section holds nothing but the given values. Names must exist in the key
// table, as the result of findKey is dereferenced unchecked.
core::Settings chmSettings(std::initializer_list<std::pair<const char*, const char*>> on)
{
    // Clearing comes before the assignments below; the other way round it would wipe them. Without
    // it the section's starting values would leak into the expected lines.
    core::Settings s;
    for (const core::Settings::Key& key : core::Settings::keys()) {
        if (QLatin1String(key.section) == QLatin1String("Chm"))
            s.value(key) = QString();
    }
    for (const auto& [name, value] : on)
        s.value(*core::Settings::findKey(QString::fromLatin1(name))) = QString::fromUtf8(value);
    return s;
}
} // namespace

TEST(ChmProject, WindowLineFollowsTheViewerOptions)
{
    // The button field is a sum of option bits. In the first case hide, back, forward, option and
    // print give 12302, which is 0x300E, five bits for five options. In the last, home and the
    // second jump give 524352, which is 0x80040. List and index add no bit; they fill the temp.hhc
    // and temp.hhk fields. The field near the end turns 1, pane closed, when both tabs are an
    // explicit "0".
    const struct
    {
        // An option that is on with an empty URL still writes its fields: the fourth case has home
        // fall back to the topic placeholder and the first jump give two quoted empty strings,
        // where an unused jump leaves bare commas.
        core::Settings settings;
        const char* line;
    } cases[] = {
        {chmSettings({{"chmList", "1"},
                      {"chmIndex", "1"},
                      {"chmHide", "1"},
                      {"chmBack", "1"},
                      {"chmForward", "1"},
                      {"chmOption", "1"},
                      {"chmPrint", "1"}}),
         "Main=\"\",\"temp.hhc\",\"temp.hhk\",\"[[TopicFileName]]\",\"[[TopicFileName]]\",,,,,0x120,240,12302,"
         "[80,60,720,540],0x0,0x0,,0,0,0,0"},
        {chmSettings({{"chmList", "0"}, {"chmIndex", "0"}}),
         "Main=\"\",,,\"[[TopicFileName]]\",\"[[TopicFileName]]\",,,,,0x120,240,0,[80,60,720,540],0x0,0x0,,1,0,0,0"},
        // Empty tab values leave the tabs out and still keep the pane open.
        {chmSettings({{"chmIndex", "1"}}),
         "Main=\"\",,\"temp.hhk\",\"[[TopicFileName]]\",\"[[TopicFileName]]\",,,,,0x120,240,0,[80,60,720,540],0x0,"
         "0x0,,0,0,0,0"},
        {chmSettings(
             {{"chmHome", "1"}, {"chmJump1", "1"}, {"chmBookmark", "1"}, {"chmSavePos", "1"}, {"chmFont", "1"}}),
         "Main=\"\",,,\"[[TopicFileName]]\",\"[[TopicFileName]]\",\"\",\"\",,,0x41120,240,1310784,[80,60,720,540],"
         "0x0,0x0,,0,0,0,0"},
        {chmSettings({{"chmHome", "1"},
                      {"chmHomeUrl", "http://h"},
                      {"chmJump2", "1"},
                      {"chmJump2Url", "u"},
                      {"chmJump2Title", "t"}}),
         "Main=\"\",,,\"[[TopicFileName]]\",\"http://h\",,,\"u\",\"t\",0x120,240,524352,[80,60,720,540],0x0,0x0,,0,"
         "0,0,0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowLine(c.settings), QString::fromUtf8(c.line));
}

TEST(ChmProject, CollectionWindowLineHasFixedButtons)
{
    // A collection has both tabs whatever chmList and chmIndex say, and its buttons start from 124
    // (0x7C). Hide changes nothing here.
    EXPECT_EQ(CollectionWindowLine(chmSettings({{"chmList", "1"}, {"chmHide", "1"}})),
              "Main=\"\",\"temp.hhc\",\"temp.hhk\",\"[[TopicFileName]]\",\"[[TopicFileName]]\",,,,,0x120,240,124,"
              "[80,60,720,540],0x0,0x0,,0,0,0,0");
    // The remaining options are added to that base: print is 0x2000, the first jump and the font
    // button together 0x140000, so 0x14207C or 1319036. The saved position goes into the style
    // field instead, raising 0x120 to 0x40120.
    EXPECT_EQ(CollectionWindowLine(chmSettings({{"chmPrint", "1"},
                                                {"chmFont", "1"},
                                                {"chmSavePos", "1"},
                                                {"chmJump1", "1"},
                                                {"chmJump1Url", "u"},
                                                {"chmJump1Title", "t"}})),
              "Main=\"\",\"temp.hhc\",\"temp.hhk\",\"[[TopicFileName]]\",\"[[TopicFileName]]\",\"u\",\"t\",,,"
              "0x40120,240,1319036,"
              "[80,60,720,540],0x0,0x0,,0,0,0,0");
}

TEST(ChmProject, ProjectsListTheirFilesWithCrLfLines)
{
    const core::Settings s = chmSettings({});
    // With no files the [Files] heading stays and is followed directly by its blank line. The
    // double-bracket placeholders are still unfilled in this text.
    const QString none = BuildHhpText(s, {});
    EXPECT_TRUE(none.startsWith("[Options]\r\nCompatibility =1.1 Or later\r\nCompiled File =[[chmFileName]]\r\n"
                                "Contents File =temp.hhc\r\nDefault topic =[[TopicFileName]]\r\n"));
    EXPECT_TRUE(none.contains("Language=0x804 中文(中国)\r\nTitle =[[Title]]\r\n\r\n[WINDOWS]\r\n\r\nMain="));
    EXPECT_TRUE(none.endsWith("\r\n\r\n[Files]\r\n\r\n[Alias]\r\n\r\n[INFOTYPES]\r\n\r\n"));
    // A collection compiles to the fixed name temp.chm, and its files are listed one per line in
    // the given order.
    const QString collection = BuildCollectionHhpText(s, {"tempbook.htm", "chm/CollectionList.htm"});
    EXPECT_TRUE(collection.contains("Compiled File =temp.chm\r\nContents File =temp.hhc\r\n"));
    EXPECT_TRUE(collection.contains("Contents File =temp.hhc"));
    EXPECT_TRUE(collection.contains("[Files]\r\ntempbook.htm\r\nchm/CollectionList.htm\r\n\r\n[Alias]"));
}

TEST(ChmProject, EntriesCleanAndEscapeTheirValues)
{
    // One title with everything that could break a quoted attribute: quotes, a line break, an
    // ampersand and tags. The contents entry drops quotes and line break, so A and B join to AB,
    // and escapes the rest.
    const QString title = QStringLiteral("第1章 \"A\"\r\nB & <script>x</script>");
    EXPECT_EQ(HhcEntry(title, "12.htm", 0, "chm/000001/"),
              "<LI> <OBJECT type=\"text/sitemap\">\r\n"
              "<param name=\"Name\" value=\"第1章 AB &amp; &lt;script&gt;x&lt;/script&gt;\">\r\n"
              "<param name=\"Local\" value=\"chm/000001/12.htm\">\r\n"
              "<param name=\"ImageNumber\" value=\"1\">\r\n</OBJECT>\r\n");
    // With 1 as third argument the entry has no Local parameter, so the heading links to no page.
    EXPECT_EQ(HhcEntry("a", "1.htm", 1, "p/"),
              "<LI> <OBJECT type=\"text/sitemap\">\r\n<param name=\"Name\" value=\"a\">\r\n"
              "<param name=\"ImageNumber\" value=\"1\">\r\n</OBJECT>\r\n");
    // A folder entry with 0 is a complete list of its own, opened and closed, and has no
    // ImageNumber. With 1, below, the text stops after the object and the list stays open for what
    // follows.
    EXPECT_EQ(HhcFolderEntry("a", "1.htm", 0, 0, "p/"),
              "<UL>\r\n<LI> <OBJECT type=\"text/sitemap\">\r\n<param name=\"Name\" value=\"a\">\r\n"
              "<param name=\"Local\" value=\"p/1.htm\">\r\n</OBJECT>\r\n</UL>\r\n");
    EXPECT_TRUE(HhcFolderEntry("a", "1.htm", 1, 0, "p/").endsWith("value=\"1\">\r\n</OBJECT>\r\n"));
    // The index keeps quotes and line breaks, escaped.
    EXPECT_TRUE(HhkEntry(title, "12.htm", "p/")
                    .contains("value=\"第1章 &quot;A&quot;\r\nB &amp; &lt;script&gt;x&lt;/script&gt;\""));
}

TEST(ChmProject, NeighbourLinksAndStartPage)
{
    // Prior.htm and Next.htm become the pages before and after the index, or List.htm past either
    // end. For index 1 of 5, 7, 9 that is 5.htm and 9.htm. Each occurrence is replaced, and
    // matching is case-sensitive: prior.htm stays.
    const struct
    {
        int index;
        QStringList pages;
        const char* expected;
    } cases[] = {
        {0, {"5.htm"}, "List.htm|List.htm|prior.htm|List.htm"},
        {1, {"5.htm", "7.htm", "9.htm"}, "5.htm|9.htm|prior.htm|5.htm"},
        {2, {"5.htm", "7.htm", "9.htm"}, "7.htm|List.htm|prior.htm|7.htm"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FixNavLinks(c.index, c.pages, "Prior.htm|Next.htm|prior.htm|Prior.htm"), c.expected);
    EXPECT_EQ(FixNavLinks(0, {"1.htm", "2.htm"}, "none"), "none");
    EXPECT_EQ(RedirectPageText("chm/000001/Index.htm"),
              "<html><head><title></title></head><BODY leftMargin=0 topMargin=0 marginheight=0 marginwidth=0 "
              "style=\"overflow:hidden\"><iframe frameborder=0 style=\"width:100%;height:100%\" "
              "src=\"chm/000001/Index.htm\"><a href=\"chm/000001/Index.htm\">点此进入</a></iframe></body></html>");
}

TEST(ChmProject, ContentsTreeHangsChaptersBelowTheirVolume)
{
    QString hhc, hhk;
    // Chapter one has no volume and gets the default heading; chapter three opens its own. Chapter
    // four, again without a volume, stays below that one and starts no new heading.
    NovelChm::ContentsAndIndex({{11, "一", ""}, {12, "二", ""}, {13, "三", "卷一"}, {14, "四", ""}}, "chm/000001/", hhc,
                               hhk);
    // Reduces the contents file to its nesting: a bracket for each list opened, then the entry
    // names in order. Split at the quotes, a Name line has its value in section 3.
    const QStringList names = [&] {
        QStringList out;
        for (const QString& line : hhc.split("\r\n")) {
            if (line == "<UL>")
                out << "(";
            else if (line.startsWith("<param name=\"Name\""))
                out << line.section('"', 3, 3);
        }
        return out;
    }();
    EXPECT_EQ(names, QStringList({"正文", "(", "一", "(", "二", "卷一", "(", "三", "(", "四"}));
    // Four chapters give four keywords; the two volume headings are not indexed.
    EXPECT_EQ(hhk.count("name=\"Keyword\""), 4);
    EXPECT_TRUE(hhc.contains("value=\"chm/000001/ListChm.htm\""));
}

TEST(ChmProject, NamesStayInsideTheOutputFolder)
{
    // Slashes become underscores and leading dots go, so ../../x ends as _.._x. A name with
    // nothing left, such as two dots, becomes a single underscore.
    const struct
    {
        const char* name;
        const char* file;
    } cases[] = {
        {"../../x", "/out/_.._x.chm"}, {"a/b", "/out/a_b.chm"}, {".hidden", "/out/hidden.chm"},
        {"书名", "/out/书名.chm"},     {"..", "/out/_.chm"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChmBuild::OutputFile("/out/", QString::fromUtf8(c.name)), QString::fromUtf8(c.file)) << c.name;

    const QString special = "合集名称不能包含<>?:\"|*%#等特殊符号，请重新输入";
    // CheckName returns the message to show, or an empty string for an accepted name. Blanks alone
    // count as empty, and a slash is refused with the special-character message.
    const struct
    {
        const char* name;
        QString refusal;
    } names[] = {{"  ", "合集名称不能为空"}, {"a#b", special}, {"a%b", special},
                 {"../x", special},          {"a/b", special}, {"玄幻合集", ""}};
    for (const auto& n : names)
        EXPECT_EQ(ChmCollection::CheckName(QString::fromUtf8(n.name)), n.refusal) << n.name;
}

TEST(ChmProject, CoverRowsHoldFourNovelsARow)
{
    // Five novels fill one row of four and begin a second. The unfinished row is not closed, hence
    // two row openings and one closing, and the text ends at the fifth cell.
    QList<ChmCollection::Novel> novels;
    for (int i = 1; i <= 5; ++i)
        novels.append({QString("00000%1").arg(i), QString("书%1").arg(i), "c.jpg"});
    // An image given as a full URL is used as it stands; a bare file name is looked up in the
    // novel's numbered folder, as in 000001/c.jpg.
    novels[1].BookImg = "http://x/y.jpg";
    novels[2].NovelName = "a\"b<i>";
    const QString rows = ChmCollection::CoverRows(novels);
    EXPECT_EQ(rows.count("<tr>"), 2);
    EXPECT_EQ(rows.count("</tr>"), 1);
    EXPECT_TRUE(rows.endsWith("alt=\"书5\"></a></td>"));
    EXPECT_TRUE(rows.startsWith("<tr><td width=25%  align=center><a href=000001/List.htm><img src=\"000001/c.jpg\" "
                                "border=0 alt=\"书1\"></a></td>"));
    EXPECT_TRUE(rows.contains("src=\"http://x/y.jpg\""));
    EXPECT_TRUE(rows.contains("alt=\"a&quot;b&lt;i&gt;\""));
}

TEST(ChmProject, HeaderFixRefusesWhatIsNoHelpFile)
{
    testsupport::TempDataDir dir;
    // Long enough to be read, but with the wrong content. Both this file and one that does not
    // exist must yield false.
    dir.write("x.chm", QByteArray(200, 'x'));
    EXPECT_FALSE(ChmCompiler::FixHeader(dir.file("x.chm")));
    EXPECT_FALSE(ChmCompiler::FixHeader(dir.file("missing.chm")));
}
