/*
 * Tests the list of site rules in memory and at its borders: the XML text, the saved file, the
 * novels in the database and the online fetch. Rules enter a SiteSignList by load, merge or
 * writeRow and leave through exportText or SaveListToSiteSigns; ReadRuleText turns XML back into
 * records. ReapplyToNovels gets only the context, not a list, so the save has to come before it.
 * RuleUpdate answers later through its finished signal, so its test runs the wait helper after
 * each request.
 */
#include "core/data/datatablexml.h"
#include "core/text/charset.h"
#include "core/programcontext.h"
#include "core/data/sitesigns.h"
#include "sites/ruleupdate.h"
#include "sites/sitesdb.h"
#include "sites/sitesignlist.h"
#include "support/fixtureserver.h"
#include "support/oddanswers.h"
#include "support/tempdatadir.h"
#include "support/waitfor.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <gtest/gtest.h>

#include <optional>

using namespace sites;

namespace {

// Only these three fields are filled; the others keep the record's defaults, so a comparison of
// two such rules turns on name, address and ListStart.
core::SiteSignRecord rule(const QString& name, const QString& url, const QString& listStart = QString())
{
    core::SiteSignRecord r;
    r.name = name;
    r.url = url;
    r.ListStart = listStart;
    return r;
}

SiteSignList listOf(int n)
{
    SiteSignList l;
    QList<core::SiteSignRecord> signs;
    for (int i = 1; i <= n; ++i)
        signs << rule(QStringLiteral("站%1").arg(i), QStringLiteral("http://www.s%1.com/").arg(i));
    l.load(signs, false);
    return l;
}

// Row numbers come out in ascending order, so a test can compare the whole selection, including
// that nothing else is selected.
QList<int> selectedRows(const SiteSignList& l)
{
    QList<int> s;
    for (int i = 0; i < l.rows.size(); ++i)
        if (l.rows[i].selected)
            s << i;
    return s;
}

// A rule document whose records have `fields` children each.
QString ruleDocument(const QList<QStringList>& records)
{
    // The label is only text here, since the result is a QString; a test that serves or stores the
    // document as bytes has to encode it with toGbk.
    QString xml = "<?xml version=\"1.0\" encoding=\"gb2312\"?><MESSAGE>";
    for (const QStringList& rec : records) {
        xml += "<SiteSign>";
        // Tags are just f0, f1 and so on, so a reader has to go by a child's position, not its
        // name. Values are put in unescaped and must hold no markup.
        for (int i = 0; i < rec.size(); ++i)
            xml += QStringLiteral("<f%1>%2</f%1>").arg(i).arg(rec[i]);
        xml += "</SiteSign>";
    }
    return xml + "</MESSAGE>";
}

// Gives n values for n of 2 or more: the name, the address, then v2 up to v(n-1), each numbered by
// its own position.
QStringList fields(int n, const QString& url)
{
    QStringList f{"名", url};
    for (int i = 2; i < n; ++i)
        f << QStringLiteral("v%1").arg(i);
    return f;
}

} // namespace

TEST(SiteSignList, LoadPreselectDeleteAndFind)
{
    SiteSignList l = listOf(6);
    EXPECT_EQ(l.rows[2].key, "网站3");
    EXPECT_EQ(l.countText(), "共计：6");

    EXPECT_EQ(l.preselect("  HTTP://WWW.S2.COM/book/1/  "), 1);
    EXPECT_EQ(selectedRows(l), QList<int>({1}));
    EXPECT_EQ(l.preselect(""), -1);
    EXPECT_EQ(l.preselect("http://elsewhere/"), -1);
    // Neither the empty address nor the unknown one has cleared the selection made before them.
    EXPECT_EQ(selectedRows(l), QList<int>({1}));

    l.rows[1].selected = false;
    l.rows[2].selected = l.rows[3].selected = true;
    // Rows 2 and 3 of six are removed; the selection moves to the row above them, so the list is
    // not left without one.
    EXPECT_EQ(l.deleteSelected(), 1);
    EXPECT_EQ(l.rows.size(), 4);
    EXPECT_EQ(selectedRows(l), QList<int>({1}));
    EXPECT_EQ(l.countText(), "共计：4");
    for (SiteSignRow& r : l.rows)
        r.selected = false;
    EXPECT_EQ(l.deleteSelected(), 0); // nothing removed, row 1 selected
    EXPECT_EQ(l.rows.size(), 4);

    l.rows[0].rule.name = "ABC站";
    l.rows[3].rule.name = "abc站";
    EXPECT_EQ(l.find("  abc "), 3);
    EXPECT_EQ(selectedRows(l), QList<int>({3}));
    EXPECT_EQ(l.find(" "), -1);
    // A blank word finds nothing but does clear the selection, unlike a failed preselect.
    EXPECT_TRUE(selectedRows(l).isEmpty());
}

