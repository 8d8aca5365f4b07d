/*
 * Exports a stored novel as one text, as a document, as a file per chapter or per volume, and
 * checks the files, messages and bookcase rows that result. The fixture stores a novel row,
 * chapter rows and one page per chapter named by the row's id; the maker then reads rows and pages
 * together, so the two must agree before an export starts. Progress texts and the stop flag pass
 * through the two callbacks given to the maker. The piece tests need no database: they compare the
 * fast text routines with a plain reference on random input that repeats exactly.
 */
#include "ebooks/textbookmaker.h"

#include "core/storage/fileroutines.h"
#include "core/html/htmlcleanup.h"
#include "core/html/htmldocument.h"
#include "core/html/simplepage.h"
#include "core/text/stringroutines.h"
#include "download/chapterpagewriter.h"
#include "download/pagetemplates.h"
#include "ebooks/novelchm.h"
#include "ebooksdb.h"
#include "support/scopedhook.h"

#include <QDir>
#include <QRegularExpression>

using namespace ebooks;

// Fixture with one novel, 000001. Whole-novel exports go to "out" through the settings, while
// chapter and volume texts go to "pick", which the tests pass in as an argument.
class TextBookTest : public EbooksDb
{
protected:
    void SetUp() override
    {
        EbooksDb::SetUp();
        ctx->settings.NovelChmPath = home.file("out");
        QDir().mkpath(home.file("out"));
        QDir().mkpath(home.file("pick"));
        exec("insert into book_novel(NovelID,NovelName,Author,bIsEnd) values('000001','书名',?,'0')", {author});
    }
    // Stores chapters given as title and volume, with Displayorder counting from 1. readFlags
    // holds one character per chapter, "1" for read; when it is empty, all chapters are unread.
    // With "100" only the first one has been read.
    void chapters(const QList<QPair<QString, QVariant>>& list, const QString& readFlags = QString())
    {
        // One transaction: a commit per row would make a long novel take seconds.
        ctx->DBConnection.beginTransaction();
        for (int i = 0; i < list.size(); ++i) {
            // The row comes first because its new id names the page file.
            const qint64 id = ctx->DBConnection
                                  .exec("insert into book_novelcontent(NovelID,Title,Volume,Displayorder,bIsRead) "
                                        "values('000001',?,?,?,?)",
                                        {list[i].first, list[i].second, i + 1,
                                         readFlags.isEmpty() ? QString("0") : readFlags.mid(i, 1)})
                                  .insertId;
            QDir().mkpath(home.file("chm/000001"));
            // The text between the markers is the title followed by 正文, which lets a test
            // recognise each chapter in an export. The link before the markers must not reach any
            // export.
            ASSERT_TRUE(core::WriteTextFile("<html><body><a href='x'>上一页</a><!--BookContent Start-->" +
                                                list[i].first + "正文<!--BookContent End--></body></html>",
                                            home.file("chm/000001/" + QString::number(id) + ".htm")));
        }
        ctx->DBConnection.commit();
    }
    // The flag is passed as a pointer, so a test can raise it while an export is running; without
    // one the export is never asked to stop. The status texts gather in statuses.
    TextBookMaker maker(bool* stopAt = nullptr)
    {
        return TextBookMaker(
            *ctx, [this](const QString& s) { statuses << s; }, [stopAt] { return stopAt && *stopAt; });
    }
    QString readOut(const QString& relative) { return core::ReadTextFile(home.file(relative)); }
    // SetUp has stored this value before a test body runs, so a test that wants another author
    // must also update the row.
    QVariant author = QString("作者甲");
    QStringList statuses;
};

