/*
 * Checks how site rule sets are written to sitesign.xml, loaded into RecordArrays and applied to
 * an address or a novel. The file tests put a sitesign.xml into dir and call load(), which updates
 * the SiteSigns list and the SiteSignsEmpty flag in arrays. The lookup and apply tests fill the
 * list by hand, because they depend only on its order and on that flag. List and flag can
 * disagree: after a failed load old rule sets may remain, and the flag decides whether they are
 * used.
 */
#include "core/data/datatablexml.h"
#include "core/storage/fileroutines.h"
#include "core/text/charset.h"
#include "core/data/sitesigns.h"
#include "core/storage/storagefixture.h"
#include "support/tempdatadir.h"

#include <gtest/gtest.h>

using namespace core;

namespace {

// Each value is the tag plus its position, so a result tells where it came from: with tag u,
// position 2 holds u2, which is ListStart. The url is set after the loop so that it ends up as an
// address with the tag in its host.
SiteSignRecord fullRule(const QString& tag)
{
    SiteSignRecord s;
    for (int pos = 0; pos < SiteSignRecord::FieldCount; ++pos)
        s.field(pos) = tag + QString::number(pos);
    s.url = QStringLiteral("http://www.%1.test/").arg(tag);
    return s;
}

QByteArray gbkDocument(const QString& body)
{
    return charset::toGbk(QStringLiteral("<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n<MESSAGE>") + body +
                          QStringLiteral("</MESSAGE>\r\n"));
}

// The test framework builds a new fixture for each test, so dir starts without a file and arrays
// without rule sets. Within one test arrays lives on from load to load, which lets a test see what
// a load keeps or replaces.
class SiteSignFiles : public ::testing::Test
{
protected:
    // The path is checked on every call, so it has to be reported even when the load fails.
    bool load()
    {
        QString path;
        const bool loaded = LoadSiteSigns(arrays, dir.path(), path);
        EXPECT_EQ(path, dir.file("sitesign.xml"));
        return loaded;
    }
    testsupport::TempDataDir dir;
    RecordArrays arrays;
};

} // namespace

// Whole records are compared, so any altered field fails the test. The hard cases are characters
// outside GBK in a GBK file and the CR LF inside a marker, which an XML parser turns into a single
// LF unless it is written in escaped form.
TEST_F(SiteSignFiles, RoundTripKeepsEveryFieldExactly)
{
    SiteSignRecord a = fullRule("a");
    a.name = QStringLiteral("镕鬥堃喆书站");                            // GBK-only characters
    a.ListStart = QStringLiteral("<div class=\"list\">&nbsp;\r\n<dl>"); // a marker with an entity and CR LF
    a.ContentStart = QStringLiteral("正文 😀 한");                       // characters GBK lacks
    a.NeedDelStr = QStringLiteral("广告||[[<script[\\s\\S]*?</script>]]");
    // Qt treats a null and an empty QString as equal, so the loaded field may be either.
    a.BriefEnd = QString();
    SiteSignRecord unnamed = fullRule("b");
    unnamed.name.clear();
    const QList<SiteSignRecord> signs = {a, unnamed, fullRule("c")};

    const QString text = GetSiteSignDataTableXML(signs);
    ASSERT_TRUE(WriteTextFile(text, dir.file("sitesign.xml")));
    ASSERT_TRUE(load());
    ASSERT_EQ(arrays.SiteSigns.size(), 2); // the rule set without a name is not written
    EXPECT_EQ(arrays.SiteSigns[0], a);
    EXPECT_EQ(arrays.SiteSigns[1], fullRule("c"));
    EXPECT_FALSE(arrays.SiteSignsEmpty);
}

TEST_F(SiteSignFiles, PrettyPrintedFileReadsLikeCompactOne)
{
    dir.write("sitesign.xml", testsupport::fixture("data/sitesign-compact.xml"));
    ASSERT_TRUE(load());
    const QList<SiteSignRecord> compact = arrays.SiteSigns;
    dir.write("sitesign.xml", testsupport::fixture("data/sitesign-pretty.xml"));
    // Starting from fresh arrays makes sure that the second list comes from the indented file and
    // is not left over from the compact one.
    arrays = RecordArrays();
    ASSERT_TRUE(load());
    EXPECT_EQ(arrays.SiteSigns, compact);
    ASSERT_EQ(compact.size(), 2);
    EXPECT_EQ(compact[0].ContentStart, QStringLiteral("<div id=\"content\">&nbsp;"));
    EXPECT_EQ(compact[1].name, QStringLiteral("镕鬥站"));
}

