#include "chapters/chaptercommands.h"
#include "chapters/chaptermerger.h"
#include "chapters/chaptersdb.h"
#include "chapters/chaptersplitter.h"

using chapters::ChapterCommands;
using chapters::ChapterMerger;
using chapters::ChapterSplitter;

class MergeSplitTest : public ChaptersDb
{
protected:
    void SetUp() override
    {
        ChaptersDb::SetUp();
        for (int i = 1; i <= 9; ++i)
            ids << chapter(i == 3 ? "a<b" : QStringLiteral("第%1章").arg(i), i, QStringLiteral("C%1").arg(i));
        openWindow();
        commands = std::make_unique<ChapterCommands>(*ctx, *book);
    }
    QList<qint64> ids;
    std::unique_ptr<ChapterCommands> commands;
};

TEST_F(MergeSplitTest, MergeJoinsBodiesIntoTheFirstAndRemovesTheOthers)
{
    select({3, 5, 9});
    sink.answer = true;
    commands->mnuContentTogether_Click();
    EXPECT_EQ(sink.questions.value(0), ChapterMerger::confirmText());
    const QString merged = pageText(ids[2]);
    EXPECT_TRUE(merged.contains("<!--BookContent Start-->C3C5C9<!--BookContent End-->")) << qPrintable(merged);
    EXPECT_TRUE(merged.contains("<font class=\"article_title\">a&lt;b</font>")) << qPrintable(merged);
    EXPECT_EQ(value("select WordNums from book_novelcontent where id=?", {ids[2]}).toInt(), 6);
    EXPECT_EQ(order(), QList<qint64>({ids[0], ids[1], ids[2], ids[3], ids[5], ids[6], ids[7]}));
    EXPECT_FALSE(QFile::exists(pagePath("000123", ids[4])));
    EXPECT_FALSE(QFile::exists(pagePath("000123", ids[8])));
    EXPECT_EQ(listIds(), order());
    EXPECT_TRUE(book->isRowSelected(3));
    EXPECT_EQ(book->list().row(3).cells[4], "6");
    const QString list = core::ReadTextFile(home.file("chm/000123/List.htm"));
    EXPECT_TRUE(list.contains(QString::number(ids[2]) + ".htm"));
    EXPECT_FALSE(list.contains(QString::number(ids[4]) + ".htm"));
}

TEST_F(MergeSplitTest, MergeRefusesFewerThanTwoAndKeepsEverythingOnCancel)
{
    select({2});
    commands->mnuContentTogether_Click();
    EXPECT_EQ(sink.messages.value(0), ChapterMerger::tooFewText());
    select({1, 2});
    // Refused while this novel downloads; a download of another novel leaves the merge free.
    book->bIsDownloading = true;
    book->state.CurNovel.NovelID = "000123";
    commands->mnuContentTogether_Click();
    EXPECT_EQ(sink.messages.value(1), "当前正在下载中，请在停止下载后再进行该项操作");
    EXPECT_TRUE(sink.questions.isEmpty());
    book->state.CurNovel.NovelID = "000999";
    sink.answer = false;
    commands->mnuContentTogether_Click();
    EXPECT_EQ(sink.questions.value(0), ChapterMerger::confirmText());
    EXPECT_EQ(order().size(), 9);
    EXPECT_TRUE(pageText(ids[1]).contains("C2"));
}

TEST_F(MergeSplitTest, TitleInsideABodyTakesTheFirstTitle)
{
    page("000123", ids[1], "x[[title]]y", "第2章");
    ASSERT_TRUE(core::WriteTextFile("no markers", pagePath("000123", ids[0])));
    qint64 length = 0;
    ASSERT_TRUE(ChapterMerger(*ctx).merge("000123", {ids[0], ids[1]}, "首", length));
    // A page without markers gives its whole text; the body's placeholder shows the first title.
    EXPECT_TRUE(pageText(ids[0]).contains("no markersx首y"));
}

