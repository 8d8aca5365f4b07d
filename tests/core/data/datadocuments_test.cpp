/*
 * Follows novel data on its way from records and tables to message XML and back. Record writers
 * and the table export produce the XML, ParseMessageXml and LoadMessageFile turn it into a grid or
 * a flat field list, and ImportNovelList stores its records in book_novel. The first three tests
 * need no database; the NovelListTest ones share the connection in ctx and the folder dir of the
 * storage fixture. Text is escaped twice on the way out, once by the export and once by the
 * writer, so an import has to undo both layers.
 */
#include "core/data/datatablexml.h"
#include "core/storage/fileroutines.h"
#include "core/data/messagewriter.h"
#include "core/data/messagexml.h"
#include "core/library/novellistimport.h"
#include "core/text/charset.h"
#include "core/storage/storagefixture.h"

#include <gtest/gtest.h>

using namespace core;

// Each writer drops the single record it is given for a different reason: the site is not marked
// as a user site, the sign has no name and the bookmark has no address. The result must equal the
// empty document exactly, not merely hold no records.
TEST(RecordArrayWriters, NothingQualifyingGivesTheEmptyDocument)
{
    const QString empty = MessageWriter::emptyDocument();
    SiteRecord builtIn;
    builtIn.name = "s";
    SiteSignRecord unnamed;
    unnamed.url = "http://a.test/";
    BookmarkRecord noAddress{"n", "", "001", ""};
    EXPECT_EQ(GetSiteDataTableXML({builtIn}), empty);
    EXPECT_EQ(GetSiteSignDataTableXML({unnamed}), empty);
    EXPECT_EQ(GetBookmarkDataTableXML({noAddress}), empty);
    EXPECT_EQ(GetShowTypeDataTableXML({}), empty);
    // A show type with nothing set still counts as a record, so for this writer only an empty list
    // gives the empty document.
    EXPECT_NE(GetShowTypeDataTableXML({ShowTypeRecord()}), empty);
    const QString models = GetBookModelDataTableXML({BookModelRecord{3, QStringLiteral("蓝"), ""}}, "BookModel");
    MessageTable t;
    ASSERT_TRUE(ParseMessageXml(models, "BookModel", t));
    EXPECT_EQ(t.text(0, 0), "3");
    EXPECT_EQ(t.name(0, 1), "Name");
    EXPECT_EQ(t.text(0, 1), QStringLiteral("蓝"));
}

// The first record fixes the width of the table at one column more than it has fields, so 17
// fields give 18 columns. A later record with fewer fields is padded, but 17 fields after a first
// record of 9 do not fit and the whole parse fails.
TEST(ParseMessageXml, TableIsSizedByTheFirstRecord)
{
    // Names and values both carry the field's index (f8 holds v8), so a cell that lands in the
    // wrong column shows up at once.
    auto record = [](int fields) {
        QString r = "<R>";
        for (int i = 0; i < fields; ++i)
            r += QStringLiteral("<f%1>v%1</f%1>").arg(i);
        return r + "</R>";
    };
    MessageTable t;
    EXPECT_FALSE(ParseMessageXml("<MESSAGE>" + record(9) + record(17) + "</MESSAGE>", "R", t));
    ASSERT_TRUE(ParseMessageXml("<MESSAGE>" + record(17) + record(9) + "</MESSAGE>", "R", t));
    EXPECT_EQ(t.records(), 2);
    EXPECT_EQ(t.columns(), 18);
    EXPECT_EQ(t.text(1, 8), "v8");
    // The second record fills columns 0 to 8 only. The rest must read as empty in text and name
    // alike.
    for (int c = 9; c < 18; ++c)
        EXPECT_TRUE(t.text(1, c).isEmpty() && t.name(1, c).isEmpty()) << c;
    EXPECT_EQ(t.name(0, 16), "f16");

    // A failed parse must leave the caller's table as it was. Both an unknown record name and a
    // document cut off before its end return false, and the record from the first call is still
    // there.
    MessageTable untouched;
    ASSERT_TRUE(ParseMessageXml("<MESSAGE>" + record(2) + "</MESSAGE>", "R", untouched));
    EXPECT_FALSE(ParseMessageXml("<MESSAGE>" + record(2) + "</MESSAGE>", "Missing", untouched));
    EXPECT_FALSE(ParseMessageXml("<MESSAGE>" + record(2), "R", untouched));
    EXPECT_EQ(untouched.records(), 1);
    EXPECT_EQ(untouched.text(0, 1), "v1");
}