TEST(SiteSignList, SortTwiceReversesAndNewKeysStayUnique)
{
    SiteSignList l = listOf(3);
    l.sort(1, true);
    EXPECT_EQ(l.rows.first().rule.name, "站3");
    l.sort(1, false);
    EXPECT_EQ(l.rows.first().rule.name, "站1");
    // With 网站1 last, adding one to the last row's key would give 网站2, which is already taken; the
    // new key has to look at all three rows.
    l.sort(1, true);
    EXPECT_EQ(l.newKey(), "网站4"); // the last row is "网站1" now
}

TEST(SiteSignList, ReadsEveryRecordLayout)
{
    // children is how many values the record has, filled how many leading ones are kept. Counts
    // between two layouts fall back to the smaller: with 8 children, positions 2 to 6 are filled
    // and 7 to 16 stay empty; 16 children keep 9.
    struct Case
    {
        int children;
        int filled;
    } cases[] = {{6, 6}, {7, 7}, {8, 7}, {9, 9}, {16, 9}, {17, 17}, {18, 17}};
    for (const Case& c : cases) {
        QList<core::SiteSignRecord> out;
        ASSERT_TRUE(SiteSignList::ReadRuleText(ruleDocument({fields(c.children, "http://a/")}), out)) << c.children;
        ASSERT_EQ(out.size(), 1);
        for (int pos = 2; pos < 17; ++pos)
            EXPECT_EQ(out[0].field(pos).isEmpty(), pos >= c.filled) << c.children << " " << pos;
    }
    QList<core::SiteSignRecord> out;
    EXPECT_FALSE(SiteSignList::ReadRuleText("", out));
    EXPECT_FALSE(SiteSignList::ReadRuleText("<html>not found</html>", out));
    // Nine children followed by ten refuse the whole document, first record included. Nine
    // followed by seven are read, and the fields the shorter record lacks stay empty.
    EXPECT_FALSE(SiteSignList::ReadRuleText(ruleDocument({fields(9, "a"), fields(10, "b")}), out));
    ASSERT_TRUE(SiteSignList::ReadRuleText(ruleDocument({fields(9, "a"), fields(7, "b")}), out));
    EXPECT_EQ(out[1].VolumeStart, "");
}

TEST(SiteSignList, MergeAppendsComparesAndAppliesToAll)
{
    SiteSignList l;
    l.load({rule("甲", "http://A.com", "<ul>"), rule("乙", "http://b.com/", "<ol>")}, false);
    QList<std::pair<CompareValues, CompareValues>> shown;
    int answer = 2;
    bool tick = false;
    // Stands in for the comparison dialog: it records the old and new values and returns the
    // button, 1 to replace and 2 to keep the old rule. answer and tick are captured by reference,
    // so each stage below can change the reply without a new callback.
    auto compare = [&](int, const CompareValues& o, const CompareValues& n, bool& applyAll) {
        shown.append({o, n});
        applyAll = tick;
        return answer;
    };
    // Unchanged rules (address in other case, without "/") add nothing and show nothing.
    l.merge({rule("甲", "http://a.com/", "<ul>")}, compare);
    EXPECT_EQ(l.rows.size(), 2);
    EXPECT_EQ(l.rows[0].rule.url, "http://A.com/");
    EXPECT_TRUE(shown.isEmpty());

    // A new address twice: the first is appended, the second compared with it.
    l.merge({rule("丙", "http://c.com", "x"), rule("丙", "http://c.com/", "y")}, compare);
    ASSERT_EQ(l.rows.size(), 3);
    EXPECT_EQ(l.rows[2].key, "网站3");
    EXPECT_EQ(l.rows[2].rule.url, "http://c.com/");
    ASSERT_EQ(shown.size(), 1);
    // Element 1 of the compared values is ListStart, the only field in which the two rules differ.
    EXPECT_EQ(shown[0].first[1], "x");
    EXPECT_EQ(shown[0].second[1], "y");
    EXPECT_EQ(l.rows[2].rule.ListStart, "x"); // 取消

    // 全部照此处理 with 覆盖: later differing rules replaced without a dialog; rows keep their own address.
    shown.clear();
    answer = 1;
    tick = true;
    l.merge({rule("甲2", "http://a.com/", "1\r\n2"), rule("乙2", "HTTP://B.COM/", "3")}, compare);
    // Both rules differ from their rows, but applyAll was set on the first, so the second is
    // replaced with the same answer and the callback runs once.
    EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(l.rows[0].rule.name, "甲2");
    EXPECT_EQ(l.rows[0].rule.ListStart, "1\r\n2"); // a line break stays inside its own value
    EXPECT_EQ(l.rows[1].rule.name, "乙2");
    EXPECT_EQ(l.rows[1].rule.url, "http://b.com/");
}