TEST_F(TextBookTest, WholeNovelHeadingsFollowVolumeChanges)
{
    // A heading is due when the volume changes to a named one: A at 一, B at 三 and A again at 六,
    // hence two of A and one of B. The null volume of 四 and the name 正文 of 五 give none.
    chapters({{"一", "A"}, {"二", "A"}, {"三", "B"}, {"四", QVariant()}, {"五", "正文"}, {"六", "A"}});
    const auto r = maker().MakeTextBook("000001", TextBookMaker::Mode::Text, "01");
    ASSERT_TRUE(r.done);
    EXPECT_EQ(r.file, home.file("out/书名.txt"));
    const QString text = readOut("out/书名.txt");
    EXPECT_TRUE(text.startsWith("书名\r\n作者：作者甲\r\n"));
    EXPECT_EQ(text.count("\r\nA\r\n"), 2);
    EXPECT_EQ(text.count("\r\nB\r\n"), 1);
    EXPECT_FALSE(text.contains("\r\n正文\r\n"));
    EXPECT_FALSE(text.contains("上一页"));
    EXPECT_TRUE(text.indexOf("一正文") < text.indexOf("六正文"));
    // The first status is sent before any chapter counts as done, hence 0.00%.
    EXPECT_EQ(statuses.first(), "正在转换的章节:一，总转换进度：0.00%");

    // Run again: the file is rewritten, the bookcase keeps one row.
    ASSERT_TRUE(maker().MakeTextBook("000001", TextBookMaker::Mode::Text, "01").done);
    // The category passed in is stored as LB. Running the export twice must not add a second row
    // for the same novel.
    EXPECT_EQ(column("select LB || '|' || MC || '|' || ZZ from pri_mynovel"), QStringList({"01|书名|作者甲"}));
}

TEST_F(TextBookTest, DocumentAndTextOnly)
{
    author = QVariant();
    // The row was inserted with the fixture's author, so it is cleared here; the exports must then
    // leave out the author line instead of printing an empty one.
    exec("update book_novel set Author=NULL");
    chapters({{"一", QVariant()}});
    const auto doc = maker().MakeTextBook("000001", TextBookMaker::Mode::Document);
    ASSERT_TRUE(doc.done);
    const QString text = readOut("out/书名.doc");
    // The document form is HTML that breaks lines with <br>, so it holds no CRLF, and it is
    // written without a closing body tag.
    EXPECT_TRUE(text.startsWith("<body>书名<br>"));
    EXPECT_FALSE(text.contains("\r\n"));
    EXPECT_FALSE(text.contains("</body>"));
    EXPECT_FALSE(text.contains("作者"));
    // No category was given, and the bookcase row keeps that as null, not as an empty string.
    EXPECT_EQ(column("select coalesce(LB,'<null>') from pri_mynovel"), QStringList({"<null>"}));

    // The text is handed back in the result, and the bookcase still holds just the row of the
    // document export.
    const auto only = maker().MakeTextBook("000001", TextBookMaker::Mode::TextOnly);
    EXPECT_TRUE(only.done);
    EXPECT_TRUE(only.text.startsWith("书名\r\n一正文"));
    EXPECT_EQ(column("select count(*) from pri_mynovel"), QStringList({"1"}));
}

TEST_F(TextBookTest, PerChapterFilesNumberedAndSafeWithoutBookcaseRow)
{
    QList<QPair<QString, QVariant>> list;
    // A title of 200 characters (600 bytes of UTF-8) is longer than a file name may be: it is shortened.
    const QString longTitle = QString(200, QChar(0x7AE0));
    // Chapter 5 has characters that a file name may not hold and chapter 7 a name that is too
    // long. A thousand chapters also push the numbers to four digits.
    for (int i = 1; i <= 1000; ++i)
        list.append({i == 5 ? QString("第五章?:/") : i == 7 ? longTitle : "章" + QString::number(i), QVariant()});
    chapters(list);
    const auto r = maker().MakeTextBook("000001", TextBookMaker::Mode::Chapters, "", home.file("pick"));
    ASSERT_TRUE(r.done);
    EXPECT_EQ(r.files, 1000);
    // Numbered as wide as the count: the names sort in reading order.
    const QStringList seventh = QDir(home.file("pick")).entryList({"0007_*.txt"});
    ASSERT_EQ(seventh.size(), 1);
    // Taking off "0007_" in front and ".txt" behind leaves the shortened title, which must be an
    // unbroken beginning of the full one. Those nine bytes leave 246 of the 255, room for at most
    // 82 characters of three bytes.
    EXPECT_TRUE(longTitle.startsWith(seventh[0].mid(5).chopped(4)));
    EXPECT_LE(seventh[0].toUtf8().size(), 255);
    // Each of the three characters ?, : and / becomes one underscore.
    EXPECT_TRUE(QFile::exists(home.file("pick/0005_第五章___.txt")));
    EXPECT_TRUE(QFile::exists(home.file("pick/0042_章42.txt")));
    EXPECT_TRUE(QFile::exists(home.file("pick/1000_章1000.txt")));
    // The file holds the chapter's text alone, without a heading or the novel's name.
    EXPECT_EQ(readOut("pick/0042_章42.txt"), "章42正文");
    EXPECT_TRUE(column("select id from pri_mynovel").isEmpty());
}

