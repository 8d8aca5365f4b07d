/*
 * Checks how a chapter's text becomes a page file under chm/<novel>/<id>.htm, and how the text is
 * got back from a page already written. The tests on the fixture build a writer over the shared
 * context, write one chapter and compare the file's bytes or decoded text; text that is already a
 * whole page skips the template, other text is put into it. The charset setting, a charset
 * argument and the page's own declaration together decide the encoding. The later tests check the
 * shipped templates and the reader that finds the text again by body markers or by matching a
 * template.
 */
#include "core/storage/fileroutines.h"
#include "download/chapterpagewriter.h"
#include "core/text/pagescript.h"
#include "download/pagetemplates.h"
#include "download/storedchaptertext.h"

#include "downloadfixture.h"

#include <QFile>

using downloadtest::kNovel;

// Gives each test its own writer, so an error text or a current novel set in one test is not seen
// by the next.
class ChapterPageWriterTest : public downloadtest::DownloadFixture
{
protected:
    void SetUp() override
    {
        // Must come first: the writer takes *ctx, and this class never sets ctx itself.
        DownloadFixture::SetUp();
        writer = std::make_unique<download::ChapterPageWriter>(*ctx);
    }
    // Passes an empty charset, so the settings or the page's own declaration decide the encoding.
    // The novel comes by value because WriteNovelFile takes it by reference and may fill it in;
    // tests that look at the filled-in novel or charset call the writer directly.
    bool write(qint64 id, const QString& html, const QString& title, QString novel = kNovel)
    {
        QString charset;
        return writer->WriteNovelFile(id, html, title, novel, charset);
    }
    // Held by pointer because it can be built only once SetUp has a context to give it.
    std::unique_ptr<download::ChapterPageWriter> writer;
};

TEST_F(ChapterPageWriterTest, WholePageIsWrittenUnchangedAndTextIsWrapped)
{
    // The <META makes this a whole page, so the bytes on disk are the text alone and the title "t"
    // appears nowhere.
    ASSERT_TRUE(write(7, QStringLiteral("<META http-equiv=x>正文"), QStringLiteral("t")));
    EXPECT_EQ(readBytes(QStringLiteral("chm/000003/7.htm")),
              core::charset::toGbk(QStringLiteral("<META http-equiv=x>正文")));

    // The same id again: the second page replaces the first. This text holds no page mark, so it
    // is wrapped.
    ASSERT_TRUE(write(7, QStringLiteral("第一段<br>第二段"), QStringLiteral("A < B")));
    // The title is treated as plain text and the chapter as markup: "A < B" becomes
    // A&nbsp;&lt;&nbsp;B, while the <br> between the paragraphs stays a tag.
    const QString expected =
        QStringLiteral("<meta content=\"text/html; charset=gb2312\"><!--Pelvora样式-->A&nbsp;&lt;&nbsp;B"
                       "<!--BookContent Start-->第一段<br>第二段<!--BookContent End-->"
                       "<a href=Prior.htm>");
    EXPECT_EQ(readBytes(QStringLiteral("chm/000003/7.htm")), core::charset::toGbk(expected));
}