TEST(SiteSignList, EditorCheck)
{
    SiteSignList l;
    l.load({rule("甲", "http://www.a.com/")}, false);
    struct Case
    {
        const char* name;
        const char* url;
        bool isAdd;
        const char* message;
        const char* stored;
    } cases[] = {
        {" ", "http://x/", true, "请输入网站名称", ""},
        {"乙", " ", true, "请输入网站网址", ""},
        {"乙", "HTTP://WWW.A.COM", true, "该网站网址已存在列表中", ""},
        {"乙", "http://www.a.com/", false, "", "http://www.a.com/"}, // its own row in edit mode
        {"乙", "ht tp:/x", true, "无效的网站网址", ""},
        {"乙", "ftp://b.com", true, "无效的网站网址", ""},
        {"乙", "http://www.b.com", true, "", "http://www.b.com/"},
    };
    for (const Case& c : cases) {
        QString url = QString::fromUtf8(c.url);
        // The last argument is the row being edited. In edit mode row 0 may keep its own address,
        // which counts as a duplicate when adding, even in other case and without the final slash.
        const SiteSignList::Check check = l.checkInput(QString::fromUtf8(c.name), url, c.isAdd, 0);
        EXPECT_EQ(check.message, QString::fromUtf8(c.message)) << c.url;
        EXPECT_EQ(check.ok, check.message.isEmpty());
        if (check.ok) {
            EXPECT_EQ(url, QString::fromUtf8(c.stored));
        }
    }
    // Name and address are trimmed on writing, but ListStart keeps its blanks, since a mark is
    // stored exactly as typed.
    core::SiteSignRecord r = rule(" 站 ", "http://www.b.com/ ", " <ul> ");
    l.writeRow(true, -1, r);
    EXPECT_EQ(l.rows.last().rule.name, "站");
    EXPECT_EQ(l.rows.last().rule.url, "http://www.b.com/");
    EXPECT_EQ(l.rows.last().rule.ListStart, " <ul> ");
    EXPECT_EQ(l.rows.last().key, "网站2");
}

TEST(SiteSignList, ExportAllOrSelected)
{
    SiteSignList l = listOf(3);
    l.rows[1].selected = true;
    QList<core::SiteSignRecord> out;
    ASSERT_TRUE(SiteSignList::ReadRuleText(l.exportText(true), out));
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0].name, "站2");
    // out still holds the one rule read above; three afterwards, not four, shows that ReadRuleText
    // replaces the list's contents.
    ASSERT_TRUE(SiteSignList::ReadRuleText(l.exportText(false), out));
    EXPECT_EQ(out.size(), 3);
    EXPECT_TRUE(l.exportText(false).startsWith("<?xml version=\"1.0\" encoding=\"gb2312\"?>"));
}

class RuleSaveTest : public ::testing::Test
{
protected:
    testsupport::TempDataDir home;
    core::ProgramContext ctx{home.path()};
    core::RecordingMessageSink sink;
    void SetUp() override
    {
        ctx.setMessageSink(&sink);
        // If an ASSERT in this helper fails, googletest does not run the test body, so tests can
        // rely on the tables being there.
        createSchemaDatabase(ctx);
    }
    // The id serves as the name too. ListStart begins as 'old', so another value later means that
    // a rule was applied to this novel.
    void novel(const QString& id, const QString& url)
    {
        ASSERT_TRUE(ctx.DBConnection.exec("insert into book_novel(NovelID,NovelName,ListUrl,ListStart,bIsEnd) "
                                          "values(?,?,?,'old','0')",
                                          {id, id, url}));
    }
    QVariant listStart(const QString& id)
    {
        core::Recordset rs;
        // EXPECT, because googletest's ASSERT macros need a function that returns void.
        EXPECT_TRUE(rs.open(ctx.DBConnection, "select ListStart from book_novel where NovelID=?", {id}));
        return rs.field(0);
    }
};

