/*
 * Checks how a novel's chapter rows turn into volumes and chapters, and how edits change those
 * rows and the chapter pages on disk. Each test gets a fresh database from WriterDb and a
 * Manuscript bound to novel 000001. Tests set up chapters by plain SQL, act through the
 * Manuscript, and read the result back through shape() for the grouping or column() for one stored
 * value.
 */
#include "writer/manuscript.h"
#include "writerdb.h"

#include "core/storage/fileroutines.h"

#include <QDir>

using writer::Manuscript;

class ManuscriptTest : public WriterDb
{
protected:
    void SetUp() override
    {
        WriterDb::SetUp();
        book = std::make_unique<Manuscript>(*ctx, QStringLiteral("000001"));
    }
    // Without a volume argument the column is stored as NULL, while "" stores an empty text; the
    // grouping has to treat both as no volume.
    qint64 chapter(const QString& novel, const QString& title, int order, const QVariant& volume = QVariant())
    {
        const auto st = ctx->DBConnection.exec(
            QStringLiteral(
                "insert into book_novelcontent(NovelID,Title,displayorder,Volume,WordNums) values(?,?,?,?,5)"),
            {novel, title, order, volume});
        return st.insertId;
    }
    // The column name is put into the statement text because SQL can bind values but not names.
    // For an id without a row the result is an invalid QVariant, which the delete test relies on.
    QVariant column(qint64 id, const QString& name)
    {
        core::Recordset rs;
        rs.open(ctx->DBConnection, QStringLiteral("select %1 from book_novelcontent where id=?").arg(name), {id});
        return rs.field(0);
    }
    QStringList shape()
    {
        QStringList out;
        for (const auto& v : book->loadVolumes())
            out << v.name + ":" + v.titles.join(",");
        return out;
    }
    std::unique_ptr<Manuscript> book;
};

// A group is a run of neighbouring chapters, not all chapters of one name: d has no volume and
// stays with A, while f opens a second A because B stands between. Chapters before any named
// volume fall under 正文, and titles are shown trimmed.
TEST_F(ManuscriptTest, VolumesGroupEmptyNamesWithTheChapterBefore)
{
    chapter("000001", " a ", 1, "");
    chapter("000001", "b", 2);
    chapter("000001", "c", 3, "A");
    chapter("000001", "d", 4, "");
    chapter("000001", "e", 5, "B");
    chapter("000001", "f", 6, "A");
    chapter("000002", "other", 1, "Z");
    EXPECT_EQ(shape(), (QStringList{"正文:a,b", "A:c,d", "B:e", "A:f"}));
}

// The result is the next name, one above the highest number: 1 and 2 give 新章节3. The title ending
// in x has no number, and chapter 9 and volume 4 belong to another novel.
TEST_F(ManuscriptTest, DefaultNamesCountOnlyThisNovelsNumbers)
{
    EXPECT_EQ(book->GetMaxTitleNumber(), QStringLiteral("新章节1"));
    chapter("000001", "新章节1", 1);
    chapter("000001", "新章节2", 2);
    chapter("000001", "新章节x", 3);
    chapter("000002", "新章节9", 1, "新分卷4");
    EXPECT_EQ(book->GetMaxTitleNumber(), QStringLiteral("新章节3"));
    EXPECT_EQ(book->GetMaxVolumeNumber(), QStringLiteral("新分卷1"));
}

// A new volume exists through its first chapter, so one call inserts a chapter row and hands back
// both names through its parameters.
TEST_F(ManuscriptTest, NewVolumeAndChapterPlacement)
{
    QString volume, title;
    const qint64 first = book->newVolume(volume, title);
    ASSERT_GT(first, 0);
    EXPECT_EQ(volume, QStringLiteral("新分卷1"));
    EXPECT_EQ(title, QStringLiteral("新章节1"));
    EXPECT_EQ(column(first, "displayorder").toInt(), 1);
    EXPECT_EQ(column(first, "WordNums").toInt(), 0);
    EXPECT_EQ(column(first, "ComeFrom").toString(), QStringLiteral(" "));
    EXPECT_EQ(column(first, "bIsRead").toString(), QStringLiteral("0"));
}