TEST_F(TextBookTest, RefusalsAndStop)
{
    // With this setting only unread chapters are exported. Both are flagged as read, so nothing
    // remains and the user is told why.
    ctx->settings.bIsNotReadChm = "1";
    chapters({{"一", QVariant()}, {"二", QVariant()}}, "11");
    EXPECT_FALSE(maker().MakeTextBook("000001", TextBookMaker::Mode::Text).done);
    EXPECT_EQ(sink.messages, QStringList({"您在设置中选择了只处理未读章节，此小说没有未读章节"}));

    ctx->settings.bIsNotReadChm = "0";
    bool stop = false;
    int turns = 0;
    // The flag is up only from the first turn to the second, which would lower it again. The
    // export therefore has to notice it right after its first yield, and must then leave neither a
    // file nor a bookcase row.
    const testsupport::ScopedHook stopAtTheFirstTurn(ctx->yieldHook, [&] { stop = ++turns == 1; });
    const auto r = maker(&stop).MakeTextBook("000001", TextBookMaker::Mode::Text);
    EXPECT_TRUE(r.stopped);
    EXPECT_FALSE(QFile::exists(home.file("out/书名.txt")));
    EXPECT_TRUE(column("select id from pri_mynovel").isEmpty());
}

TEST_F(TextBookTest, NovelNameCannotLeaveTheOutputFolder)
{
    // The slash turns into an underscore while the dots stay, which gives ".._逃.txt" inside the
    // output folder. Taken as a path, the name would have put the file one level higher.
    exec("update book_novel set NovelName='../逃'");
    chapters({{"一", QVariant()}});
    const auto r = maker().MakeTextBook("000001", TextBookMaker::Mode::Text);
    EXPECT_EQ(r.file, home.file("out/.._逃.txt"));
    EXPECT_FALSE(QFile::exists(home.file("逃.txt")));
}

TEST_F(TextBookTest, VolumeTextsAndPages)
{
    // A chapter without a volume stays in the one before it. So 一 makes a first part without a
    // name, 二 and 三 share A/1, and 四 opens B. The slash in the volume's name becomes an underscore
    // in the file name.
    chapters({{"一", QVariant()}, {"二", "A/1"}, {"三", QVariant()}, {"四", "B"}});
    const auto r = maker().MakeVolumeTexts("000001", home.file("pick"));
    ASSERT_TRUE(r.done);
    EXPECT_EQ(QDir(home.file("pick")).entryList(QDir::Files),
              QStringList({"书名-分卷1.txt", "书名-分卷2-A_1.txt", "书名-分卷3-B.txt"}));
    const QString second = readOut("pick/书名-分卷2-A_1.txt");
    EXPECT_TRUE(second.contains("二")) << qPrintable(second);
    EXPECT_TRUE(second.contains("三正文"));
    EXPECT_FALSE(second.contains("书名"));
    // Each part also gets a page, stored beside the chapters and not in the picked folder, with a
    // link back to the contents page.
    EXPECT_TRUE(QFile::exists(home.file("chm/000001/vol3.htm")));
    EXPECT_TRUE(readOut("chm/000001/vol3.htm").contains("List.htm"));
    EXPECT_EQ(statuses.last(), "分卷txt文件完成");
}

