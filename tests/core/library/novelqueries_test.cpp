/*
 * Runs the library's novel, chapter, category and bookcase queries against a real test database
 * and compares both their results and the rows they leave behind. Rows are mostly planted with
 * plain SQL, so that a query is checked against known data and not against another query. The
 * message sink shows which outcomes are reported as errors and which, such as a missing row, are
 * ordinary answers. One table at the end of the loading tests checks the address functions, which
 * need no database.
 */
#include "core/storage/storagefixture.h"

#include "core/library/novelqueries.h"

#include <QDate>
#include <QDir>
#include <QTime>

using namespace core;
using storagetest::StorageTest;

namespace {

class NovelQueries : public StorageTest
{
protected:
    void addNovel(const QString& id, const QString& code, int order)
    {
        // An empty code is stored as NULL, not as an empty string, so tests can tell uncategorised
        // novels from those with a category.
        exec(QStringLiteral("INSERT INTO book_novel (NovelID, NovelName, LB, Displayorder) VALUES (?,?,?,?)"),
             {id, QStringLiteral("n") + id, code.isEmpty() ? QVariant() : QVariant(code), order});
    }
};

TEST_F(NovelQueries, NewNovelIdTakesTheNumericMaximumAndPadsToSixDigits)
{
    // With no novels stored, numbering starts at 1.
    EXPECT_EQ(NewNovelID(*ctx), QStringLiteral("000001"));
    addNovel(QStringLiteral("000041"), {}, 1);
    EXPECT_EQ(NewNovelID(*ctx), QStringLiteral("000042"));
    addNovel(QStringLiteral("099999"), {}, 2);
    EXPECT_EQ(NewNovelID(*ctx), QStringLiteral("100000"));
    // As text '999999' sorts after '1000000'. Only a numeric maximum gives 1000001 here; a text
    // maximum would give 1000000, which is taken. Six digits are a minimum width, not a limit.
    addNovel(QStringLiteral("999999"), {}, 3);
    addNovel(QStringLiteral("1000000"), {}, 4);
    EXPECT_EQ(NewNovelID(*ctx), QStringLiteral("1000001"));
}

TEST_F(NovelQueries, NewNovelIdSkipsIdsWhoseFilesOrBookcaseEntryRemain)
{
    addNovel(QStringLiteral("000041"), {}, 1);
    // The highest stored id is 000041. 000042 is passed over because its folder exists and 000043
    // because a bookcase entry points to it, which leaves 000044. Reusing either would tie a new
    // novel to an old one's remains.
    ASSERT_TRUE(QDir().mkpath(dir.file(QStringLiteral("chm/000042"))));
    exec(QStringLiteral("INSERT INTO pri_mynovel (MC, WJLJ) VALUES ('old', ?)"),
         {BookcasePath(*ctx, QStringLiteral("000043"))});
    EXPECT_EQ(NewNovelID(*ctx), QStringLiteral("000044"));
}

TEST_F(NovelQueries, DisplayOrdersAndMaxima)
{
    addNovel(QStringLiteral("000001"), QStringLiteral("01"), 4);
    addNovel(QStringLiteral("000002"), QStringLiteral("02"), 9);
    addNovel(QStringLiteral("000003"), {}, 2);
    EXPECT_EQ(NextNovelDisplayOrder(*ctx, {}), 10); // over all novels, whatever their category
    // Category 01 holds one novel, at order 4, so the 9 in category 02 must not count.
    EXPECT_EQ(NextNovelDisplayOrder(*ctx, QStringLiteral("01")), 5);
    // Novel 000003 has no category and order 2, yet the answer is 1 and not 3: an empty code does
    // not match NULL. This differs from NextNovelDisplayOrder above, where an empty code means the
    // whole table.
    EXPECT_EQ(NextNovelDisplayOrderInType(*ctx, {}), 1); // uncategorised novels carry NULL
    EXPECT_EQ(NextNovelDisplayOrderInType(*ctx, QStringLiteral("07")), 1);

    const QString id = QStringLiteral("000001");
    // A novel without chapters has the maximum 0, so its next order is 1.
    EXPECT_EQ(NextChapterDisplayOrder(*ctx, id), 1);
    EXPECT_EQ(MaxChapterDisplayOrder(*ctx, id), 0);
    // Chapter 7 repeats the volume and address of chapter 5 but belongs to another novel and has
    // order 20. A query that forgot to filter by novel would show up as 20 or 21 below.
    exec(QStringLiteral("INSERT INTO book_novelcontent (id, NovelID, displayorder, Volume, ComeFrom) VALUES "
                        "(5, '000001', 3, '第一卷', 'http://h/1.htm'), (6, '000001', 8, '第二卷', 'http://h/2.htm'), "
                        "(7, '000002', 20, '第一卷', 'http://h/1.htm')"));
    EXPECT_EQ(NextChapterDisplayOrder(*ctx, id), 9);
    EXPECT_EQ(MaxChapterDisplayOrder(*ctx, id), 8);
    EXPECT_EQ(MaxVolumeDisplayOrder(*ctx, id, QStringLiteral("第一卷")), 3);
    // The quote in the volume name would break the statement if the name were pasted into the SQL
    // unescaped. A volume that does not exist gives 0, as do an unknown id and an unknown address.
    EXPECT_EQ(MaxVolumeDisplayOrder(*ctx, id, QStringLiteral("卷'三")), 0);
    EXPECT_EQ(ChapterOrderById(*ctx, 6), 8);
    EXPECT_EQ(ChapterOrderById(*ctx, 99), 0);
    EXPECT_EQ(ChapterOrderByComeFrom(*ctx, QStringLiteral("HTTP://H/1.htm"), id), 3); // compared without case
    EXPECT_EQ(ChapterOrderByComeFrom(*ctx, QStringLiteral("http://h/9.htm"), id), 0);
}

TEST_F(NovelQueries, NamesCodesAndSkipLists)
{
    exec(QStringLiteral("INSERT INTO dic_noveltype VALUES ('03', 'O''Brien 的书')"));
    // NeedDelUrl is NULL on purpose: it must read as an empty string, the same answer an unknown
    // novel gives for its name.
    exec(QStringLiteral("INSERT INTO book_novel (NovelID, NovelName, NeedDelUrl) VALUES ('000001', '斗破', NULL)"));
    EXPECT_EQ(GetTypeCode(*ctx, QStringLiteral("O'Brien 的书")), QStringLiteral("03"));
    EXPECT_EQ(GetTypeCode(*ctx, QStringLiteral("none")), QString());
    EXPECT_EQ(GetNovelName(*ctx, QStringLiteral("000001")), QStringLiteral("斗破"));
    EXPECT_EQ(GetNovelName(*ctx, QStringLiteral("000009")), QString());
    EXPECT_EQ(GetNeedDelUrl(*ctx, QStringLiteral("000001")), QString());
    // Neither the unknown names nor the quote in the category name may end up as a reported error.
    EXPECT_TRUE(sink.messages.isEmpty());
}

TEST_F(NovelQueries, InsertedNovelLoadsBackWithDerivedAddresses)
{
    NovelRecord rec;
    rec.NovelID = QStringLiteral("000001");
    rec.NovelName = QStringLiteral("诡秘之主");
    rec.Author = QStringLiteral("O'Brien");
    rec.ListUrl = QStringLiteral("https://www.example.com/book/12/index.html");
    rec.ContentStart = QStringLiteral("<div id=\"content\">");
    rec.bIsEnd = true;
    // Puts a novel at order 6 in category 01, so the one inserted next must get 7.
    addNovel(QStringLiteral("000009"), QStringLiteral("01"), 6);
    ASSERT_TRUE(InsertNovel(*ctx, rec, QStringLiteral("01")));
    // InsertNovel writes the order it chose back into the caller's record.
    EXPECT_EQ(rec.Displayorder, 7);
    // ListStart was left empty in the record and is stored as NULL.
    EXPECT_TRUE(value(QStringLiteral("SELECT ListStart FROM book_novel WHERE NovelID='000001'")).isNull());
    EXPECT_EQ(value(QStringLiteral("SELECT bIsEnd FROM book_novel WHERE NovelID='000001'")).toString(),
              QStringLiteral("1"));

    NovelRecord loaded;
    // Preset to show that loading overwrites the field even when the column is NULL; a loader that
    // skipped NULLs would leave the old text of a reused record.
    loaded.ListStart = QStringLiteral("stale");
    ASSERT_TRUE(LoadNovelRecord(*ctx, QStringLiteral("000001"), loaded));
    EXPECT_EQ(loaded.NovelName, rec.NovelName);
    EXPECT_EQ(loaded.Author, QStringLiteral("O'Brien"));
    EXPECT_TRUE(loaded.bIsEnd);
    EXPECT_EQ(loaded.ListStart, QString()); // NULL reads as empty
    EXPECT_EQ(loaded.ContentStart, rec.ContentStart);
    // The two addresses are worked out from ListUrl on loading; rec never set them. The base comes
    // without a closing slash, the root with one.
    EXPECT_EQ(loaded.BaseUrl, QStringLiteral("https://www.example.com/book/12"));
    EXPECT_EQ(loaded.SiteRoot, QStringLiteral("https://www.example.com/"));

    // The same id twice is refused and reported.
    EXPECT_FALSE(InsertNovel(*ctx, rec, QString()));
    EXPECT_EQ(sink.messages.size(), 1);
}

TEST_F(NovelQueries, LoadingAMissingNovelSetsOnlyItsId)
{
    NovelRecord rec;
    // A failed load changes the id but leaves the other fields as they were, so a caller has to
    // look at the return value before using the record.
    rec.NovelName = QStringLiteral("keep");
    EXPECT_FALSE(LoadNovelRecord(*ctx, QStringLiteral("000777"), rec));
    EXPECT_EQ(rec.NovelID, QStringLiteral("000777"));
    EXPECT_EQ(rec.NovelName, QStringLiteral("keep"));
}

TEST(NovelAddresses, BaseUrlAndSiteRoot)
{
    struct Case
    {
        const char* listUrl;
        const char* baseUrl;
        const char* siteRoot;
    };
    const Case cases[] = {
        {"http://host/a/b/index.html", "http://host/a/b", "http://host/"},
        {"http://host/a/", "http://host/a", "http://host/"},
        {"http://host", "http://host", "http://host/"},
        {"https://host", "https://host", "https://host/"},
        {"https://host/a/b.htm", "https://host/a", "https://host/"},
        {"/home/u/novel/list.htm", "/home/u/novel", "http://"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NovelBaseUrl(QString::fromUtf8(c.listUrl)), QString::fromUtf8(c.baseUrl)) << c.listUrl;
        EXPECT_EQ(NovelSiteRoot(QString::fromUtf8(c.listUrl)), QString::fromUtf8(c.siteRoot)) << c.listUrl;
    }
}

TEST_F(NovelQueries, InsertedChapterIsUnreadDatedNowAndKeepsItsOwnId)
{
    ChapterRecord ch;
    ch.NovelID = QStringLiteral("000001");
    ch.Title = QStringLiteral("第一章 O'Neil");
    ch.ComeFrom = QStringLiteral("http://h/1.htm");
    ch.Displayorder = 1;
    // Taken before the insert and compared together with the date after it, so a run that crosses
    // midnight still passes.
    const QDate today = QDate::currentDate();
    const qint64 first = InsertChapter(*ctx, ch);
    ASSERT_GT(first, 0);
    // Empties the table, so that an id chosen as the largest present plus one would repeat the
    // first. The second id must still be larger.
    exec(QStringLiteral("DELETE FROM book_novelcontent"));
    const qint64 second = InsertChapter(*ctx, ch);
    EXPECT_GT(second, first); // ids are never handed out twice
    Recordset rs;
    ASSERT_TRUE(rs.open(ctx->DBConnection, QStringLiteral("SELECT * FROM book_novelcontent WHERE id=?"), {second}));
    EXPECT_EQ(rs.text(QStringLiteral("bIsRead")), QStringLiteral("0"));
    EXPECT_EQ(rs.text(QStringLiteral("Title")), ch.Title);
    // The record carries no word count, and that is stored as NULL, which stays distinct from a
    // count of 0.
    EXPECT_TRUE(rs.field(QStringLiteral("WordNums")).isNull());
    const QString date = rs.text(QStringLiteral("DownDate"));
    EXPECT_TRUE(date == today.toString(QStringLiteral("yyyy-MM-dd")) ||
                date == QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    EXPECT_TRUE(QTime::fromString(rs.text(QStringLiteral("DownTime")), QStringLiteral("HH:mm:ss")).isValid());
}

TEST_F(NovelQueries, AddToBookcaseCreatesOrRenamesKeepingTheCategory)
{
    NovelRecord rec;
    rec.NovelID = QStringLiteral("000005");
    rec.NovelName = QStringLiteral("旧名");
    rec.Author = QStringLiteral("O'Brien");
    // An empty category is stored as NULL, as the next line checks.
    ASSERT_TRUE(AddToBookcase(*ctx, QString(), rec));
    EXPECT_TRUE(value(QStringLiteral("SELECT LB FROM pri_mynovel")).isNull());
    // Stands for a category chosen after the novel was added. The second call passes 07 but must
    // leave this 03 alone.
    exec(QStringLiteral("UPDATE pri_mynovel SET LB='03'"));

    rec.NovelName = QStringLiteral("新名");
    rec.Author = QStringLiteral("作者");
    ASSERT_TRUE(AddToBookcase(*ctx, QStringLiteral("07"), rec));
    // Name and author have both changed, yet the existing entry is updated and no second one
    // appears.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM pri_mynovel")).toInt(), 1);
    Recordset rs;
    ASSERT_TRUE(rs.open(ctx->DBConnection, QStringLiteral("SELECT * FROM pri_mynovel")));
    EXPECT_EQ(rs.text(QStringLiteral("MC")), QStringLiteral("新名"));
    EXPECT_EQ(rs.text(QStringLiteral("ZZ")), QStringLiteral("作者"));
    EXPECT_EQ(rs.text(QStringLiteral("LB")), QStringLiteral("03"));
    EXPECT_EQ(rs.text(QStringLiteral("WJLJ")), dir.path() + QStringLiteral("/chm/000005/List.htm"));
}

TEST_F(NovelQueries, SwapTypeCodesExchangesEverywhereOrNowhere)
{
    exec(QStringLiteral("INSERT INTO dic_noveltype VALUES ('01','甲'), ('02','乙')"));
    addNovel(QStringLiteral("000001"), QStringLiteral("01"), 1);
    addNovel(QStringLiteral("000002"), QStringLiteral("02"), 1);
    exec(QStringLiteral("INSERT INTO pri_mynovel (MC, LB) VALUES ('a','01'), ('b','02')"));
    // Three tables hold category codes: the category list, the novels and the bookcase. A swap has
    // to reach them together, or novels would show under the wrong category.
    ASSERT_TRUE(SwapTypeCodes(*ctx, QStringLiteral("01"), QStringLiteral("02")));
    EXPECT_EQ(value(QStringLiteral("SELECT DM FROM dic_noveltype WHERE MC='甲'")).toString(), QStringLiteral("02"));
    EXPECT_EQ(value(QStringLiteral("SELECT LB FROM book_novel WHERE NovelID='000001'")).toString(),
              QStringLiteral("02"));
    EXPECT_EQ(value(QStringLiteral("SELECT LB FROM pri_mynovel WHERE MC='b'")).toString(), QStringLiteral("01"));

    // A failure half-way (the fifth statement) rolls everything back: no code is left at 'ZZ'.
    exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON book_novel WHEN NEW.LB='02' AND OLD.LB='01' "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // After the first swap novel 000002 holds '01'. Swapping back takes it straight from '01' to
    // '02', which is the update the trigger refuses; novel 000001 leaves '02' by way of 'ZZ' and
    // does not set it off.
    EXPECT_FALSE(SwapTypeCodes(*ctx, QStringLiteral("02"), QStringLiteral("01")));
    EXPECT_EQ(sink.messages.value(0), QStringLiteral("refused"));
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM dic_noveltype WHERE DM='ZZ'")).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM book_novel WHERE LB='ZZ'")).toInt(), 0);
    // The category list was already changed when the trigger struck, so finding 甲 still at 02
    // shows that the rollback covers the earlier table too.
    EXPECT_EQ(value(QStringLiteral("SELECT DM FROM dic_noveltype WHERE MC='甲'")).toString(), QStringLiteral("02"));
}

} // namespace