// Every field becomes one entry that carries its record's number. Numbers start at 1 and run on
// across record names: A has two fields, both numbered 1, and B's single field gets 2. An empty
// element still gives an entry.
TEST(LoadMessageFile, FlattensFieldsWithRecordNumbers)
{
    testsupport::TempDataDir dir;
    // The declaration says gb2312, but this character exists only in the larger GBK set, so the
    // file reads correctly only if the declared name is taken to mean GBK.
    dir.write("a.xml", charset::toGbk(QStringLiteral("<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n<MESSAGE>\r\n"
                                                     "  <A><x>丂</x><y/></A>\r\n  <B><z>3</z></B>\r\n</MESSAGE>")));
    QList<MessageFieldRecord> fields;
    ASSERT_TRUE(LoadMessageFile(dir.file("a.xml"), fields));
    ASSERT_EQ(fields.size(), 3);
    EXPECT_EQ(fields[0].recordNumber, 1);
    EXPECT_EQ(fields[0].recordName, "A");
    EXPECT_EQ(fields[0].fieldName, "x");
    EXPECT_EQ(fields[0].text, QStringLiteral("丂"));
    EXPECT_EQ(fields[1].text, "");
    EXPECT_EQ(fields[2].recordNumber, 2);
    EXPECT_EQ(fields[2].recordName, "B");

    // A document without records loads successfully and yields one entry with record number 0 and
    // no name. A list of size one therefore does not prove that there was a record.
    dir.write("e.xml", MessageWriter().toBytes());
    ASSERT_TRUE(LoadMessageFile(dir.file("e.xml"), fields));
    ASSERT_EQ(fields.size(), 1);
    EXPECT_EQ(fields[0].recordNumber, 0);
    EXPECT_TRUE(fields[0].recordName.isEmpty());

    // A wrong root element and a missing file both fail and leave the list from the last
    // successful load in place.
    dir.write("w.xml", "<OTHER><A><x>1</x></A></OTHER>");
    EXPECT_FALSE(LoadMessageFile(dir.file("w.xml"), fields));
    EXPECT_FALSE(LoadMessageFile(dir.file("missing.xml"), fields));
    EXPECT_EQ(fields.size(), 1);
}

class NovelListTest : public storagetest::StorageTest
{
protected:
    // The values are bound rather than pasted into the SQL, so names may contain quotes or markup.
    void addNovel(const QString& id, const QString& name)
    {
        exec("insert into book_novel (NovelID, NovelName, bIsEnd, LB) values (?, ?, '0', '01')", {id, name});
    }
    int count() { return value("select count(*) from book_novel").toInt(); }
};