TEST_F(TextBookTest, VolumeTextsOfUnreadChaptersNumberFromOne)
{
    ctx->settings.bIsNotReadChm = "1";
    // The only chapter of volume A has been read, so A drops out before the parts are numbered and
    // B becomes part 1, in the text file and in the page alike.
    chapters({{"一", "A"}, {"二", "B"}, {"三", "B"}}, "100");
    ASSERT_TRUE(maker().MakeVolumeTexts("000001", home.file("pick")).done);
    EXPECT_EQ(QDir(home.file("pick")).entryList(QDir::Files), QStringList({"书名-分卷1-B.txt"}));
    EXPECT_FALSE(readOut("chm/000001/vol1.htm").contains("一正文"));
}

TEST_F(TextBookTest, PlainTextHasSpacesForNoBreakSpacesAndNoBareNavigationLines)
{
    // A page as the shipped templates write it: navigation bars around the body, the title in a heading.
    const QString title = QStringLiteral("第一章\u00A0出山");
    const qint64 id = ctx->DBConnection
                          .exec("insert into book_novelcontent(NovelID,Title,Displayorder,bIsRead) "
                                "values('000001',?,1,'0')",
                                {title})
                          .insertId;
    QDir().mkpath(home.file("chm/000001"));
    // Once the links are dropped, just the bars between them are left of this line, and such a
    // line must go too. The bar inside the body stands between words and has to stay.
    const QString nav = "<div class=\"pv-nav\"><a href=\"Prior.htm\">上一章</a> | <a href=\"List.htm\">返回目录</a> | "
                        "<a href=\"Next.htm\">下一章</a></div>\r\n";
    ASSERT_TRUE(core::WriteTextFile(
        "<html><head><title>" + title + "</title></head><body>\r\n" + nav + "<h1 class=\"pv-title\">" + title +
            "</h1>\r\n<div class=\"pv-text\">"
            "<!--BookContent Start-->正文&nbsp;一段 | 含竖线<!--BookContent End--></div>\r\n" +
            nav + "</body></html>",
        home.file("chm/000001/" + QString::number(id) + ".htm")));
    ASSERT_TRUE(maker().MakeTextBook("000001", TextBookMaker::Mode::Text).done);
    const QString text = readOut("out/书名.txt");
    EXPECT_TRUE(text.contains("第一章 出山")) << qPrintable(text);
    EXPECT_TRUE(text.contains("正文 一段 | 含竖线")) << qPrintable(text);
    // A question mark is what a character missing from the target charset usually turns into, and
    // none of the source texts contains one.
    EXPECT_FALSE(text.contains('?')) << qPrintable(text);
    for (const QString& line : text.split("\r\n"))
        EXPECT_FALSE(line.trimmed().startsWith('|')) << qPrintable(line);
}

// A page an older version wrote from a user's template without the body markers gives the exports its title and its
// text, never the template's separators, heading and footer.
TEST_F(TextBookTest, APageOfATemplateWithoutMarkersGivesItsTextAlone)
{
    // The title stands between bars and a closing note follows the text, with no marker to tell
    // either from the chapter. The copy stored below usermodel is what describes this layout; the
    // maker is not handed the template.
    const QString markerless = "<html><head><!--Pelvora样式--><title>[[title]]</title></head><body>"
                               "<div>| | [[title]] | |</div><div>[[Content]]</div><p>（本章完）</p></body></html>";
    QDir().mkpath(home.file("usermodel/旧样式"));
    ASSERT_TRUE(core::WriteTextFile(markerless, home.file("usermodel/旧样式/chaptermodel.htm")));
    chapters({{"第1章 标题1", QVariant()}});
    const QString id = column("select id from book_novelcontent").value(0);
    QString charset;
    // Replaces the page that chapters() has just stored under this id, since that one does have
    // markers.
    home.write("chm/000001/" + id + ".htm", download::ChapterPageWriter::chapterFileBytes(
                                                 markerless, "山中<br>天下", "第1章 标题1", "gb2312", charset));
    // ChapterBody returns the stored HTML with its <br>, while the text export below turns the
    // same break into CRLF.
    EXPECT_EQ(maker().ChapterBody("000001", id.toLongLong()), "山中<br>天下");
    ASSERT_TRUE(maker().MakeTextBook("000001", TextBookMaker::Mode::Text).done);
    const QString text = readOut("out/书名.txt");
    EXPECT_TRUE(text.contains("第1章 标题1\r\n山中\r\n天下")) << qPrintable(text);
    for (const char* words : {"| |", "本章完"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(words))) << words;
}

