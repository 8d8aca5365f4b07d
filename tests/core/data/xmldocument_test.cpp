/*
 * Checks reading and writing of the message XML format, comparing bytes or read-back values with
 * expected ones. XmlDocument takes either a file, decoded by its declared encoding, or text that
 * is already decoded, and is then queried by element name. MessageWriter is driven in a fixed
 * order, beginRecord, field, endRecord, then toBytes or toText, and its output goes back through
 * XmlDocument and ParseMessageXml to prove the round trip. Tests that need files write them into
 * their own TempDataDir.
 */
#include "core/data/messagewriter.h"
#include "core/data/messagexml.h"
#include "core/text/charset.h"
#include "core/data/xmldocument.h"
#include "support/tempdatadir.h"

#include <gtest/gtest.h>

using namespace core;

namespace {

// Encodes in Fail mode, so a fixture character outside GBK is not quietly replaced by another one.
QByteArray gbk(const QString& s)
{
    return charset::toGbk(s, charset::Unencodable::Fail);
}

} // namespace

TEST(XmlDocument, LoadsGb2312DeclaredFileWithGbkOnlyCharacters)
{
    testsupport::TempDataDir dir;
    // 镕 and 丂 are GBK but not GB2312: a strict reader would lose them.
    dir.write("a.xml", gbk(QStringLiteral("<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n<MESSAGE><r><n>镕丂中</n></r>"
                                          "</MESSAGE>\r\n")));
    XmlDocument doc;
    ASSERT_TRUE(doc.load(dir.file("a.xml"))) << doc.errorText().toStdString();
    EXPECT_EQ(doc.selectSingleNode("n").text(), QStringLiteral("镕丂中"));
}

TEST(XmlDocument, ParsedTextIgnoresDeclaredEncoding)
{
    XmlDocument doc;
    // The last character lies beyond the BMP and has no GBK form, so it survives only if the
    // declared gb2312 is not applied to text that is already Unicode.
    ASSERT_TRUE(doc.loadXml(QStringLiteral("<?xml version=\"1.0\" encoding=\"gb2312\"?><a><b>中文𠀀</b></a>")));
    EXPECT_EQ(doc.documentElement().nodeName(), "a");
    EXPECT_EQ(doc.selectSingleNode("b").text(), QStringLiteral("中文𠀀"));
}

TEST(XmlDocument, NamesKeepTheirPrefixAndIndentationIsNoChild)
{
    XmlDocument doc;
    ASSERT_TRUE(doc.loadXml("<rdf:RDF xmlns:rdf=\"urn:r\" xmlns:dc=\"urn:d\">\n  <item>\n    <dc:date>x</dc:date>\n"
                            "    <title>  </title>\n  </item>\n</rdf:RDF>"));
    EXPECT_EQ(doc.documentElement().nodeName(), "rdf:RDF");
    // A bare name is searched for at any depth: item is a child of the root, while dc:date, found
    // the same way below, is a grandchild.
    const XmlNode item = doc.selectSingleNode("item");
    const QList<XmlNode> children = item.childNodes();
    // The line breaks and indentation around the two elements would otherwise count as children
    // and shift the indexes used next. The assertion stops the test before a short list is
    // indexed.
    ASSERT_EQ(children.size(), 2);
    EXPECT_EQ(children[0].nodeName(), "dc:date");
    EXPECT_EQ(children[1].text(), "  "); // a leaf's blanks are its value
    EXPECT_EQ(doc.selectNodes("dc:date").size(), 1);
    EXPECT_TRUE(doc.selectNodes("date").isEmpty());
}