TEST_F(SiteSignFiles, OlderFilesLeaveTheFieldsTheyLackEmpty)
{
    // After a full load, a nine-field file must not leave another site's synopsis markers at the same index.
    ASSERT_TRUE(WriteTextFile(GetSiteSignDataTableXML({fullRule("x"), fullRule("y")}), dir.file("sitesign.xml")));
    ASSERT_TRUE(load());
    dir.write("sitesign.xml", testsupport::fixture("data/sitesign-9fields.xml"));
    ASSERT_TRUE(load());
    ASSERT_EQ(arrays.SiteSigns.size(), 2);
    EXPECT_EQ(arrays.SiteSigns[0].VolumeStart, "vcss");
    EXPECT_EQ(arrays.SiteSigns[0].VolumeEnd, "</td>");
    // Nine fields fill positions 0 to 8, so everything from position 9 on must be empty.
    for (int pos = 9; pos < SiteSignRecord::FieldCount; ++pos)
        EXPECT_TRUE(arrays.SiteSigns[0].field(pos).isEmpty()) << pos;

    struct Case
    {
        int fields;
        int lastSet; // the last position read from the file
    };
    // Seven fields set positions 0 to 6 and six set 0 to 5. If a load merged with the rule set
    // already in the list, later positions would show values such as old7 instead of being empty.
    for (const Case c : {Case{7, 6}, Case{6, 5}}) {
        QString body = "<SiteSign>";
        // The elements are named f0, f1 and so on, so the values can only be assigned by their
        // position, not by element name.
        for (int pos = 0; pos < c.fields; ++pos)
            body += QStringLiteral("<f%1>v%1</f%1>").arg(pos);
        body += "</SiteSign>";
        dir.write("sitesign.xml", gbkDocument(body));
        arrays.SiteSigns = {fullRule("old")};
        ASSERT_TRUE(load()) << c.fields;
        for (int pos = 0; pos < SiteSignRecord::FieldCount; ++pos) {
            const QString expected = pos <= c.lastSet ? QStringLiteral("v%1").arg(pos) : QString();
            EXPECT_EQ(arrays.SiteSigns[0].field(pos), expected) << c.fields << " fields, position " << pos;
        }
    }
}

// A missing file and one of zero length both fail and set the flag, but the rule sets in memory
// stay. Code that uses them must look at the flag, not at the size of the list. The next good load
// clears the flag again.
TEST_F(SiteSignFiles, EmptyFlagFollowsTheFile)
{
    arrays.SiteSigns = {fullRule("kept")};
    EXPECT_FALSE(load()); // no file
    EXPECT_TRUE(arrays.SiteSignsEmpty);
    EXPECT_EQ(arrays.SiteSigns.size(), 1);
    dir.write("sitesign.xml", "");
    EXPECT_FALSE(load());
    EXPECT_TRUE(arrays.SiteSignsEmpty);
    ASSERT_TRUE(WriteTextFile(GetSiteSignDataTableXML({fullRule("n")}), dir.file("sitesign.xml")));
    EXPECT_TRUE(load());
    EXPECT_FALSE(arrays.SiteSignsEmpty);
}

// A file that has content but cannot be used is treated differently from a missing or empty one:
// the old rule sets stay and the flag is cleared, so they remain in use.
TEST_F(SiteSignFiles, BadFilesChangeNothing)
{
    const QByteArray good = charset::toGbk(GetSiteSignDataTableXML({fullRule("g")}));
    // Repeats one complete record until the document reaches 50 MiB. It is well formed, so only
    // its size sets it apart from a file that loads.
    QByteArray big = "<?xml version=\"1.0\"?><MESSAGE>";
    while (big.size() < 50 * 1024 * 1024)
        big.append(good.mid(good.indexOf("<SiteSign>"), good.indexOf("</MESSAGE>") - good.indexOf("<SiteSign>")));
    big.append("</MESSAGE>");
    const QList<QByteArray> files = {
        good.left(good.size() / 2), // truncated
        "<?xml version=\"1.0\"?><!DOCTYPE MESSAGE [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
        "<MESSAGE><SiteSign><name>&x;</name><url>u</url></SiteSign></MESSAGE>",
        "<?xml version=\"1.0\"?><BOOKMARKS><Bookmark><name>a</name></Bookmark></BOOKMARKS>", // no rule sets
        "<MESSAGE><SiteSign><name>a</name></SiteSign><SiteSign><name>b</name><url>c</url><x/></SiteSign></MESSAGE>",
        big,
    };
    for (const QByteArray& bytes : files) {
        dir.write("sitesign.xml", bytes);
        // Each pass starts with a known rule set and the flag at true, so both checks below depend
        // on this load alone.
        arrays.SiteSigns = {fullRule("kept")};
        arrays.SiteSignsEmpty = true;
        load();
        for (const SiteSignRecord& s : arrays.SiteSigns)
            EXPECT_FALSE(s.name.contains("root:")) << bytes.left(80).toStdString();
        // The document with the external entity is held only to the check above, that no text of
        // the file it points to shows up in a name. Its rule set may replace the old one.
        if (!bytes.contains("ENTITY")) {
            EXPECT_EQ(arrays.SiteSigns, QList<SiteSignRecord>{fullRule("kept")}) << bytes.left(80).toStdString();
        }
        EXPECT_FALSE(arrays.SiteSignsEmpty);
        EXPECT_EQ(dir.read("sitesign.xml"), bytes); // loading never rewrites the file
    }
}