// Sends one row of nulls and one of values through five column types. A null integer becomes 0,
// other nulls become empty text, and the blob comes out empty even where it holds a byte.
TEST_F(NovelListTest, TableExportTurnsValuesIntoTextByColumnType)
{
    exec("create table t_types (n int, s TEXT, d date, memo text, b blob)");
    exec("insert into t_types values (null, null, null, null, x'00')");
    exec("insert into t_types values (7, ?, '2024-03-05', ?, x'01')", {"a<b>\r\nc&d", QString(3000, 'm')});
    // With the third argument true the document has no records, although the table has two rows.
    EXPECT_EQ(GetDataTableXML(ctx->DBConnection, "t_types", true), MessageWriter::emptyDocument());
    bool ok = false;
    const QString xml = GetDataTableXML(ctx->DBConnection, "t_types", false, &ok);
    ASSERT_TRUE(ok);
    MessageTable t;
    ASSERT_TRUE(ParseMessageXml(xml, "t_types", t));
    ASSERT_EQ(t.records(), 2);
    const QStringList nulls = {"0", "", "", "", ""};
    // Parsing removes only the writer's layer of escaping, so the angle brackets of the original
    // text are still entities here, and its line break reads back as a br tag and a line feed.
    const QStringList values = {"7", "a&lt;b&gt;<br>\nc&d", "2024-03-05", QString(3000, 'm'), ""};
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(t.text(0, c), nulls[c]) << c;
        EXPECT_EQ(t.text(1, c), values[c]) << c;
    }
    EXPECT_TRUE(xml.contains("&amp;lt;")); // escaped once by the export, once by the writer

    // Failure is an empty string with ok set to false, which differs from the empty document
    // returned above. A name with further SQL behind it is refused in the same way as an unknown
    // table.
    EXPECT_TRUE(GetDataTableXML(ctx->DBConnection, "no_such_table", false, &ok).isEmpty());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(GetDataTableXML(ctx->DBConnection, "t_types; drop table book_novel", false, &ok).isEmpty());
    EXPECT_FALSE(ok);
    EXPECT_EQ(count(), 0);
}

TEST_F(NovelListTest, ExportedListImportsIntoAnotherLibrary)
{
    exec("insert into book_novel (NovelID, NovelName, Author, bIsEnd, ListUrl, ListStart, ListEnd, ContentStart, "
         "ContentEnd, NeedDelStr, LB, Brief) values ('000003', ?, ?, '1', ?, ?, '</dl>', ?, '</div>', 'x', '01', ?)",
         {QStringLiteral("镕<鬥> 😀"), QStringLiteral("作者<甲>"), "https://www.a.test/b/1/",
          QStringLiteral("<dl>&nbsp;\r\n"), QStringLiteral("<div id=\"c\">"), QStringLiteral("简介")});
    addNovel("000004", QStringLiteral("第二部"));
    ASSERT_TRUE(WriteTextFile(GetDataTableXML(ctx->DBConnection, "book_Novel", false), dir.file("list.lst")));

    // Into a library that already holds the second novel.
    exec("delete from book_novel");
    // This row has another id than the same novel has in the file (000004), so only its name can
    // identify it as a duplicate.
    addNovel("000010", QStringLiteral("第二部"));
    ASSERT_TRUE(ImportNovelList(*ctx, dir.file("list.lst")));
    ASSERT_EQ(count(), 2);
    Recordset rs;
    ASSERT_TRUE(rs.open(ctx->DBConnection, "select * from book_novel where NovelID <> '000010'"));
    // The id in the file, 000003, is not taken over. The new row gets the number after the highest
    // one present, so 000010 leads to 000011.
    EXPECT_EQ(rs.text("NovelID"), "000011");
    EXPECT_EQ(rs.text("NovelName"), QStringLiteral("镕<鬥> 😀"));
    EXPECT_EQ(rs.text("Author"), QStringLiteral("作者<甲>"));
    EXPECT_EQ(rs.text("bIsEnd"), "1");
    EXPECT_EQ(rs.text("ListUrl"), "https://www.a.test/b/1/");
    EXPECT_EQ(rs.text("ListStart"), QStringLiteral("<dl>&nbsp;\r\n"));
    EXPECT_EQ(rs.text("ListEnd"), "</dl>");
    EXPECT_EQ(rs.text("ContentStart"), QStringLiteral("<div id=\"c\">"));
    EXPECT_TRUE(rs.field("LB").isNull());
    EXPECT_TRUE(rs.text("NeedDelStr").isEmpty()); // only the listed fields are imported
    EXPECT_TRUE(rs.text("Brief").isEmpty());

    // Importing the same list again adds nothing: names are compared after undoing the export's escaping.
    ASSERT_TRUE(ImportNovelList(*ctx, dir.file("list.lst")));
    EXPECT_EQ(count(), 2);
}