TEST(XmlDocument, ReadsNothingOutsideTheDocument)
{
    testsupport::TempDataDir dir;
    dir.write("secret.txt", "TOPSECRET");
    const QString url = QStringLiteral("file://") + dir.file("secret.txt");
    // Four ways to refer to an outside file: a general entity for the test's own file, the same
    // for a system file, an external DTD, and a parameter entity expanded within the DTD.
    const QList<QString> documents = {
        "<?xml version=\"1.0\"?><!DOCTYPE MESSAGE [<!ENTITY x SYSTEM \"" + url + "\">]><MESSAGE><a>&x;</a></MESSAGE>",
        "<?xml version=\"1.0\"?><!DOCTYPE MESSAGE [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
        "<MESSAGE><a>&x;</a></MESSAGE>",
        "<?xml version=\"1.0\"?><!DOCTYPE MESSAGE SYSTEM \"" + url + "\"><MESSAGE><a>&x;</a></MESSAGE>",
        "<?xml version=\"1.0\"?><!DOCTYPE MESSAGE [<!ENTITY % p SYSTEM \"" + url + "\"> %p;]><MESSAGE><a/></MESSAGE>",
    };
    for (const QString& text : documents) {
        XmlDocument doc;
        // The result is ignored on purpose: refusing the document and loading it without the
        // file's content are both acceptable.
        doc.loadXml(text);
        EXPECT_FALSE(doc.selectSingleNode("a").text().contains("TOPSECRET")) << text.toStdString();
        EXPECT_FALSE(doc.selectSingleNode("a").text().contains("root:")) << text.toStdString();
        // The same text goes through load as well, since reading from a file is a separate way in.
        dir.write("e.xml", text.toUtf8());
        XmlDocument fromFile;
        fromFile.load(dir.file("e.xml"));
        EXPECT_FALSE(fromFile.selectSingleNode("a").text().contains("TOPSECRET"));
        EXPECT_FALSE(fromFile.selectSingleNode("a").text().contains("root:"));
    }
}

TEST(XmlDocument, RefusesBrokenAndOversizedInput)
{
    testsupport::TempDataDir dir;
    XmlDocument doc;
    EXPECT_FALSE(doc.loadXml("<MESSAGE><a>x</a>"));
    EXPECT_FALSE(doc.loadXml(""));
    EXPECT_FALSE(doc.load(dir.file("missing.xml")));
    QByteArray big = "<MESSAGE>";
    // The text alone fills MaxSize, and the two tags add 19 bytes. The document is otherwise well
    // formed, so its size is the only reason to refuse it.
    big.append(QByteArray(XmlDocument::MaxSize, 'x'));
    big.append("</MESSAGE>");
    dir.write("big.xml", big);
    EXPECT_FALSE(doc.load(dir.file("big.xml")));
    // The same object went through every failed load above, and none may leave it marked as
    // loaded.
    EXPECT_FALSE(doc.isLoaded());
}

TEST(MessageWriter, EmptyDocumentIsByteExact)
{
    // With no record a line break stands between the two MESSAGE tags; once there are records they
    // follow the start tag directly, as the round-trip test below expects.
    const QByteArray expected = "<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n<MESSAGE>\r\n</MESSAGE>\r\n";
    MessageWriter w;
    EXPECT_EQ(w.toBytes(), expected);
    EXPECT_EQ(MessageWriter::emptyDocument().toLatin1(), expected);
}

TEST(MessageWriter, ValuesComeBackUnchanged)
{
    const QStringList values = {
        QStringLiteral("镕鬥堃喆"),                          // GBK-only
        QStringLiteral("한국어 😀 €"),                        // characters GBK lacks
        QStringLiteral("<div class=\"c\">&nbsp;\r\n</div>"), // a rule marker
        QStringLiteral("a\rb\nc\r\n\r\nd"),
        QStringLiteral("/s.php?k=%E4%B8%AD&t=1"),
        QStringLiteral("  padded  "),
        QString(),
    };
    MessageWriter w;
    // The fields are named f0 to f6, so a value's index serves both as the name suffix for
    // XmlDocument and as the column in the table's row 0.
    w.beginRecord("R");
    for (int i = 0; i < values.size(); ++i)
        w.field(QStringLiteral("f%1").arg(i), values[i]);
    w.endRecord();
    const QByteArray bytes = w.toBytes();
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n<MESSAGE><R>"));
    EXPECT_TRUE(bytes.endsWith("</R></MESSAGE>\r\n"));
    // Holds although one value has characters GBK lacks, so the writer must spell those with
    // characters GBK does have, and both readers must turn them back.
    EXPECT_TRUE(charset::fitsGbk(w.toText()));

    // Through the file (declared encoding) and through text read as GBK.
    testsupport::TempDataDir dir;
    dir.write("r.xml", bytes);
    XmlDocument doc;
    ASSERT_TRUE(doc.load(dir.file("r.xml")));
    MessageTable table;
    ASSERT_TRUE(ParseMessageXml(charset::fromGbk(bytes), "R", table));
    for (int i = 0; i < values.size(); ++i) {
        // The last value is a null QString, which compares equal to an empty one, so an empty
        // element is enough here.
        EXPECT_EQ(doc.selectSingleNode(QStringLiteral("f%1").arg(i)).text(), values[i]) << i;
        EXPECT_EQ(table.text(0, i), values[i]) << i;
    }
}