TEST_F(TextBookTest, VolumePagesShowTitlesAsText)
{
    // The title and the volume look like markup. On a volume page they must be escaped, or the
    // browser would take the title's tags as formatting.
    chapters({{"<b>粗</b>&一", "卷<甲>"}});
    ASSERT_TRUE(maker().MakeVolumeTexts("000001", home.file("pick")).done);
    const QString page = readOut("chm/000001/vol1.htm");
    EXPECT_TRUE(page.contains("<div align=center><b>&lt;b&gt;粗&lt;/b&gt;&amp;一</b></div>")) << qPrintable(page);
}

// Numbers below n drawn from a fixed seed, the same every run.
struct Draws
{
    explicit Draws(quint32 seed) : seed(seed) {}
    quint32 operator()(quint32 n)
    {
        // The unsigned product wraps at 32 bits by definition, so every platform gets the same
        // sequence. The upper half is used because the low bits of such a generator repeat after
        // short periods. n must not be 0. From seed 12345 the first state is 3554416254, its upper
        // half is 54236, and next(6) gives 2.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    }
    quint32 seed;
};

// The whole-novel text is cut chapter by chapter on several threads: it must equal the text joined first and its
// runs of breaks cut after (three passes of "\r\n\r\n" -> "\r\n"), NULs taken out last, for any chapters, breaks at
// their ends, lone "\r" and "\n" where chapters meet, and chapters of breaks alone.
TEST(TextBookPieces, JoinedPiecesEqualTheTextCutWhole)
{
    // The reference result. Each pass halves a run of breaks, rounding up: 8 become 4, 2, 1, but 9
    // become 5, 3, 2, so a run does not always shrink to one. A NUL between two breaks keeps them
    // apart during the passes, which is why NULs go last.
    const auto cutWhole = [](QString text) {
        for (int pass = 0; pass < 3; ++pass)
            text.replace("\r\n\r\n", "\r\n");
        return text.remove(QChar(0));
    };
    // CR and LF are drawn as single characters, so whole breaks and lone halves both turn up, also
    // across two chapters. The NUL is added as a QChar because inside the literal it would end the
    // string.
    const QString alphabet = QString("\r\n\r\n\r\na") + QChar(0) + QString("字");
    Draws next(12345);
    for (int round = 0; round < 2000; ++round) {
        QStringList texts;
        // Counting down to 0 inclusive makes one to six chapters. The draw of 2 in the first round
        // gives three.
        for (int c = int(next(6)); c >= 0; --c) {
            QString t;
            for (int k = int(next(40)); k > 0; --k)
                t += alphabet[int(next(quint32(alphabet.size())))];
            // One chapter in four gets up to 19 breaks at each end, so long runs meet where
            // chapters join; random characters alone would seldom build them.
            if (next(4) == 0)
                t = QString("\r\n").repeated(int(next(20))) + t + QString("\r\n").repeated(int(next(20)));
            texts << t;
        }
        QString joined;
        // Parts flagged as middle may still hold NULs, which the receiver takes out. Other parts
        // are appended as they come, so they must arrive without any.
        TextBookMaker::PieceJoin join(
            [&](const QString& part, bool middle) { joined += middle ? QString(part).remove(QChar(0)) : part; });
        for (const QString& t : texts)
            join.add(TextBookMaker::SplitText(t));
        // A run of breaks at the end of one chapter may go on in the next, so its full length is
        // known only after the last add.
        join.finish();
        ASSERT_EQ(joined, cutWhole(texts.join(QString()))) << round;
    }
}

// Lines of bare separators go as the pattern that took them took them: random texts of breaks, lone CR and LF,
// blanks, bars and letters, against the pattern itself.
TEST(TextBookPieces, SeparatorLinesGoAsThePatternTookThem)
{
    // The break before a separator line goes with it and the one after stays: "a\r\n| |\r\nb"
    // becomes "a\r\nb". Without the multiline option ^ matches at the start of the text alone,
    // while $ also matches before a final "\n", so "|\n" leaves "\n".
    const QRegularExpression separators(
        QStringLiteral("(^|\\r\\n)[ \\t\\x{A0}\\x{3000}]*\\|[ \\t\\x{A0}\\x{3000}|]*(?=\\r\\n|$)"));
    // Breaks and bars are listed twice to make separator lines come up often. Both the no-break
    // and the ideographic space count as blanks.
    const QStringList pieces = {"\r\n", "\r\n", "|", "|", " ", "\t", QString(QChar(0xA0)), "　", "a", "字", "\r", "\n"};
    Draws next(777);
    for (int round = 0; round < 20000; ++round) {
        QString text;
        for (int k = int(next(16)); k > 0; --k)
            text += pieces[int(next(quint32(pieces.size())))];
        // CR and LF are spelled out in the message, since a failing text would otherwise be
        // unreadable.
        ASSERT_EQ(TextBookMaker::WithoutSeparatorLines(text), QString(text).remove(separators))
            << round << ": " << qPrintable(QString(text).replace("\r", "\\r").replace("\n", "\\n"));
    }
}

TEST_F(TextBookTest, WholeNovelOfManyChaptersKeepsTheirOrderAndBlankLines)
{
    // More chapters than threads, blank lines at the pages' ends, a chapter without text, volume rows between.
    QList<QPair<QString, QVariant>> list;
    // Volumes begin at chapters 1, 51 and 101, as 卷1, 卷2 and 卷3. The ten breaks in each title are
    // also in the page's text, so every chapter brings long runs to cut.
    for (int i = 1; i <= 150; ++i)
        list.append({QString("第%1章<br><br><br><br><br><br><br><br><br><br>").arg(i),
                     i % 50 == 1 ? QVariant(QString("卷%1").arg(i / 50 + 1)) : QVariant()});
    chapters(list);
    const auto only = maker().MakeTextBook("000001", TextBookMaker::Mode::TextOnly);
    ASSERT_TRUE(only.done);
    const auto file = maker().MakeTextBook("000001", TextBookMaker::Mode::Text);
    ASSERT_TRUE(file.done);
    // Both modes must give the same text, whether it is written to a file or returned.
    EXPECT_EQ(readOut("out/书名.txt"), only.text);
    int at = 0;
    for (int i = 1; i <= 150; ++i) {
        // Each search starts at the previous find, so a chapter out of order or missing gives -1
        // and fails. 第1章 cannot match inside 第11章, because 第 must stand directly before the
        // number.
        const int found = int(only.text.indexOf(QString("第%1章").arg(i), at));
        ASSERT_GT(found, at) << i;
        at = found;
    }
    EXPECT_EQ(only.text.count("\r\n卷2\r\n"), 1);
    EXPECT_FALSE(only.text.contains("\r\n\r\n\r\n"));
}

// Chapters stored through the real writer, with each shipped template and the built-in one, in the forms the
// cleaner leaves, and each page in every form a page is stored in: the export reads the page as the parser reads
// it (links, scripts, option lists and "newfont2" spans left out), reads our own pages without building their tree,
// and gives one text whatever the form.
TEST_F(TextBookTest, StoredChaptersOfEveryTemplateReadAsTheParserReadsThem)
{
    // The bodies hold what a simple reader could get wrong: unclosed paragraphs, bare angle
    // brackets and ampersands, a break right after PRE, numeric references, and a character
    // outside the GBK range that takes two UTF-16 units.
    const QStringList bodies = {
        "　　他抬头看了看天色，心中暗道不妙。<br><br>　　“走！”&nbsp;他说。<br>",
        "<p>一段<p>二段 &lt;&lt;书名&gt;&gt; << >><br>",
        "<center><img src=\"000001_1_0.jpg\" border=0></center><br>图后",
        "<PRE>\r\n第一行\r\n  第二行 | 竖线\r\n",
        "含&#12345;与&#x4e00;的字 &copy; & 与 <3 \U0001F600",
    };
    const QStringList templates = {download::PageTemplates::builtInChapterTemplate(),
                                   download::PageTemplates::ReadModelTemplate("vbArticle1.htm"),
                                   download::PageTemplates::ReadModelTemplate("vbArticle2.htm"),
                                   download::PageTemplates::ReadModelTemplate("vbArticle3.htm")};
    // Elements whose text the export leaves out, told to the full parser so that its result can
    // serve as the reference. A link without attributes is not among them and keeps its text.
    const auto noise = [](const core::HtmlElement& e) {
        const QString tag = e.tagName().toLower();
        return tag == "option" || tag == "script" || (tag == "a" && !e.attributes().isEmpty()) ||
               (tag == "span" && e.attribute("class") == "newfont2");
    };
    download::ChapterPageWriter writer(*ctx);
    QDir().mkpath(home.file("chm/000001"));
    QStringList pages;
    int order = 0;
    for (const QString& chapterTemplate : templates) {
        // A template without this placeholder would write pages without the chapters, and the
        // comparisons below would then prove little.
        ASSERT_TRUE(chapterTemplate.contains("[[Content]]"));
        ctx->ArticleTemplate = chapterTemplate;
        for (const QString& body : bodies) {
            const QString title = QString("第%1章 <甲> & 乙").arg(++order);
            const qint64 id = ctx->DBConnection
                                  .exec("insert into book_novelcontent(NovelID,Title,Displayorder,bIsRead) "
                                        "values('000001',?,?,'0')",
                                        {title, order})
                                  .insertId;
            QString novel = "000001";
            QString charset;
            ASSERT_TRUE(writer.WriteNovelFile(id, body, title, novel, charset));
            pages << home.file("chm/000001/" + QString::number(id) + ".htm");
        }
    }
    QStringList exported;
    // Each round rewrites the pages the round before left, so a character lost in the GBK form
    // would be missing from the later ones too.
    for (const core::PageForm form : {core::PageForm::Gbk, core::PageForm::Utf8, core::PageForm::Utf16Le}) {
        for (const QString& path : std::as_const(pages)) {
            ASSERT_TRUE(core::WritePageFile(core::ReadPageFile(path), path, form));
            const QString page = core::ReadPageFile(path);
            QString parsed = core::HtmlDocument(page).body().innerText(noise);
            // One pass over doubled breaks brings the parser's text to the form StripPageNoise
            // returns.
            parsed.replace("\r\n\r\n", "\r\n");
            EXPECT_EQ(core::StripPageNoise(page), parsed) << qPrintable(page);
            QString simple;
            // Success means that the page could be read without building a tree. The text it
            // yields is not compared here.
            EXPECT_TRUE(core::SimplePageBodyText(page, simple, [](const core::SimpleElement& e) {
                return e.tag == QLatin1StringView("script") || (e.tag == QLatin1StringView("a") && e.hasAttributes);
            })) << qPrintable(page);
        }
        const auto r = maker().MakeTextBook("000001", TextBookMaker::Mode::TextOnly);
        ASSERT_TRUE(r.done);
        exported << r.text;
    }
    // The first body is stored once per template, hence four times. Four templates with five
    // bodies make 20 chapters, and the last title must appear once although a page may carry it in
    // several places.
    EXPECT_EQ(exported[0].count("他抬头看了看天色"), 4);
    EXPECT_EQ(exported[0].count("第20章"), 1) << qPrintable(exported[0]);
    EXPECT_TRUE(exported[0].contains("\U0001F600"));
    EXPECT_EQ(exported[1], exported[0]);
    EXPECT_EQ(exported[2], exported[0]);
}

// A chapter without a stored page (a failed download, a workspace chapter never saved) has no text: every text export
// leaves it out, numbers the rest without a gap, keeps the volume it began, and names it once the export is done.
TEST_F(TextBookTest, ChaptersWithoutAPageAreLeftOutAndNamed)
{
    chapters({{"一", QVariant()}, {"二", QVariant()}, {"三", "B"}, {"四", QVariant()}, {"五", QVariant()}});
    const QStringList ids = column("select id from book_novelcontent order by Displayorder");
    // 二 loses its file and 三 keeps an empty one; both must count as having no page. 三 is also the
    // chapter that begins volume B.
    QFile::remove(home.file("chm/000001/" + ids[1] + ".htm"));
    QFile(home.file("chm/000001/" + ids[2] + ".htm")).resize(0); // an empty file is no page either
    // The expected message is built by the function the program itself offers, so its form is
    // checked first: the count, then one title per line in reading order.
    const QString named = NovelChm::LeftOutMessage({"二", "三"}, "导出的文本未收入%1个章节");
    ASSERT_TRUE(named.startsWith("导出的文本未收入2个章节：") && named.endsWith("\n二\n三")) << qPrintable(named);

    const struct
    {
        TextBookMaker::Mode mode;
        const char* file;
    } modes[] = {{TextBookMaker::Mode::Text, "out/书名.txt"},
                 {TextBookMaker::Mode::Document, "out/书名.doc"},
                 {TextBookMaker::Mode::Chapters, nullptr}};
    for (const auto& m : modes) {
        // Messages pile up in the sink, and each mode must report exactly once.
        sink.messages.clear();
        const auto r = maker().MakeTextBook("000001", m.mode, "", home.file("pick"));
        ASSERT_TRUE(r.done) << int(m.mode);
        EXPECT_EQ(r.leftOut, QStringList({"二", "三"}));
        EXPECT_EQ(sink.messages, QStringList({named})) << int(m.mode);
        if (!m.file)
            continue;
        const QString text = readOut(m.file);
        EXPECT_FALSE(text.contains("二正文") || text.contains("三正文")) << qPrintable(text);
        // The volume the left-out chapter began still heads the chapter that follows it.
        const qsizetype volume = text.indexOf(m.mode == TextBookMaker::Mode::Document ? "<br>B<br>" : "\r\nB\r\n");
        EXPECT_GT(volume, text.indexOf("一正文")) << qPrintable(text);
        EXPECT_LT(volume, text.indexOf("四正文")) << qPrintable(text);
    }
    // One file per chapter that has a page, numbered without a gap: none is empty.
    EXPECT_EQ(QDir(home.file("pick")).entryList(QDir::Files), QStringList({"001_一.txt", "002_四.txt", "003_五.txt"}));
    EXPECT_EQ(readOut("pick/002_四.txt"), "四正文");

    // The volume texts and pages too.
    sink.messages.clear();
    // The folder is emptied so that the listing below shows the volume texts alone.
    QDir(home.file("pick")).removeRecursively();
    QDir().mkpath(home.file("pick"));
    const auto volumes = maker().MakeVolumeTexts("000001", home.file("pick"));
    ASSERT_TRUE(volumes.done);
    EXPECT_EQ(sink.messages, QStringList({named}));
    // B is still part 2 and carries its name although its first chapter is missing; it now starts
    // with 四.
    EXPECT_EQ(QDir(home.file("pick")).entryList(QDir::Files), QStringList({"书名-分卷1.txt", "书名-分卷2-B.txt"}));
    EXPECT_FALSE(readOut("pick/书名-分卷1.txt").contains("二"));
    EXPECT_TRUE(readOut("pick/书名-分卷2-B.txt").contains("四正文"));
    EXPECT_FALSE(readOut("chm/000001/vol2.htm").contains("三"));

    // With no page at all there is nothing to export, and the export says why.
    for (const QString& id : ids)
        QFile::remove(home.file("chm/000001/" + id + ".htm"));
    sink.messages.clear();
    EXPECT_FALSE(maker().MakeTextBook("000001", TextBookMaker::Mode::Text).done);
    // value(0) gives an empty string when no message came, so the test fails instead of reading
    // past the list. The first two lines are compared; the titles of the five chapters come after
    // them.
    EXPECT_EQ(sink.messages.value(0).section('\n', 0, 1), "无内容\n导出的文本未收入5个章节：这些章节没有保存下来的章节"
                                                          "页面（下载失败或尚未下载，或在写作助手中新增后从未保存）。");
}