TEST_F(ManuscriptTest, NewChapterStaysInTheGroupItWasAddedTo)
{
    // Leading chapters without a volume: the new one goes after them, not to the start.
    const qint64 a = chapter("000001", "a", 1);
    const qint64 b = chapter("000001", "b", 2);
    chapter("000001", "c", 3, "A");
    QString title;
    const qint64 id = book->newChapter(QStringLiteral("正文"), {a, b}, 0, title);
    ASSERT_GT(id, 0);
    // The new chapter takes order 3, where c stood, and c still reads after it.
    EXPECT_EQ(column(id, "displayorder").toInt(), 3);
    EXPECT_EQ(shape(), (QStringList{"正文:a,b,新章节1", "A:c"}));

    // An emptied group is filled after the chapter before it, under its own name.
    QString title2;
    const qint64 lone = book->newChapter(QStringLiteral("B"), {}, id, title2);
    EXPECT_EQ(shape(), (QStringList{"正文:a,b,新章节1", "B:新章节2", "A:c"}));
    // The row must carry B itself: with an empty volume it would join the 正文 run before it.
    EXPECT_EQ(column(lone, "Volume").toString(), QStringLiteral("B"));
}

TEST_F(ManuscriptTest, RenameMoveDelete)
{
    const qint64 a = chapter("000001", "a", 1);
    const qint64 b = chapter("000001", "b", 2);
    const qint64 c = chapter("000001", "c", 3, "A");
    ASSERT_TRUE(book->renameVolume({a, b}, QStringLiteral("序章")));
    EXPECT_EQ(shape(), (QStringList{"序章:a,b", "A:c"}));
    ASSERT_TRUE(book->renameChapter(b, QStringLiteral("it's")));
    ASSERT_TRUE(book->swapChapters(a, b));
    EXPECT_EQ(column(a, "displayorder").toInt(), 2);
    EXPECT_EQ(column(b, "displayorder").toInt(), 1);

    ASSERT_TRUE(book->saveChapter(c, QStringLiteral("text"), QStringLiteral("c")));
    const QString page = home.path() + "/chm/000001/" + QString::number(c) + ".htm";
    ASSERT_TRUE(QFile::exists(page));
    ASSERT_TRUE(book->DeleteChapter(c));
    EXPECT_FALSE(QFile::exists(page));
    EXPECT_FALSE(column(c, "id").isValid());
    // A chapter without a page deletes its row only.
    EXPECT_TRUE(book->DeleteChapter(a));
}

TEST_F(ManuscriptTest, SaveAndLoadRoundTrip)
{
    const qint64 id = chapter("000001", "t", 1);
    // Five characters count in the first line and nine in the second, 14 in all. The entity typed
    // in the second line is four plain characters here, so it must come back as typed and not as
    // the sign it would stand for in HTML.
    const QString text = QStringLiteral("a<b c\nd &lt; 中文");
    ASSERT_TRUE(book->saveChapter(id, text, QStringLiteral("t"))) << book->error().toStdString();
    // What a reader sees: each typed blank shows as a no-break space and counts, the line break counts nothing.
    EXPECT_EQ(column(id, "WordNums").toInt(), 14);
    EXPECT_EQ(book->loadChapterText(id), text);
    EXPECT_EQ(Manuscript::textToHtml(QStringLiteral("a<b c\nd")), QStringLiteral("a&lt;b&nbsp;c<br>\nd"));

    // An empty save stores an empty page and the length 0.
    ASSERT_TRUE(book->saveChapter(id, QString(), QStringLiteral("t")));
    EXPECT_EQ(column(id, "WordNums").toInt(), 0);
    EXPECT_EQ(book->loadChapterText(id), QString());
    EXPECT_EQ(book->loadChapterText(9999), QString());
}

// A page an older version wrote from a user's template without the body markers loads as its text alone: the
// template's heading and footer never come into the workspace (and a save would not make them text).
TEST_F(ManuscriptTest, APageOfATemplateWithoutMarkersLoadsAsItsTextAlone)
{
    const QString markerless = "<html><head><!--Pelvora样式--><title>[[title]]</title></head><body>"
                               "<div>| | [[title]] | |</div><div>[[Content]]</div><p>（本章完）</p></body></html>";
    QDir().mkpath(ctx->theDir + "usermodel/旧样式");
    ASSERT_TRUE(core::WriteTextFile(markerless, ctx->theDir + "usermodel/旧样式/chaptermodel.htm"));
    const qint64 id = chapter("000001", "第1章", 1);
    QDir().mkpath(ctx->theDir + "chm/000001");
    // The page is the template with both placeholders filled, so 山中 is the one part besides the
    // title that the template does not hold.
    ASSERT_TRUE(core::WriteTextFile(QString(markerless).replace("[[title]]", "第1章").replace("[[Content]]", "山中"),
                                    ctx->theDir + "chm/000001/" + QString::number(id) + ".htm"));
    EXPECT_EQ(book->loadChapterText(id), "山中");
}
