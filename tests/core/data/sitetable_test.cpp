/*
 * Checks how the site list is built from the built-in sites and the user sites kept in book.dat.
 * BuildDefaultSiteList puts the built-in sites first, ticks them by position and then appends the
 * user sites, which take whatever the file lacks from a built-in template site. The ticks have to
 * be set before that, because a user site can inherit its tick too. SaveSiteFile stores the user
 * sites as a line of hex digits made by ScrambleText, and deletes the file when there are none.
 */
#include "core/data/builtinsites.h"
#include "core/data/datatablexml.h"
#include "core/data/scrambletext.h"
#include "core/data/siteremark.h"
#include "core/data/sitetable.h"
#include "core/text/webroutines.h"
#include "support/tempdatadir.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace core;

// The string counts sites from 1 and the list from 0, so 1,3,27 ticks the indexes 0, 2 and 26.
// Numbers outside 1 to 27, fractions, words and empty parts are ignored without affecting the
// others, and spaces around a number do no harm: only the 2 counts in the last case.
TEST(SiteTable, DownSiteStrTicksBuiltInPositionsOnly)
{
    testsupport::TempDataDir dir;
    struct Case
    {
        const char* downSiteStr;
        QSet<int> ticked;
    };
    const Case cases[] = {
        {"1,3,27", {0, 2, 26}},
        {"", {}},
        {"28", {}},
        {"0,-1,x,, 2 ,2.4,30", {1}},
    };
    for (const Case& c : cases) {
        RecordArrays arrays;
        // The flag starts as true, so the check after the call shows that building the list clears
        // it.
        arrays.SitesEmpty = true;
        BuildDefaultSiteList(arrays, dir.path(), QString::fromUtf8(c.downSiteStr));
        EXPECT_FALSE(arrays.SitesEmpty);
        ASSERT_EQ(arrays.Sites.size(), BuiltInSiteCount);
        QSet<int> ticked;
        for (int i = 0; i < arrays.Sites.size(); ++i) {
            if (arrays.Sites[i].bIsSelect)
                ticked << i;
        }
        EXPECT_EQ(ticked, c.ticked) << c.downSiteStr;
    }
}

// A change to the built-in table must be repeated in these totals. The counts per iType add up to
// the number of sites: 8 + 12 + 1 + 4 + 1 + 1 = 27.
TEST(SiteTable, BuiltInSitesKeepTheirShape)
{
    const QList<SiteRecord> sites = BuiltInSites();
    ASSERT_EQ(sites.size(), 27);
    QMap<int, int> kinds;
    int utf8 = 0, volumeStarts = 0, volumeEnds = 0;
    QSet<QString> hosts;
    for (int i = 0; i < sites.size(); ++i) {
        const SiteRecord& s = sites[i];
        ++kinds[s.iType];
        utf8 += s.NameCode == "utf-8";
        volumeStarts += !s.VolumeStart.isEmpty();
        volumeEnds += !s.VolumeEnd.isEmpty();
        // A set drops duplicates, so its size of 27 proves that no two sites share an address.
        hosts << s.url;
        EXPECT_TRUE(s.url.endsWith(".test/")) << s.url.toStdString();
        EXPECT_TRUE(s.SearchStr.startsWith(s.url) && s.SearchStr.contains("[[Name]]"));
        EXPECT_TRUE(s.SearchAuthorStr.startsWith(s.url) && s.SearchAuthorStr.contains("[[Name]]"));
        EXPECT_FALSE(s.bIsUserSite || s.bIsSelect);
        // Only the indexes 0 to 10 have an id. The ids skip 0011, as index 9 has 0010 and index 10
        // has 0012, so an id cannot be worked out from the index.
        EXPECT_EQ(s.id.isEmpty(), i > 10);
    }
    EXPECT_EQ(hosts.size(), 27);
    EXPECT_EQ(kinds, (QMap<int, int>{{0, 8}, {1, 12}, {3, 1}, {4, 4}, {5, 1}, {6, 1}}));
    EXPECT_EQ(utf8, 3);
    EXPECT_EQ(volumeStarts, 13);
    EXPECT_EQ(volumeEnds, 1);
    EXPECT_EQ(sites[0].id, "0001");
    EXPECT_EQ(sites[9].id, "0010");
    EXPECT_EQ(sites[10].id, "0012");
    // User sites inherit from this entry, so an edit to it also changes every user site loaded
    // from a file.
    const SiteRecord& t = sites[UserSiteTemplateIndex];
    EXPECT_EQ(t.id, "0008");
    EXPECT_EQ(t.iType, 0);
    EXPECT_EQ(t.VolumeStart, "vcss");
    EXPECT_TRUE(t.VolumeEnd.isEmpty());
    EXPECT_EQ(t.SearchStr, t.url + "modules/article/search.php?searchtype=articlename&searchkey=[[Name]]");
    EXPECT_EQ(t.SearchAuthorStr, t.url + "modules/article/search.php?searchtype=author&searchkey=[[Name]]");
}