TEST(SiteSignLookup, FindsTheFirstRuleSetWhoseAddressOccurs)
{
    RecordArrays arrays;
    // Nothing is left of this address once the scheme and www are taken off. An empty text occurs
    // in any address, so without special care this first entry would win every lookup.
    SiteSignRecord blank = fullRule("blank");
    blank.url = QStringLiteral("http://www/");
    SiteSignRecord upper = fullRule("u");
    upper.url = QStringLiteral("HTTP://WWW.A.TEST/");
    SiteSignRecord sub = fullRule("sub");
    sub.url = QStringLiteral("http://www.a.test/sub/");
    // The address of upper is also contained in addresses below /sub/, so the more specific sub is
    // never reached. A narrower rule set has to stand before a wider one to take effect.
    arrays.SiteSigns = {blank, upper, sub};

    struct Case
    {
        const char* url;
        const char* expectedListStart; // "" when nothing matches
    };
    const Case cases[] = {
        {"http://www.a.test/b/1.htm", "u2"},
        {"https://www.a.test/b/1.htm", "u2"}, // https counts as http
        {"http://www.a.test/sub/9/", "u2"},   // the first in the array wins
        {"http://www.other.test/", ""},       // an address-less rule set matches nothing
    };
    // A match copies the markers into rule but leaves its name and url alone. Position 16 is
    // checked too, to show that copying goes beyond the first few markers.
    for (const Case& c : cases) {
        SiteSignRecord rule;
        rule.name = "mine";
        rule.url = "keep";
        FindSiteSignForUrl(arrays, rule, QString::fromUtf8(c.url));
        EXPECT_EQ(rule.ListStart, QString::fromUtf8(c.expectedListStart)) << c.url;
        EXPECT_EQ(rule.name, "mine");
        EXPECT_EQ(rule.url, "keep");
        if (*c.expectedListStart) {
            EXPECT_EQ(rule.BookImgUrlEnd, "u16");
        }
    }
    // The rule sets are still in the list; the flag alone makes the lookup find nothing.
    arrays.SiteSignsEmpty = true;
    SiteSignRecord rule;
    FindSiteSignForUrl(arrays, rule, "http://www.a.test/b/1.htm");
    EXPECT_TRUE(rule.ListStart.isEmpty());
    EXPECT_TRUE(siteAddressCore("https://www./").isEmpty());
    EXPECT_TRUE(siteAddressCore("").isEmpty());
}

class ApplySiteSignTest : public storagetest::StorageTest
{
};

// Empty markers must overwrite the old values with null rather than leave them in the row. The
// values h4 and h8 show that ContentStart and VolumeEnd come from positions 4 and 8, and the
// apostrophe must pass through the update unchanged.
TEST_F(ApplySiteSignTest, WritesTheSevenMarkersWithNullForEmpty)
{
    exec("insert into book_novel (NovelID, NovelName, ListStart, ListEnd) values ('000001', 'n', 'old', 'old')");
    RecordArrays arrays;
    SiteSignRecord s = fullRule("h");
    s.url = QStringLiteral("http://host.test");
    s.ListStart.clear();
    s.ListEnd.clear();
    s.NeedDelStr = QStringLiteral("it's");
    SiteSignRecord noAddress = fullRule("none");
    noAddress.url.clear();
    arrays.SiteSigns = {noAddress, s};
    // No rule set fits this address, yet the call still completes the url of the second one.
    // Arrays can therefore change even when the result is false.
    EXPECT_FALSE(ApplySiteSign(arrays, ctx->DBConnection, "http://other.test/", "000001"));
    EXPECT_EQ(arrays.SiteSigns[1].url, "http://host.test/"); // a final "/" is added on the way
    // The scheme and the case of the host differ from the stored address, and neither prevents the
    // match.
    EXPECT_TRUE(ApplySiteSign(arrays, ctx->DBConnection, "https://HOST.test/", "000001"));
    EXPECT_TRUE(value("select ListStart from book_novel").isNull());
    EXPECT_TRUE(value("select ListEnd from book_novel").isNull());
    EXPECT_EQ(value("select ContentStart from book_novel").toString(), "h4");
    EXPECT_EQ(value("select VolumeEnd from book_novel").toString(), "h8");
    EXPECT_EQ(value("select NeedDelStr from book_novel").toString(), "it's");
    arrays.SiteSignsEmpty = true;
    EXPECT_FALSE(ApplySiteSign(arrays, ctx->DBConnection, "http://host.test/", "000001"));
}