TEST_F(RuleSaveTest, SaveWritesTheFileAndReapplyChangesOnlyMatchingNovels)
{
    // One novel for each outcome: a matching site, a site whose rule has a path, a matching host
    // under ftp, and a match in capitals under https.
    novel("000001", "http://www.a.com/book/1/");
    novel("000002", "http://www.c.com/x/");
    novel("000003", "ftp://www.a.com/y");
    novel("000004", "HTTPS://WWW.A.COM/book/4/");
    SiteSignList l;
    core::SiteSignRecord a = rule("甲", "http://www.a.com/", "<dl>");
    a.ContentStart = "";
    l.load({a, rule("丙", "http://www.c.com/sub/", "<c>")}, false);
    ASSERT_TRUE(l.SaveListToSiteSigns(ctx));
    const QByteArray file = home.read("sitesign.xml");
    EXPECT_TRUE(file.startsWith("<?xml version=\"1.0\" encoding=\"gb2312\"?>"));
    // The label says gb2312, but the text is decoded as GBK, the larger set, before Chinese
    // characters are looked for.
    EXPECT_TRUE(core::charset::fromGbk(file).contains("<name>甲</name>"));

    SiteSignList::ReapplyToNovels(ctx);
    EXPECT_EQ(listStart("000001").toString(), "<dl>");
    EXPECT_EQ(listStart("000002").toString(), "old"); // a rule with a path is never applied
    EXPECT_EQ(listStart("000003").toString(), "old");
    EXPECT_EQ(listStart("000004").toString(), "<dl>"); // https counts as http

    // Saving an empty list succeeds by removing the file, and the flag in ctx.arrays records that
    // no rules are left.
    SiteSignList empty;
    ASSERT_TRUE(empty.SaveListToSiteSigns(ctx));
    EXPECT_FALSE(QFile::exists(home.file("sitesign.xml")));
    EXPECT_TRUE(ctx.arrays.SiteSignsEmpty);
}

TEST_F(RuleSaveTest, OnlineUpdate)
{
    testsupport::FixtureServer server;
    QNetworkAccessManager nam;
    ctx.settings.NovelConnTimeOut = "5";
    // The update takes its server from this entry, so it must be in place before the first Fetch;
    // the path /book/down/sitesign.xml is added to it.
    home.write("book.ini", ("[Main]\r\nSiteSignUpdateUrl=" + server.root() + "/\r\n").toUtf8());
    RuleUpdate update(ctx, nam);
    QList<core::SiteSignRecord> rules;
    std::optional<RuleUpdate::Outcome> outcome;
    QString why;
    QObject::connect(&update, &RuleUpdate::finished,
                     [&](RuleUpdate::Outcome o, const QList<core::SiteSignRecord>& read, const QString& said) {
                         outcome = o;
                         rules = read;
                         why = said;
                     });
    // The old answer is cleared first, or the wait would end at once on the previous fetch's
    // result. If no signal comes in 30 seconds, Stopped is returned, which none of the checks
    // below expects.
    auto fetch = [&] {
        outcome.reset();
        update.Fetch();
        EXPECT_FALSE(outcome.has_value()) << "answered from inside Fetch()";
        EXPECT_TRUE(testsupport::waitFor([&] { return outcome.has_value(); }, 30000));
        return outcome.value_or(RuleUpdate::Outcome::Stopped);
    };

    EXPECT_EQ(fetch(), RuleUpdate::Outcome::Failed);
    EXPECT_EQ(why, "正文标志文件不存在（HTTP 404）");

    server.addBytes("/book/down/sitesign.xml", core::charset::toGbk(ruleDocument({fields(17, "http://镕.com/")})),
                    "text/xml");
    ASSERT_EQ(fetch(), RuleUpdate::Outcome::Read);
    ASSERT_EQ(rules.size(), 1);
    EXPECT_EQ(rules[0].url, "http://镕.com/"); // a GBK-only character read through the gb2312 label
    const QByteArray target = server.requests().last().target;
    EXPECT_TRUE(target.startsWith("/book/down/sitesign.xml?bqqr6tde="));
    // The query's value is a number from 0 up to but not including 100, read from behind the first
    // equals sign.
    const double r = target.mid(target.indexOf('=') + 1).toDouble();
    EXPECT_GE(r, 0.0);
    EXPECT_LT(r, 100.0);

    server.addBytes("/book/down/sitesign.xml", "<html>maintenance</html>");
    // An answer that arrives but holds no rules is Malformed; Failed is for a fetch that brought
    // no usable body, like the 404 above.
    EXPECT_EQ(fetch(), RuleUpdate::Outcome::Malformed);
    EXPECT_EQ(QDir(home.path()).entryList({"tmp*"}).size(), 0);

    // Read as every fetch is: a rule file behind interim answers arrives; a body decoded once that would still be
    // gzip fails.
    server.add("/book/down/sitesign.xml",
               testsupport::afterInterimAnswers(core::charset::toGbk(ruleDocument({fields(17, "http://b.com/")})),
                                                "text/xml"));
    ASSERT_EQ(fetch(), RuleUpdate::Outcome::Read);
    EXPECT_EQ(rules.value(0).url, "http://b.com/");
    server.add("/book/down/sitesign.xml", testsupport::oddAnswers("<MESSAGE/>", "text/xml").first().response);
    EXPECT_EQ(fetch(), RuleUpdate::Outcome::Failed);
}