// The scrambled form is two hex digits for the start value and two for each character, so empty
// text gives 2 digits and the 95 printable characters give 192. The mode letters must be upper
// case, and input with no digits after the start value decodes to nothing.
TEST(ScrambleText, ReversesAndKeepsItsForm)
{
    EXPECT_EQ(ScrambleText("", "E").size(), 2);
    EXPECT_TRUE(ScrambleText("ab", "D").isEmpty());
    EXPECT_TRUE(ScrambleText("x", "e").isEmpty());
    EXPECT_TRUE(ScrambleText("0A0B", "d").isEmpty());
    QString printable;
    for (char16_t c = 32; c < 127; ++c)
        printable += QChar(c);
    // Every start value the draw can give: the form and the round trip hold for each.
    for (int start = 1; start <= 255; ++start) {
        // Passing the start value makes the result repeatable. It is written in front, as 01 for 1
        // and FF for 255, which is why decoding needs no third argument.
        const QString scrambled = ScrambleText(printable, "E", start);
        ASSERT_EQ(scrambled.size(), 2 + 2 * printable.size());
        EXPECT_EQ(scrambled.left(2), QStringLiteral("%1").arg(start, 2, 16, QLatin1Char('0')).toUpper());
        for (QChar c : scrambled)
            ASSERT_TRUE(QStringLiteral("0123456789ABCDEF ").contains(c)) << scrambled.toStdString();
        ASSERT_EQ(ScrambleText(scrambled, "D"), printable) << "start value " << start;
        // U+0000 and U+00FF scramble alike (the sum is taken modulo 255): both come back as U+00FF, but for start
        // value 255, where both come back as U+0000. Peers read book.dat the same way, so this stays.
        const QString back(QChar(char16_t(start == 255 ? 0 : 255)));
        for (char16_t c : {char16_t(0), char16_t(255)})
            EXPECT_EQ(ScrambleText(ScrambleText(QString(QChar(c)), "E", start), "D"), back)
                << "start value " << start << ", character " << int(c);
    }
    // The drawn start value is one of those.
    const QString drawn = ScrambleText(printable, "E");
    EXPECT_EQ(ScrambleText(drawn, "D"), printable);
}

namespace {

// Chosen so that losses on the way through the file become visible: iType 3 differs from the
// template's 0, the name needs more than GBK, and SearchStr has percent sequences and a bare
// percent sign that one decoding too many would change.
SiteRecord userSite()
{
    SiteRecord s;
    s.name = QStringLiteral("镕鬥书屋 😀");
    s.url = QStringLiteral("https://www.user-site.test/");
    s.bIsSelect = true;
    s.bIsUserSite = true;
    s.iType = 3;
    s.GetTitleLeftStr = QStringLiteral("<td class=\"t\">&nbsp;");
    s.GetTitleRightStr = QStringLiteral("</td>\r\n");
    s.GetUrlLeftStr = QStringLiteral("<a href=\"");
    s.GetUrlRightStr = QStringLiteral("\"");
    s.FindStr = QStringLiteral("/info/[[id]].htm");
    s.ReplaceStr = QStringLiteral("/read/[[id]]/");
    s.SearchStr = QStringLiteral("https://www.user-site.test/s?q=[[Name]]&k=%E4%B8%AD&r=100%");
    s.NameCode = QStringLiteral("utf-8");
    s.ContentStart = QStringLiteral("搜索结果");
    s.GetTitleRightStr2 = QStringLiteral("</h1>");
    // Not kept by the file: these come from the template site on load.
    s.SearchAuthorStr = QStringLiteral("https://www.user-site.test/a?q=[[Name]]");
    s.VolumeStart = QStringLiteral("<h2>");
    s.id = QStringLiteral("9999");
    return s;
}

} // namespace