// A page an older version wrote from a user's template without the body markers gives the merge its text alone: the
// template's separators, heading and footer do not become text of the merged chapter.
TEST_F(MergeSplitTest, APageOfATemplateWithoutMarkersGivesTheMergeItsTextAlone)
{
    const QString markerless = "<html><head><!--Pelvora样式--><title>[[title]]</title></head><body>"
                               "<div>| | [[title]] | |</div><div>[[Content]]</div><p>（本章完）</p></body></html>";
    QDir().mkpath(home.file("usermodel/旧样式"));
    ASSERT_TRUE(core::WriteTextFile(markerless, home.file("usermodel/旧样式/chaptermodel.htm")));
    ASSERT_TRUE(core::WriteTextFile(QString(markerless).replace("[[title]]", "第1章").replace("[[Content]]", "甲<br>乙"),
                                    pagePath("000123", ids[0])));
    qint64 length = 0;
    ASSERT_TRUE(ChapterMerger(*ctx).merge("000123", {ids[0], ids[1]}, "首", length));
    const QString merged = pageText(ids[0]);
    EXPECT_TRUE(merged.contains("<!--BookContent Start-->甲<br>乙C2<!--BookContent End-->")) << qPrintable(merged);
    for (const char* words : {"| |", "本章完"})
        EXPECT_FALSE(merged.contains(QString::fromUtf8(words))) << words;
}

TEST_F(MergeSplitTest, MergeThatCannotWriteDeletesNothing)
{
    // A folder where the merged page should go: the write fails whoever runs the test.
    QFile::remove(pagePath("000123", ids[0]));
    ASSERT_TRUE(QDir().mkpath(pagePath("000123", ids[0])));
    qint64 length = 0;
    EXPECT_FALSE(ChapterMerger(*ctx).merge("000123", {ids[0], ids[1]}, "t", length));
    EXPECT_FALSE(sink.messages.isEmpty());
    EXPECT_EQ(order().size(), 9);
    EXPECT_TRUE(pageText(ids[1]).contains("C2"));
}

TEST_F(MergeSplitTest, SplitThatCannotWriteLeavesNoRows)
{
    // The next id's page path is taken by a folder.
    const qint64 next = value("select seq from sqlite_sequence where name='book_novelcontent'").toLongLong() + 1;
    ASSERT_TRUE(QDir().mkpath(pagePath("000123", next + 1)));
    const auto pieces = ChapterSplitter::piecesByLength(QString(200, 'x'), 50, "T");
    EXPECT_TRUE(ChapterSplitter(*ctx).store("000123", ids[0], QString(), pieces).isEmpty());
    EXPECT_EQ(order(), ids);
    EXPECT_FALSE(QFile::exists(pagePath("000123", next)));
}

TEST_F(MergeSplitTest, SplitByPatternMakesPiecesAfterTheChapter)
{
    const QString body = "序言<br>第一章 开始<br>正文一第二章：继续<br>正文二";
    int count = 0;
    const auto pieces = ChapterSplitter::piecesByPattern(body, "第.{1,10}章", count);
    ASSERT_EQ(count, 3);
    ASSERT_EQ(pieces.size(), 3);
    EXPECT_EQ(pieces[0].title, "序言");
    EXPECT_EQ(pieces[1].title, "第一章 开始");
    EXPECT_EQ(pieces[2].title, "第二章");
    EXPECT_EQ(pieces[0].text + pieces[1].text + pieces[2].text, body);

    const QList<qint64> made = ChapterSplitter(*ctx).store("000123", ids[3], "http://h/4.htm", pieces);
    ASSERT_EQ(made.size(), 3);
    EXPECT_EQ(displayOrders(made), QList<qint64>({5, 6, 7}));
    EXPECT_EQ(displayOrders({ids[4], ids[8]}), QList<qint64>({8, 12}));
    // 字数 is what a reader sees of the piece (第一章开始正文一): markup and blanks count nothing.
    EXPECT_EQ(value("select WordNums from book_novelcontent where id=?", {made[1]}).toInt(), 8);
    EXPECT_EQ(value("select ComeFrom from book_novelcontent where id=?", {made[2]}).toString(), "http://h/4.htm");
    EXPECT_TRUE(pageText(made[2]).contains("<font class=\"article_title\">第二章</font>"));
    EXPECT_EQ(value("select bIsRead from book_novelcontent where id=?", {made[0]}).toString(), "0");

    commands->splitDone(4);
    EXPECT_EQ(listIds().mid(3, 4), QList<qint64>({ids[3], made[0], made[1], made[2]}));
    EXPECT_TRUE(book->isRowSelected(4));
}

