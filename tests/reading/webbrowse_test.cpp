/*
 * Exercises the table of links kept per category and the functions that recognise a book page's
 * address and work out its contents page. The link test runs on a fixture's database and changes
 * rows both through the table object and by plain SQL, so that gaps and ties in the order column
 * can be set up. The address tests need no database: they call static functions, first with site
 * records built in place, then with the built-in ones.
 */
#include "libraryfixture.h"

#include "core/data/builtinsites.h"
#include "core/storage/dbaccess.h"
#include "reading/bookpagecapture.h"
#include "reading/linktable.h"

using reading::BookPageCapture;
using reading::LinkTable;
using testsupport::LibraryFixture;

class Links : public LibraryFixture
{
protected:
    // Keeps the order links() returns, so each comparison below checks the order of the list as
    // well as its names.
    QStringList names(LinkTable& t)
    {
        QStringList n;
        for (const auto& l : t.links("0001"))
            n << l.Name;
        return n;
    }
};

TEST_F(Links, MadeOnceWithFourRankingPagesThenKeptAsTheUserLeavesIt)
{
    LinkTable table(*ctx);
    ASSERT_TRUE(table.ensureTable());
    EXPECT_EQ(names(table), (QStringList{"起点排行榜", "幻剑排行榜", "逐浪排行榜", "翠微居排行榜"}));
    for (const auto& l : table.links("0001"))
        ASSERT_TRUE(table.remove(l.id));
    // The table now exists but is empty. A second call must leave it so, or links the user deleted
    // would come back.
    ASSERT_TRUE(table.ensureTable());
    EXPECT_TRUE(names(table).isEmpty());

    EXPECT_EQ(table.links("0001").size(), 0);
    const qint64 a = table.add("0001", "O'Neil 榜", "http://x.example/");
    ASSERT_GT(a, 0);
    reading::ShowTopLink link;
    ASSERT_TRUE(table.link(a, link));
    EXPECT_EQ(link.displayorder, 1);
    EXPECT_EQ(link.Name, QStringLiteral("O'Neil 榜"));
    // Leaves a gap in the order: the next link must get 8, the highest order plus one, where a
    // count of the rows would give 2.
    core::ExecuteSQL(ctx->DBConnection, "UPDATE book_showtop SET displayorder = 7 WHERE id = ?", {a});
    const qint64 b = table.add("0001", "B", "http://b.example/");
    ASSERT_TRUE(table.link(b, link));
    EXPECT_EQ(link.displayorder, 8);
    // Orders run separately in each category, so the first link of "0002" gets 1 although "0001"
    // already reaches 8.
    const qint64 other = table.add("0002", "other", "http://o.example/");
    ASSERT_TRUE(table.link(other, link));
    EXPECT_EQ(link.displayorder, 1);
    EXPECT_EQ(names(table), (QStringList{"O'Neil 榜", "B"}));

    ASSERT_TRUE(table.update(a, "A2", "http://a2.example/"));
    ASSERT_TRUE(table.swap(b, a));
    EXPECT_EQ(names(table), (QStringList{"B", "A2"}));
    // Equal orders still exchange.
    core::ExecuteSQL(ctx->DBConnection, "UPDATE book_showtop SET displayorder = 3 WHERE theType = '0001'");
    // With equal orders the sequence is whatever links() gives, so it is read here and the swap is
    // judged against it.
    const QStringList before = names(table);
    const auto ids = table.links("0001");
    ASSERT_TRUE(table.swap(ids[1].id, ids[0].id));
    EXPECT_EQ(names(table), (QStringList{before[1], before[0]}));
}

TEST(BookPage, PatternsAreCaseSensitiveAndNeedTheirSuffix)
{
    // A pattern holds a prefix and a suffix parted by "||"; this takes the prefix, and the
    // addresses below add their own endings.
    const QString first = BookPageCapture::patterns()[0].section("||", 0, 0);
    EXPECT_EQ(BookPageCapture::patterns().size(), 24);
    EXPECT_TRUE(BookPageCapture::IsBookPageUrl(first + "12/12345/index.html"));
    EXPECT_TRUE(BookPageCapture::IsBookPageUrl(QString(first).replace("http://", "https://") + "1/index.html"));
    EXPECT_FALSE(BookPageCapture::IsBookPageUrl(first + "12/12345/")); // suffix missing, and rows 4-6 are other sites
    EXPECT_FALSE(BookPageCapture::IsBookPageUrl(first.toUpper() + "12/index.html"));
    EXPECT_FALSE(BookPageCapture::IsBookPageUrl(""));
    EXPECT_EQ(BookPageCapture::cleanAddress("  about:blankhttp://x/about: "), QStringLiteral("http://x/"));
    // The fragment "#x" does not count when a link is matched to the page's address, so the second
    // link gives the name.
    EXPECT_EQ(BookPageCapture::novelName("http://a/b/1.htm",
                                         {{"http://a/b/2.htm", "二"}, {"http://a/b/1.htm#x", "斗罗大陆"}}),
              QStringLiteral("斗罗大陆"));
}

TEST(BookPage, ContentsAddressByTheSitesKind)
{
    QList<core::SiteRecord> sites(4);
    const struct
    {
        qint16 type;
        const char* find;
        const char* replace;
        const char* page;
        const char* contents;
    } cases[] = {{1, "showbook.asp?", "readbook.asp?", "http://www.a1.test/showbook.asp?id=7",
                  "http://www.a1.test/readbook.asp?id=7"},
                 {4, "[[id]]", "list", "http://www.a4.test/12/12345.shtml", "http://www.a4.test/12/list.shtml"},
                 {5, "", "list.shtm", "http://www.a5.test/12345/index.shtml", "http://www.a5.test/12345/list.shtm"},
                 {6, "", "content.html", "http://www.a6.test/12345/", "http://www.a6.test/12345/content.html"}};
    for (int i = 0; i < 4; ++i) {
        sites[i].iType = cases[i].type;
        sites[i].url = QString::fromLatin1(cases[i].page).section('/', 0, 2) + '/';
        sites[i].FindStr = cases[i].find;
        sites[i].ReplaceStr = cases[i].replace;
    }
    for (const auto& c : cases)
        EXPECT_EQ(BookPageCapture::GetListPageUrl(c.page, sites), QString::fromLatin1(c.contents)) << c.page;
    // Kind 5 replaces the first occurrence of the last segment only.
    EXPECT_EQ(BookPageCapture::GetListPageUrl("http://www.a5.test/x/y/x", sites),
              QStringLiteral("http://www.a5.test/list.shtm/y/x"));
    // An address that belongs to none of the given sites comes back unchanged.
    EXPECT_EQ(BookPageCapture::GetListPageUrl("http://www.unknown.test/b/1.htm", sites),
              QStringLiteral("http://www.unknown.test/b/1.htm"));
    // Here the id 123 is carried over to another host and another path, not just to another file
    // name.
    EXPECT_EQ(BookPageCapture::GetListPageUrl("http://www.example-novels14.test/cwjinfo/123.htm", core::BuiltInSites()),
              QStringLiteral("http://read.example-novels14.test/files/article/html/123/index.html"));
    EXPECT_EQ(
        BookPageCapture::GetListPageUrl("http://www.example-novels13.test/book.php?book_id=5", core::BuiltInSites()),
        QStringLiteral("http://www.example-novels13.test/volume.php?book_id=5"));
}