TEST(MessageWriter, DropsCharactersXmlForbids)
{
    MessageWriter w;
    w.beginRecord("R");
    // A control character, a noncharacter and a high surrogate with no partner go, as "b" follows
    // it; the tab is allowed in XML and stays.
    w.field("f", QString("a") + QChar(1) + QChar(0xFFFF) + QChar(0xD800) + "b\tc");
    w.endRecord();
    MessageTable t;
    ASSERT_TRUE(ParseMessageXml(w.toText(), "R", t));
    EXPECT_EQ(t.text(0, 0), "ab\tc");
}

TEST(MessageWriter, InvalidNamesGiveNoDocument)
{
    MessageWriter w;
    w.beginRecord("R");
    w.field("bad name", "x");
    w.endRecord();
    // One bad name spoils the whole document: closing the record normally does not clear the
    // error, and toText gives nothing rather than a partial text.
    EXPECT_FALSE(w.ok());
    EXPECT_TRUE(w.toText().isEmpty());
    EXPECT_EQ(MessageWriter::GetStartTag("a", "k", "v"), "<a k=\"v\">");
    EXPECT_EQ(MessageWriter::GetStartTag("a"), "<a>");
    EXPECT_EQ(MessageWriter::GetEndTag("a"), "</a>");
}

TEST(LoadMessageFile, IndentedEmptyRecordHasNoFields)
{
    testsupport::TempDataDir dir;
    dir.write("a.xml", "<?xml version=\"1.0\"?>\n<MESSAGE>\n  <A>\n  </A>\n  <B>\n    <x> </x>\n  </B>\n</MESSAGE>\n");
    QList<MessageFieldRecord> fields;
    ASSERT_TRUE(LoadMessageFile(dir.file("a.xml"), fields));
    ASSERT_EQ(fields.size(), 1);
    // Records count from 1 and A takes a number although it yields no field, so x in B belongs to
    // record 2. Its single blank is kept as the value.
    EXPECT_EQ(fields[0].recordNumber, 2);
    EXPECT_EQ(fields[0].fieldName, "x");
    EXPECT_EQ(fields[0].text, " ");
}

TEST(XmlDocument, NestedEntitiesDoNotExplode)
{
    QString dtd = "<!DOCTYPE MESSAGE [<!ENTITY e0 \"lollollollollollollollollollol\">";
    // Each entity repeats the one before ten times, so e1 holds 10 copies of e0, e2 holds 100, and
    // e9 would hold a billion if fully expanded.
    for (int i = 1; i < 10; ++i) {
        dtd += QStringLiteral("<!ENTITY e%1 \"").arg(i);
        for (int k = 0; k < 10; ++k)
            dtd += QStringLiteral("&e%1;").arg(i - 1);
        dtd += "\">";
    }
    dtd += "]>";
    XmlDocument doc;
    doc.loadXml("<?xml version=\"1.0\"?>" + dtd + "<MESSAGE><a>&e9;</a></MESSAGE>");
    // Only the size is checked, so a refused document and a cut-short expansion both pass.
    EXPECT_LT(doc.selectSingleNode("a").text().size(), 10 * 1000 * 1000);
}