TEST_F(MergeSplitTest, SplitPatternEdges)
{
    int count = 0;
    // A body beginning with the first match (as after a merge): k pieces, and the question names k.
    auto pieces = ChapterSplitter::piecesByPattern("第一章 甲第二章 乙", "第.{1,3}章", count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(pieces.size(), 2);
    EXPECT_TRUE(ChapterSplitter::piecesByPattern("abc", "(", count).isEmpty());
    EXPECT_TRUE(ChapterSplitter::piecesByPattern("", "第.{1,10}章", count).isEmpty());
    const QString long70 = QString(70, QChar(u'字'));
    EXPECT_EQ(ChapterSplitter::GetPartTitle(long70), QString(59, QChar(u'字')));
    EXPECT_EQ(ChapterSplitter::GetPartTitle("，开头：后"), "，开头");
    // As the page shows it: 59 characters of a GB page's references, read, as of the characters themselves.
    const QString hangul = QStringLiteral("한").repeated(70);
    EXPECT_EQ(ChapterSplitter::GetPartTitle(QStringLiteral("&#54620;").repeated(70)), hangul.left(59));
    EXPECT_EQ(ChapterSplitter::GetPartTitle(hangul), hangul.left(59));
    EXPECT_EQ(ChapterSplitter::GetPartTitle(QStringLiteral("第一章 e&#769;&#128512;<br>后")),
              QString::fromUcs4(U"第一章 e\u0301\U0001F600"));
    // A character beyond the BMP is the same by name, by number and as itself: a split at it cuts at each spelling.
    pieces = ChapterSplitter::piecesByPattern(QStringLiteral("甲&Afr;乙&#x1D504;丙𝔄丁"), QStringLiteral("𝔄"), count);
    EXPECT_EQ(count, 4);
    ASSERT_EQ(pieces.size(), 4);
    EXPECT_EQ(ChapterSplitter::GetPartTitle(QStringLiteral("&Afr;&Afr;乙")), QStringLiteral("𝔄𝔄乙"));
    // A title's markup as the parser reads it: a comment holding ">" or a quoted ">" leaves nothing of itself.
    EXPECT_EQ(ChapterSplitter::GetPlainText(QStringLiteral("第三章 <!-- 注 > 释 --><b title=\"a>b\">夜</b> a>b")),
              QStringLiteral("第三章 夜 ab"));
}

TEST_F(MergeSplitTest, SplitByLengthNeverCutsMarkup)
{
    const QString plain(1000, QChar(u'x'));
    const auto pieces = ChapterSplitter::piecesByLength(plain, 300, "T");
    ASSERT_EQ(pieces.size(), 4);
    EXPECT_EQ(pieces[3].text.size(), 100);
    EXPECT_EQ(pieces[3].title, "T-4");
    const QList<qint64> made = ChapterSplitter(*ctx).store("000123", ids[0], QString(), pieces);
    EXPECT_EQ(displayOrders({ids[1]}), QList<qint64>({6})); // shifted by exactly four
    EXPECT_EQ(made.size(), 4);

    const QString marked = QString(48, 'a') + "<br>" + QString(48, 'b') + "&nbsp;" + QString(60, 'c');
    const auto cut = ChapterSplitter::piecesByLength(marked, 50, "M");
    for (const auto& p : cut) {
        EXPECT_EQ(p.text.count('<'), p.text.count('>')) << qPrintable(p.text);
        EXPECT_FALSE(p.text.endsWith("&nb")) << qPrintable(p.text);
    }
    QString joined;
    for (const auto& p : cut)
        joined += p.text;
    EXPECT_EQ(joined, marked);
}

// A split by the default expression cuts where the heading's text begins: the markup and indentation before it go
// with it, no stretch of bare markup becomes a chapter, and each piece's markup is whole (elements it begins inside
// are opened again, elements it ends inside are closed). A match inside a tag cuts nothing.
TEST_F(MergeSplitTest, SplitByPatternCutsAtTextAndKeepsEachPiecesMarkupWhole)
{
    const struct
    {
        const char* what;
        QString body;
        QStringList titles;
        QStringList pieces;
    } cases[] = {
        {"paragraphs",
         "<p>第3章 出山</p><p>正文一。</p><p>第4章 下山</p><p>正文二。</p>",
         {"第3章 出山", "第4章 下山"},
         {"<p>第3章 出山</p><p>正文一。</p>", "<p>第4章 下山</p><p>正文二。</p>"}},
        {"indented with references",
         "&nbsp;&nbsp;第3章 出山<br>正文一。<br>&nbsp;&nbsp;第4章 下山<br>正文二。",
         {"第3章 出山", "第4章 下山"},
         {"&nbsp;&nbsp;第3章 出山<br>正文一。<br>", "&nbsp;&nbsp;第4章 下山<br>正文二。"}},
        {"a heading inside a paragraph of a division",
         "<div class=\"c\"><p>第1章 甲</p><p>前文 <b>第2章 乙</b> 后文</p></div>",
         {"第1章 甲", "第2章 乙"},
         {"<div class=\"c\"><p>第1章 甲</p><p>前文 </p></div>",
          "<div class=\"c\"><p><b>第2章 乙</b> 后文</p></div>"}},
        {"a heading named in a tag",
         "<p>第1章 甲<img alt=\"第9章\" src=\"a.jpg\"></p><p>第2章 乙</p>",
         {"第1章 甲", "第2章 乙"},
         {"<p>第1章 甲<img alt=\"第9章\" src=\"a.jpg\"></p>", "<p>第2章 乙</p>"}},
        {"text before the first heading",
         "<p>序言</p>\r\n<p>第1章 甲</p>",
         {"序言", "第1章 甲"},
         {"<p>序言</p>\r\n", "<p>第1章 甲</p>"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int count = 0;
        const auto pieces = ChapterSplitter::piecesByPattern(c.body, "第.{1,10}章", count);
        QStringList titles, texts;
        for (const auto& p : pieces) {
            titles << p.title;
            texts << p.text;
        }
        EXPECT_EQ(count, pieces.size());
        EXPECT_EQ(titles, c.titles);
        EXPECT_EQ(texts, c.pieces);
    }
    // By length: a cut inside a paragraph closes it and opens it again; a last stretch of bare markup joins the
    // piece before.
    const QString body = "<p>" + QString(60, QChar(u'甲')) + "</p><p>" + QString(30, QChar(u'乙')) + "</p>";
    const auto cut = ChapterSplitter::piecesByLength(body, 50, "T");
    ASSERT_EQ(cut.size(), 2);
    EXPECT_EQ(cut[0].text, "<p>" + QString(47, QChar(u'甲')) + "</p>");
    EXPECT_EQ(cut[1].text, "<p>" + QString(13, QChar(u'甲')) + "</p><p>" + QString(30, QChar(u'乙')) + "</p>");
    EXPECT_EQ(cut[1].title, "T-2");
}