TEST_F(ChapterPageWriterTest, WholePageTestLooksForFourMarks)
{
    struct Case
    {
        const char* html;
        bool whole;
    };
    // Letter case does not matter and a mark may stand anywhere in the text. <header> begins like
    // <head but is no mark, whereas <<mEtA counts although the text ends right after the name. An
    // escaped &lt;html is text, not a tag.
    const Case cases[] = {
        {"<p>text</p>", false}, {"<HTML><body>", true}, {"x<Head>y", true}, {"<?xml version=\"1.0\"?>", true},
        {"a <meta b", true},    {"<header>", false},    {"", false},
        {"中<br>文<Html>", true}, {"<<mEtA", true},      {"&lt;html", false}, {"<htm", false}, {"<", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(download::ChapterPageWriter::isWholePage(QString::fromUtf8(c.html)), c.whole) << c.html;
}

TEST_F(ChapterPageWriterTest, TitleGoesInAfterTheText)
{
    // The mark is in the chapter's text, not in the template. It is replaced only because the
    // title goes in after the text is in place; the other order would leave [[title]] on the page.
    ASSERT_TRUE(write(1, QStringLiteral("见[[title]]"), QStringLiteral("题")));
    EXPECT_TRUE(readGbk(QStringLiteral("chm/000003/1.htm")).contains(QStringLiteral("Start-->见题<!--BookContent")));
}

// The template's marks are replaced as one pass over the template and then the title's over the whole, whatever the
// text: a text holding the title's mark gets the title, and so does one that makes the mark with the template around
// it; several templates in turn each keep their own pieces.
TEST_F(ChapterPageWriterTest, TheTextGoesIntoEachOfTheTemplatesMarksAndTheTitleIntoEachOfItsOwn)
{
    const QString longText = QStringLiteral("正文第一行。<br>正文第二行。");
    // In [[[[Content]]]] the text "title" first gives [[title]], which the title's pass then turns
    // into 题; "titletitle" gives [[titletitle]], which is no mark and stays. A template without
    // [[Content]] drops the text altogether.
    const struct
    {
        QString chapterTemplate;
        QString text;
        QString page;
    } cases[] = {
        {"A[[title]]B[[Content]]C[[Content]]D[[title]]", longText, "A题B" + longText + "C" + longText + "D题"},
        {"<p>[[Content]]</p>", "见[[title]]见见见见见见见", "<p>见题见见见见见见见</p>"},
        {"[[[[Content]]]]", "title", "题"},
        {"[[[[Content]]]]", "titletitle", "[[titletitle]]"},
        {"[[title[[Content]]", "]]正文正文正文正文", "题正文正文正文正文"},
        {"没有标记", longText, "没有标记"},
    };
    // The second round comes back to each template after others were used, so pieces remembered
    // from the wrong one would give a different page.
    for (int round = 0; round < 2; ++round)
        for (const auto& c : cases)
            EXPECT_EQ(download::ChapterPageWriter::wrapChapter(c.chapterTemplate, c.text, QStringLiteral("题")), c.page)
                << qPrintable(c.chapterTemplate) << " / " << qPrintable(c.text);
}

TEST_F(ChapterPageWriterTest, Big5SettingWritesTraditionalUtf16)
{
    ctx->settings.charset = QStringLiteral("big5");
    // The charset goes in empty, so the setting decides, and the call reports its choice through
    // the same variable.
    QString novel = kNovel, charset;
    ASSERT_TRUE(writer->WriteNovelFile(2, QStringLiteral("简体中文"), QStringLiteral("标题"), novel, charset));
    EXPECT_EQ(charset, QStringLiteral("big5"));
    const QByteArray bytes = readBytes(QStringLiteral("chm/000003/2.htm"));
    // Under big5 the file holds little-endian UTF-16, told by its leading bytes FF FE, although
    // the page declares charset=big5.
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    const QString page = core::charset::fromUtf16Le(bytes);
    EXPECT_TRUE(page.contains(QStringLiteral("簡體中文")));
    EXPECT_TRUE(page.contains(QStringLiteral("標題")));
    EXPECT_TRUE(page.contains(QStringLiteral("charset=big5")));
    EXPECT_FALSE(page.contains(QStringLiteral("charset=gb2312")));

    // Only what a reader reads turns traditional: the template's marker and navigation, and the text's markup, stay.
    ctx->ArticleTemplate = QStringLiteral("<html><head><meta charset=gb2312><!--Pelvora样式--><title>[[title]]"
                                          "</title></head><body><a href=List.htm>返回目录</a><h1 class=pv-title>"
                                          "[[title]]</h1><!--BookContent Start-->[[Content]]<!--BookContent End-->"
                                          "</body></html>");
    // The first call left "big5" here. A charset handed in means the text already has that form,
    // so without clearing it the text would not be converted.
    charset.clear();
    ASSERT_TRUE(writer->WriteNovelFile(2, QStringLiteral("发展<img alt=\"发展\" src=a.jpg><!--发展-->"),
                                       QStringLiteral("标题"), novel, charset));
    EXPECT_EQ(core::DecodePage(readBytes(QStringLiteral("chm/000003/2.htm"))),
              QStringLiteral("<html><head><meta charset=big5><!--Pelvora样式--><title>標題</title></head><body>"
                             "<a href=List.htm>返回目录</a><h1 class=pv-title>標題</h1><!--BookContent Start-->"
                             "發展<img alt=\"发展\" src=a.jpg><!--发展--><!--BookContent End--></body></html>"));
}

TEST_F(ChapterPageWriterTest, Gb2312ArgumentRewritesBig5Declaration)
{
    // A charset argument outranks what the whole page declares: big5 in the declaration becomes
    // gb2312, and the bytes are GBK to match.
    QString novel = kNovel, charset = QStringLiteral("gb2312");
    const QString page = QStringLiteral("<html><meta content=\"text/html; charset=big5\">正文</html>");
    ASSERT_TRUE(writer->WriteNovelFile(3, page, QStringLiteral("t"), novel, charset));
    EXPECT_EQ(readGbk(QStringLiteral("chm/000003/3.htm")),
              QStringLiteral("<html><meta content=\"text/html; charset=gb2312\">正文</html>"));
}

// A whole page handed in (a conversion's result, a style's template) that declares UTF-8 is written in UTF-8, so
// its declaration tells the truth; one that declares GBK or nothing stays GBK.
TEST_F(ChapterPageWriterTest, AWholePageIsWrittenInTheFormItDeclares)
{
    // 😀 has no place in GBK and would become a numeric entity there; equal UTF-8 bytes show that
    // it is kept as it is.
    const QString utf8 = QStringLiteral("<html><meta charset=utf-8>正文镕😀</html>");
    ASSERT_TRUE(write(3, utf8, QStringLiteral("t")));
    EXPECT_EQ(readBytes(QStringLiteral("chm/000003/3.htm")), utf8.toUtf8());
    // The declaration stays gbk; it is not rewritten to gb2312 when no charset is handed in.
    const QString gbk = QStringLiteral("<html><meta charset=gbk>正文</html>");
    ASSERT_TRUE(write(3, gbk, QStringLiteral("t")));
    EXPECT_EQ(readBytes(QStringLiteral("chm/000003/3.htm")), core::charset::toGbk(gbk));
}

TEST_F(ChapterPageWriterTest, EmptyNovelIdMeansTheCurrentNovel)
{
    writer->CurNovelID = QStringLiteral("000009");
    // Writing does not create the novel's folder, so it must exist beforehand.
    ASSERT_TRUE(QDir().mkpath(novelFolder(QStringLiteral("000009"))));
    QString novel, charset;
    ASSERT_TRUE(writer->WriteNovelFile(4, QStringLiteral("x"), QStringLiteral("t"), novel, charset));
    // The caller learns which novel was used, because the empty id is filled in by reference.
    EXPECT_EQ(novel, QStringLiteral("000009"));
    EXPECT_TRUE(exists(QStringLiteral("chm/000009/4.htm")));
}

TEST_F(ChapterPageWriterTest, CharactersOutsideGbkBecomeNumericEntities)
{
    // 😀 is U+1F600, which is 128512 in decimal. It takes two QChars but must give one entity, not
    // one for each half.
    ASSERT_TRUE(write(5, QStringLiteral("笑😀了"), QStringLiteral("t")));
    EXPECT_TRUE(readGbk(QStringLiteral("chm/000003/5.htm")).contains(QStringLiteral("笑&#128512;了")));
}

TEST_F(ChapterPageWriterTest, EmptyTemplateFallsBackToBuiltInOneWithTheText)
{
    // Without a fallback the chapter would be lost: a template with no [[Content]] has nowhere to
    // put the text.
    ctx->ArticleTemplate.clear();
    ASSERT_TRUE(write(6, QStringLiteral("正文在此"), QStringLiteral("题")));
    const QString page = readGbk(QStringLiteral("chm/000003/6.htm"));
    EXPECT_TRUE(page.contains(QStringLiteral("<!--BookContent Start-->正文在此<!--BookContent End-->")));
    EXPECT_TRUE(page.contains(QStringLiteral("<!--Pelvora样式-->")));
    EXPECT_TRUE(page.contains(QStringLiteral("charset=gb2312")));
}

TEST_F(ChapterPageWriterTest, UnsafeOrMissingFolderIsAReportedFailure)
{
    EXPECT_FALSE(write(1, QStringLiteral("x"), QStringLiteral("t"), QStringLiteral("..")));
    EXPECT_FALSE(write(1, QStringLiteral("x"), QStringLiteral("t"), QStringLiteral("../000003")));
    // This id is well formed but has no folder, unlike the two above, which lead out of the
    // chapter store.
    EXPECT_FALSE(write(1, QStringLiteral("x"), QStringLiteral("t"), QStringLiteral("000404")));
    EXPECT_FALSE(writer->error().isEmpty());
}

TEST_F(ChapterPageWriterTest, FailedWriteLeavesThePreviousFile)
{
    ASSERT_TRUE(write(8, QStringLiteral("旧的正文"), QStringLiteral("t")));
    const QByteArray before = readBytes(QStringLiteral("chm/000003/8.htm"));
    // A folder standing where the temporary file or the page must go makes the write fail.
    ASSERT_TRUE(QDir().mkpath(novelFolder() + QStringLiteral("/9.htm")));
    EXPECT_FALSE(write(9, QStringLiteral("新"), QStringLiteral("t")));
    EXPECT_FALSE(writer->error().isEmpty());
    EXPECT_EQ(readBytes(QStringLiteral("chm/000003/8.htm")), before);
}

TEST_F(ChapterPageWriterTest, IdsFollowTheSequenceAlsoAfterDeletion)
{
    // Asking for the next id does not use it up: the first row inserted below still gets 1. An
    // empty table has 0 as its highest id.
    EXPECT_EQ(writer->NextContentId(), 1);
    EXPECT_EQ(writer->MaxContentId(), 0);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(ctx->DBConnection.exec(QStringLiteral("insert into book_novelcontent(NovelID,Title) values(?,?)"),
                                           {kNovel, QStringLiteral("t")}));
    EXPECT_EQ(writer->MaxContentId(), 3);
    // With rows 1 and 2 left, the highest id plus one would be 3 again. Pages are named by id, so
    // a reused one could meet files left from the deleted chapter.
    ASSERT_TRUE(ctx->DBConnection.exec(QStringLiteral("delete from book_novelcontent where id=3")));
    EXPECT_EQ(writer->MaxContentId(), 2);
    EXPECT_EQ(writer->NextContentId(), 4); // id 3 is never handed out again
}

TEST(PageTemplatesTest, ShippedTemplatesCarryTheMarkers)
{
    for (const char* name : {"vbArticle1.htm", "vbarticle2.htm", "VBARTICLE3.HTM"}) {
        const QString t = download::PageTemplates::ReadModelTemplate(QString::fromLatin1(name));
        // The body markers must touch [[Content]] on both sides, since whatever stands between
        // them is later read back as the chapter's text.
        for (const char* mark :
             {"[[title]]", "[[Content]]", "<!--BookContent Start-->[[Content]]<!--BookContent End-->",
              "<!--Pelvora样式-->", "charset=gb2312", "Prior.htm", "Next.htm"})
            EXPECT_TRUE(t.contains(QString::fromUtf8(mark))) << name << " lacks " << mark;
    }
    const QString builtIn = download::PageTemplates::builtInChapterTemplate();
    for (const char* mark : {"[[title]]", "<!--BookContent Start-->[[Content]]<!--BookContent End-->",
                             "<!--Pelvora样式-->", "charset=gb2312", "Prior.htm", "Next.htm"})
        EXPECT_TRUE(builtIn.contains(QString::fromUtf8(mark))) << mark;
    const QString list = download::PageTemplates::ReadModelTemplate(QStringLiteral("vbarticlelist.htm"));
    for (const char* mark : {"[[Content]]", "[[BookName]]", "[[author]]", "[[brief]]", "[[BookImg]]"}) {
        EXPECT_TRUE(list.contains(QString::fromUtf8(mark))) << mark;
        EXPECT_TRUE(download::PageTemplates::builtInListTemplate().contains(QString::fromUtf8(mark))) << mark;
    }
    // A name leading out of the template folder and a name that does not exist give the same
    // answer, an empty string.
    EXPECT_TRUE(download::PageTemplates::ReadModelTemplate(QStringLiteral("../schema.sql")).isEmpty());
    EXPECT_TRUE(download::PageTemplates::ReadModelTemplate(QStringLiteral("nothere.htm")).isEmpty());
}

TEST_F(ChapterPageWriterTest, PageFilesAreInstalledOnlyWhereMissing)
{
    data.write(QStringLiteral("chm/style.css"), "mine");
    // CSS honours @charset only as the very first bytes of a sheet, so it goes before the user's
    // own rules.
    ASSERT_TRUE(download::PageTemplates::InstallPageFiles(*ctx));
    // The user's own sheet stays; it only gets the declaration every page reads it by.
    EXPECT_EQ(readBytes(QStringLiteral("chm/style.css")), QByteArray("@charset \"UTF-8\";\nmine"));
    EXPECT_TRUE(readBytes(QStringLiteral("chm/bookmark.gif")).startsWith("GIF89a"));
    EXPECT_FALSE(readBytes(QStringLiteral("chm/head.js")).isEmpty());
}

// A page an older version wrote from a template without the body markers gives back what the template's
// [[Content]] took, whichever writer wrote it (each charset setting and conversion, each stored form) and whatever the
// title and the text hold; a page with markers gives what stands between them; a page no known template framed
// gives nothing. Of two templates that frame a page, the closer one reads it.
TEST(StoredChapterTextTest, APageWithoutMarkersIsReadByTheTemplateThatWroteIt)
{
    const QString separated = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">"
                              "<!--Pelvora样式--><title>[[title]]</title></head><body><div>| | [[title]] | |</div>\r\n"
                              "<div>[[Content]]</div>\r\n<p>（本章完）</p><div>| | [[title]]</div></body></html>";
    const QString loose = "<html><body>[[Content]]</body></html>";
    // The looser template comes first in the list, so its place there cannot be what makes the
    // other one win. Read by its bare body tags, a page would give back the title bars and the
    // closing line along with the text.
    const download::StoredChapterText reader(QStringList{loose, separated});
    // The first value is the charset setting, the second the argument handed to the writer; an
    // empty argument leaves the choice to the setting.
    const struct
    {
        const char* setting;
        const char* charset;
    } writers[] = {{"gb2312", ""}, {"big5", ""}, {"gb2312", "big5"}, {"big5", "gb2312"}};
    // The second chapter is the hard one: its text repeats the template's closing line and its
    // title ends in the bars that surround the title, so stopping at the first match would cut the
    // text short. The third has an empty title.
    const struct
    {
        const char* title;
        const char* text;
    } chapters[] = {
        {"第1章 标题1", "正文一<br>二&nbsp;三"},
        {"A < B & \"C\" | |", "<p>（本章完）</p>之后还有<div>| | 正文 | |</div>"},
        {"", "镕&#128512;"},
    };
    for (const auto& w : writers) {
        for (const auto& c : chapters) {
            // Made anew for each chapter, because chapterFileBytes writes its choice back and the
            // next chapter would take it for an argument.
            QString charset = QString::fromLatin1(w.charset);
            const QString text = QString::fromUtf8(c.text);
            const QString page = core::DecodePage(download::ChapterPageWriter::chapterFileBytes(
                separated, text, QString::fromUtf8(c.title), QString::fromLatin1(w.setting), charset));
            SCOPED_TRACE(qPrintable(page));
            // Under big5 the text itself turns traditional: what was written is read back.
            const QString written = charset == QLatin1String("big5") && QString::fromLatin1(w.charset).isEmpty()
                                        ? core::ConvertPageScript(text, true)
                                        : text;
            EXPECT_EQ(reader.text(page), written);
            EXPECT_FALSE(reader.find(page).marked);
        }
    }
    // The bare template with only body tags would fit this page too and would return the heading
    // as well; the markers take precedence, so only 正文 comes back.
    const QString marked = "<html><body><h1>题</h1><!--BookContent Start-->正文<!--BookContent End--></body></html>";
    const download::StoredChapterText::Span span = reader.find(marked);
    EXPECT_TRUE(span.marked);
    EXPECT_EQ(reader.text(marked), "正文");
    // A null string tells a page nobody framed from a chapter whose text is empty. Here the head
    // stands between <html> and <body>, so the bare template does not fit.
    EXPECT_TRUE(reader.text("<html><head></head><body>站点的页面</body></html>").isNull());
    // A template that is nothing but the mark would fit any page, so it must not claim one.
    EXPECT_TRUE(download::StoredChapterText(QStringList{"[[Content]]"}).text("正文").isNull());
}