TEST(SiteFile, UserSitesComeBackFromBookDat)
{
    testsupport::TempDataDir dir;
    RecordArrays arrays;
    BuildDefaultSiteList(arrays, dir.path(), QString());
    // The second site differs from the first in its name and its tick, so swapped records or a
    // tick carried over from the first would be noticed.
    SiteRecord second = userSite();
    second.name = QStringLiteral("第二");
    second.bIsSelect = false;
    arrays.Sites << userSite() << second;
    ASSERT_TRUE(SaveSiteFile(arrays, dir.path()));

    const QByteArray bytes = dir.read("book.dat");
    EXPECT_FALSE(bytes.contains('\n'));
    for (char c : bytes)
        ASSERT_TRUE(QByteArray("0123456789ABCDEF ").contains(c));

    RecordArrays loaded;
    // Position 8 is the template, which is therefore ticked. The second user site must still come
    // back unticked, because a readable value in the file takes precedence over the template's.
    BuildDefaultSiteList(loaded, dir.path(), QStringLiteral("8"));
    ASSERT_EQ(loaded.Sites.size(), BuiltInSiteCount + 2);
    const SiteRecord& got = loaded.Sites[BuiltInSiteCount];
    SiteRecord expected = userSite();
    // These fields are not in the file, so the template supplies them in place of the values
    // userSite() had set. Remark is the exception: it comes back as the text that SiteRemark
    // builds from the saved site.
    const SiteRecord& templ = loaded.Sites[UserSiteTemplateIndex];
    expected.SearchAuthorStr = templ.SearchAuthorStr;
    expected.VolumeStart = QStringLiteral("vcss");
    expected.id = QStringLiteral("0008");
    expected.Remark = SiteRemark(userSite());
    EXPECT_EQ(got, expected);
    EXPECT_EQ(got.SearchStr, userSite().SearchStr);
    EXPECT_FALSE(loaded.Sites[BuiltInSiteCount + 1].bIsSelect);
    EXPECT_EQ(loaded.Sites[BuiltInSiteCount + 1].name, QStringLiteral("第二"));

    // No user site left: the file goes.
    RecordArrays builtInOnly;
    builtInOnly.Sites = BuiltInSites();
    ASSERT_TRUE(SaveSiteFile(builtInOnly, dir.path()));
    EXPECT_FALSE(QFile::exists(dir.file("book.dat")));
}

// A damaged field falls back to the template by itself, without costing the record its readable
// fields. The tick is not a valid boolean and the first part of Remark is not a number, so
// bIsSelect and iType are inherited. The next two parts, L and R, are used, and the parts that
// would follow are missing, so GetUrlLeftStr is inherited as well.
TEST(SiteFile, DamagedRecordsTakeTheTemplatesValues)
{
    testsupport::TempDataDir dir;
    const QString doc = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n<MESSAGE><Site><name>坏</name><url>http://d.test/</url>"
        "<bisselect>maybe</bisselect><Remark>x||L||R</Remark></Site></MESSAGE>\r\n");
    // The text has to be URL-encoded first, because ScrambleText has only two hex digits for each
    // character and Chinese ones would not fit.
    dir.write("book.dat", ScrambleText(UrlEncodeDbcs(doc), "E").toLatin1());
    RecordArrays arrays;
    BuildDefaultSiteList(arrays, dir.path(), QStringLiteral("8"));
    ASSERT_EQ(arrays.Sites.size(), BuiltInSiteCount + 1);
    const SiteRecord& s = arrays.Sites.last();
    const SiteRecord& t = arrays.Sites[UserSiteTemplateIndex];
    EXPECT_EQ(s.name, QStringLiteral("坏"));
    EXPECT_TRUE(s.bIsSelect); // the template is ticked
    EXPECT_TRUE(s.bIsUserSite);
    EXPECT_EQ(s.iType, t.iType);
    EXPECT_EQ(s.GetTitleLeftStr, "L");
    EXPECT_EQ(s.GetTitleRightStr, "R");
    EXPECT_EQ(s.GetUrlLeftStr, t.GetUrlLeftStr);
    EXPECT_EQ(s.SearchStr, t.SearchStr);
}

// A book.dat that cannot be used must leave just the built-in sites in the list and its own bytes
// on disk as they were.
TEST(SiteFile, UnreadableFilesAddNothingAndStayUntouched)
{
    testsupport::TempDataDir dir;
    // The second entry is a real file cut to 120 digits: the start value and 59 characters still
    // decode, but the XML breaks off. The third decodes completely but has no Site record. The
    // last is 17 MiB of valid hex digits.
    const QList<QByteArray> files = {
        "this is not hex at all <MESSAGE>",
        ScrambleText(UrlEncodeDbcs(GetSiteDataTableXML({userSite()})), "E").toLatin1().left(120),
        ScrambleText("<?xml version=\"1.0\"?><!DOCTYPE MESSAGE [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                     "<MESSAGE><Other><name>&x;</name></Other></MESSAGE>",
                     "E")
            .toLatin1(),
        QByteArray(17 * 1024 * 1024, 'A'),
    };
    for (const QByteArray& bytes : files) {
        dir.write("book.dat", bytes);
        RecordArrays arrays;
        BuildDefaultSiteList(arrays, dir.path(), QString());
        EXPECT_EQ(arrays.Sites.size(), BuiltInSiteCount) << bytes.left(40).toStdString();
        EXPECT_EQ(dir.read("book.dat"), bytes);
        QList<SiteRecord> sites;
        // Only the first 4096 characters are passed on, so the oversized file must be refused here
        // for its content, while the call above had the whole file before it.
        EXPECT_FALSE(ReadSiteFileText(QString::fromLatin1(bytes.left(4096)), sites));
    }
}