TEST(SiteSignList, RuleFilesAreReadInTheirDeclaredEncoding)
{
    testsupport::TempDataDir home;
    // Six children, the shortest layout that is read. The tags a to f mean nothing; a is the name
    // and b the address by position.
    const QString doc = "<MESSAGE><SiteSign><a>镕站</a><b>http://a/</b><c/><d/><e/><f/></SiteSign></MESSAGE>";
    home.write("gbk.xml", core::charset::toGbk("<?xml version=\"1.0\" encoding=\"gb2312\"?>" + doc));
    home.write("utf8.xml", ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + doc).toUtf8());
    for (const char* name : {"gbk.xml", "utf8.xml"}) {
        QList<core::SiteSignRecord> out;
        ASSERT_TRUE(SiteSignList::ReadRuleText(SiteSignList::ReadRuleFile(home.file(name)), out)) << name;
        EXPECT_EQ(out[0].name, "镕站") << name;
    }
    // A missing file gives empty text, which ReadRuleText refuses, so a caller needs no separate
    // check.
    EXPECT_TRUE(SiteSignList::ReadRuleFile(home.file("missing.xml")).isEmpty());

    // The euro byte 80 is a character of code page 936 only: a file that names gb2312 may hold it, one read as
    // GB18030 because it named nothing breaks there and is refused, as is one with a broken UTF-8 character.
    const QByteArray euro = core::charset::toGbk("<MESSAGE><SiteSign><a>镕站</a><b>http://a/</b><c>") + "\x80" +
                            "</c><d/><e/><f/></SiteSign></MESSAGE>";
    EXPECT_TRUE(SiteSignList::DecodeRuleFile("<?xml version=\"1.0\" encoding=\"gb2312\"?>" + euro).contains("€"));
    EXPECT_TRUE(SiteSignList::DecodeRuleFile("<?xml version=\"1.0\"?>" + euro).isEmpty());
    // E7 AB 99 is 站 in UTF-8; dropping its last byte leaves a broken character in otherwise valid
    // XML.
    EXPECT_TRUE(SiteSignList::DecodeRuleFile(
                    ("<?xml version=\"1.0\"?>" + doc).toUtf8().replace("\xE7\xAB\x99", "\xE7\xAB"))
                    .isEmpty());
    // The answer's header names the charset when the file names none.
    const QString big5 = "<MESSAGE><SiteSign><a>天下站</a><b>http://a/</b><c/><d/><e/><f/></SiteSign></MESSAGE>";
    EXPECT_TRUE(
        SiteSignList::DecodeRuleFile(core::charset::encode(big5, "big5", core::charset::Unencodable::Fail), "big5")
            .contains("天下站"));
}