// Covers the choices made for each record in turn. Id 000001 is taken, so the first becomes
// 000002; the second is skipped because its name exists; a missing id and the id 9 alike get the
// next number. True is stored as 1, and a missing bIsEnd as 0.
TEST_F(NovelListTest, EveryRecordIsTestedAndNumberedInTurn)
{
    addNovel("000001", QStringLiteral("已有"));
    const QString doc = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n<MESSAGE>"
        "<book_Novel><NovelID>000001</NovelID><NovelName>甲</NovelName><bIsEnd>True</bIsEnd></book_Novel>"
        "<book_Novel><NovelID>000001</NovelID><NovelName>已有</NovelName></book_Novel>"
        "<book_Novel><NovelName>丙</NovelName><bIsEnd>0</bIsEnd></book_Novel>" // no NovelID: a new one is given
        "<book_Novel><NovelID>9</NovelID><NovelName>丁</NovelName></book_Novel>"
        "<book_Novel><NovelName>戊</NovelName></book_Novel>" // a record of one field
        "</MESSAGE>\r\n");
    ASSERT_TRUE(WriteTextFile(doc, dir.file("n.lst")));
    ASSERT_TRUE(ImportNovelList(*ctx, dir.file("n.lst")));
    Recordset rs;
    ASSERT_TRUE(rs.open(ctx->DBConnection, "select NovelID, NovelName, bIsEnd from book_novel order by NovelID"));
    QStringList rows;
    for (; !rs.atEnd(); rs.MoveNext())
        rows << rs.text("NovelID") + " " + rs.text("NovelName") + " " + rs.text("bIsEnd");
    EXPECT_EQ(rows, (QStringList{QStringLiteral("000001 已有 0"), QStringLiteral("000002 甲 1"),
                                 QStringLiteral("000003 丙 0"), QStringLiteral("000004 丁 0"),
                                 QStringLiteral("000005 戊 0")}));
}

TEST_F(NovelListTest, BadListsStopWithoutHarm)
{
    ASSERT_TRUE(WriteTextFile(MessageWriter::emptyDocument(), dir.file("empty.lst")));
    EXPECT_TRUE(ImportNovelList(*ctx, dir.file("empty.lst")));
    EXPECT_FALSE(ImportNovelList(*ctx, dir.file("missing.lst")));
    // The novel's name refers to an external entity that points to a local file. The import may
    // succeed or fail, but no text from that file may end up in a name.
    dir.write("bad.lst", "<?xml version=\"1.0\"?><!DOCTYPE MESSAGE [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                         "<MESSAGE><book_Novel><NovelName>&x;</NovelName></book_Novel></MESSAGE>");
    ImportNovelList(*ctx, dir.file("bad.lst"));
    EXPECT_EQ(value("select count(*) from book_novel where NovelName like '%root%'").toInt(), 0);
    // Clears whatever the previous list may have added, so the last check sees only rows from the
    // next one.
    exec("delete from book_novel");
    // Records are stored one at a time: a is already in the table when the unreadable bIsEnd of b
    // stops the import. A result of false therefore does not mean that nothing was added.
    dir.write("bool.lst", "<MESSAGE><book_Novel><NovelName>a</NovelName></book_Novel>"
                          "<book_Novel><NovelName>b</NovelName><bIsEnd>perhaps</bIsEnd></book_Novel></MESSAGE>");
    EXPECT_FALSE(ImportNovelList(*ctx, dir.file("bool.lst")));
    EXPECT_EQ(value("select group_concat(NovelName) from book_novel").toString(), "a");
}
