#include "core/text/charsetdecision.h"
#include "core/text/charset.h"
#include "core/text/webroutines.h"
#include "support/byteforms.h"
#include "support/nottext.h"

#include <gtest/gtest.h>

using core::CharsetDecision;
using core::CharsetReading;
namespace bf = testsupport::byteforms;

namespace {

QString page(const QString& declared)
{
    return bf::htmlHead(declared) + QStringLiteral("<p>");
}

const QString kTail = QStringLiteral("</p><p>正文在此。</p></body></html>");

// The charset a Content-Type names.
QString charsetOfType(const QString& contentType)
{
    const qsizetype at = contentType.indexOf(QLatin1String("charset="));
    return at < 0 ? QString() : contentType.mid(at + 8).trimmed();
}

} // namespace

// Every byte form, as a page fetched with its header and as a plain text file, reads as its sample: the mark, then
// the header, then the declaration, then the bytes; a few broken characters become one U+FFFD each and never change
// the charset or make the page unreadable.
TEST(CharsetDecision, EveryByteFormReadsAsItsSample)
{
    for (const bf::Row& row : bf::rows()) {
        SCOPED_TRACE(row.name);
        const QString sample = bf::expectedSample(row);
        const CharsetReading doc =
            CharsetDecision::readDocument(bf::bytesOf(row, page, kTail), QString::fromLatin1(row.header));
        EXPECT_TRUE(doc.readable);
        EXPECT_EQ(doc.broken, bf::isBroken(row) ? 1 : 0);
        EXPECT_TRUE(doc.text.contains(QStringLiteral("<p>") + sample)) << doc.text.toStdString();
        if (row.broken == bf::Break::Cut)
            EXPECT_TRUE(doc.text.endsWith(sample));
        else
            EXPECT_TRUE(doc.text.endsWith(kTail));
        if (row.needsDeclaration)
            continue;
        const CharsetReading plain = CharsetDecision::readPlainText(
            bf::bytesOf(row, [](const QString&) { return QStringLiteral("甲乙丙丁\r\n"); }, QStringLiteral("\r\n")));
        EXPECT_TRUE(plain.readable);
        EXPECT_TRUE(plain.text.startsWith(QStringLiteral("甲乙丙丁\r\n") + sample)) << plain.text.toStdString();
    }
}

// What decided, for the forms where it matters: a plain lie gives way, a broken character never does.
TEST(CharsetDecision, OnlyAPlainLieGivesWay)
{
    using Source = CharsetReading::Source;
    const struct
    {
        const char* name;
        Source source;
        QString charset;
        bool lied;
    } expected[] = {
        {"UTF-8, declared", Source::Declaration, "utf-8", false},
        {"GB, declared gb2312", Source::Declaration, "gb2312", false},
        {"Big5, declared", Source::Declaration, "big5", false},
        {"UTF-16 with its mark, declared utf-16", Source::Mark, "utf-16le", false},
        {"GB, named by the answer's header alone", Source::Header, "gbk", false},
        {"GB, nothing declared", Source::Bytes, "gb18030", false},
        {"UTF-8, nothing declared", Source::Bytes, "utf-8", false},
        {"UTF-8 with its mark, declared gb2312", Source::Mark, "utf-8", false},
        {"GB declared utf-8: the declaration lies", Source::Bytes, "gb18030", true},
        {"UTF-8 declared gb2312: the declaration lies", Source::Bytes, "utf-8", true},
        {"UTF-8, one character broken at the start", Source::Header, "utf-8", false},
        {"UTF-8, one character broken in the middle", Source::Header, "utf-8", false},
        {"UTF-8, one character broken at the end", Source::Header, "utf-8", false},
        {"UTF-8, the answer cut inside its last character", Source::Header, "utf-8", false},
    };
    const QList<bf::Row> rows = bf::rows();
    ASSERT_EQ(rows.size(), qsizetype(std::size(expected)));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        ASSERT_STREQ(rows[i].name, expected[i].name);
        const CharsetReading r =
            CharsetDecision::readDocument(bf::bytesOf(rows[i], page, kTail), QString::fromLatin1(rows[i].header));
        EXPECT_EQ(r.source, expected[i].source);
        EXPECT_EQ(r.charset, expected[i].charset);
        EXPECT_EQ(r.lied, expected[i].lied);
    }

    // A header that lies gives way to a page that does not; both lying give way to the bytes.
    const QByteArray gbWithMeta = core::charset::toGbk(page("gbk") + bf::kSample + kTail);
    EXPECT_EQ(CharsetDecision::readDocument(gbWithMeta, "utf-8").charset, "gbk");
    const QByteArray utf8WithMeta = (page("gbk") + bf::kSample + kTail).toUtf8();
    const CharsetReading both = CharsetDecision::readDocument(utf8WithMeta, "GBK");
    EXPECT_EQ(both.charset, "utf-8");
    EXPECT_TRUE(both.lied);

    // A short GB text is often valid UTF-8 of two-byte characters (站 is D5 BE): it keeps its declaration.
    const QByteArray station = core::charset::toGbk("<?xml version=\"1.0\" encoding=\"gb2312\"?><a>站1</a><a>站2</a>");
    ASSERT_EQ(core::charset::countUtf8(station).broken, 0);
    EXPECT_EQ(CharsetDecision::readDocument(station).text, "<?xml version=\"1.0\" encoding=\"gb2312\"?><a>站1</a><a>站2</a>");
    // Nor does one that declares nothing become UTF-8 of such characters: 路 (C2 B7) is no "·".
    EXPECT_EQ(CharsetDecision::readPlainText(core::charset::toGbk("/m/路.mp3")).text, "/m/路.mp3");
    EXPECT_EQ(CharsetDecision::readDocument(core::charset::toGbk("<p>路</p>")).text, "<p>路</p>");
    // Many such characters are UTF-8: text in Cyrillic or accented Latin.
    EXPECT_EQ(CharsetDecision::readPlainText(QString("Привет, мир").toUtf8()).text, "Привет, мир");
    EXPECT_EQ(CharsetDecision::readDocument(QString("<meta charset=gbk>Ça, c'est déjà très réussi: élève, été").toUtf8())
                  .charset,
              "utf-8");

    // A name nobody knows is no declaration, nor is UTF-16 named in ASCII: the bytes decide.
    EXPECT_EQ(CharsetDecision::readDocument((page("utf-16") + bf::kSample).toUtf8()).charset, "utf-8");
    EXPECT_EQ(CharsetDecision::readDocument((page("x-no-such") + bf::kSample).toUtf8(), "x-nothing").charset,
              "utf-8");
}

// Where a few broken sequences end and "throughout" begins: a long UTF-8 chapter with broken characters spread through
// it stays UTF-8; bytes UTF-8 breaks more often than it reads are GB; a tiny GB text that UTF-8 would read is not
// taken for UTF-8 unless it reads four characters whole for each broken one.
TEST(CharsetDecision, AFewBrokenSequencesAreNoLie)
{
    QString chapter;
    for (int i = 0; i < 60; ++i)
        chapter += QStringLiteral("这一回讲的是山中的故事。");
    QByteArray spread = page("utf-8").toUtf8();
    for (int k = 0; k < 6; ++k) // six characters cut short, spread through the page
        spread += chapter.mid(k * 100, 100).toUtf8() + "\xE4\xB8";
    const CharsetReading kept = CharsetDecision::readDocument(spread);
    EXPECT_EQ(kept.charset, "utf-8");
    EXPECT_EQ(kept.broken, 6);
    EXPECT_FALSE(kept.lied);

    // The same chapter in GB, declared UTF-8: broken throughout.
    const CharsetReading gb = CharsetDecision::readDocument(core::charset::toGbk(page("utf-8") + chapter));
    EXPECT_TRUE(gb.lied);
    EXPECT_EQ(gb.charset, "gb18030");
    EXPECT_TRUE(gb.text.endsWith(chapter));

    EXPECT_FALSE(CharsetDecision::breaksThroughout(1000, 3));
    EXPECT_FALSE(CharsetDecision::breaksThroughout(0, 3));
    EXPECT_TRUE(CharsetDecision::breaksThroughout(3, 4));
    EXPECT_FALSE(CharsetDecision::breaksThroughout(5, 4));
    EXPECT_TRUE(CharsetDecision::readsThroughout(1, 0));
    EXPECT_TRUE(CharsetDecision::readsThroughout(4, 1));
    EXPECT_FALSE(CharsetDecision::readsThroughout(3, 1));
    EXPECT_FALSE(CharsetDecision::readsThroughout(1000, 4));
    EXPECT_FALSE(CharsetDecision::readsThroughout(0, 0));

    // Bytes no charset reads are unreadable, whatever they declare; a page that is all ASCII reads whole.
    QByteArray noise("<meta charset=utf-8><p>");
    for (int i = 0; i < 200; ++i)
        noise += QByteArray("\xFF\x80\xFE\x20\xC3\x28", 6);
    EXPECT_FALSE(CharsetDecision::readDocument(noise).readable);
    EXPECT_FALSE(CharsetDecision::readDocument(noise, "gbk").readable);
    EXPECT_TRUE(CharsetDecision::readDocument("<p>plain</p>").readable);
}

// UTF-8 reads as browsers read it: one U+FFFD for each broken sequence, the byte that broke it read again.
TEST(CharsetDecision, Utf8GivesOneReplacementForEachBrokenSequence)
{
    const struct
    {
        QByteArray bytes;
        QString text;
        qsizetype broken;
    } cases[] = {
        {"a\xE4\xB8" "b", QStringLiteral("a\uFFFDb"), 1},         // cut short before ASCII
        {"\xE4\xB8\xE4\xB8\xAD", QStringLiteral("\uFFFD中"), 1},  // cut short before a whole character
        {"a\xE4\xB8", QStringLiteral("a\uFFFD"), 1},              // cut at the end
        {"\xEF\xBB\xBF\xEF\xBB\xBF\xE4\xB8", QStringLiteral("\uFEFF\uFFFD"), 1}, // also after a second mark
        {"a\xB8\xAD" "b", QStringLiteral("a\uFFFD\uFFFDb"), 2},   // two stray continuation bytes
        {"\xC0\xAF", QStringLiteral("\uFFFD\uFFFD"), 2},          // an overlong form is no sequence
        {"\xED\xA0\x80", QStringLiteral("\uFFFD\uFFFD\uFFFD"), 3}, // nor is a surrogate
        {"\xF0\x9F\x98\x80\xEF\xBF\xBD", QStringLiteral("\U0001F600\uFFFD"), 0}, // a real U+FFFD is no damage
    };
    for (const auto& c : cases) {
        qsizetype broken = -1;
        EXPECT_EQ(core::charset::decode(c.bytes, "utf-8", nullptr, &broken), c.text) << c.bytes.toHex().toStdString();
        EXPECT_EQ(broken, c.broken) << c.bytes.toHex().toStdString();
        const core::charset::Utf8Count count = core::charset::countUtf8(c.bytes);
        EXPECT_EQ(count.broken, c.broken) << c.bytes.toHex().toStdString();
    }
}

// The declaration is a meta element's charset in the head, or an XML declaration's encoding: a charset named in a
// script or in the body's text is text. A page that names UTF-16 in ASCII is read as if it named nothing.
TEST(CharsetDecision, TheDeclarationIsTheHeadsMetaOrTheXmlDeclaration)
{
    const struct
    {
        QByteArray bytes;
        QString declared;
    } cases[] = {
        {"<html><head><meta http-equiv=Content-Type content=\"text/html; charset=GBK\"/></head>", "GBK"},
        {"<!DOCTYPE html>\r\n<meta charset = 'UTF-8'>", "UTF-8"},
        {"<html><head><script charset=\"big5\" src=a.js></script><meta charset=gb2312></head>", "gb2312"},
        {"<html><head><title>t</title></head><body>charset=big5 <meta charset=big5>", ""},
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?><rss>", "utf-8"},
        {"<?xml version='1.0' encoding='GB2312'?><MESSAGE>", "GB2312"},
        {"<?xml version=\"1.0\"?><MESSAGE>charset=utf-8", ""},
        {"<meta charset=utf-16>", "utf-16"},
        {"plain text naming charset=utf-8", ""},
        // As a browser's prescan reads the head: a meta in a comment or an attribute value names nothing, a quoted
        // ">" ends no tag, and a meta's own charset outranks its content's.
        {"<head><!-- <meta charset=utf-8> --><meta charset=gbk>", "gbk"},
        {"<head><!--><meta charset=gbk><!-- <meta charset=utf-8> -->", "gbk"},
        {"<head><link title='<meta charset=utf-8>'><meta charset=gbk>", "gbk"},
        {"<head><meta name='a>b' charset=gbk>", "gbk"},
        {"<head><meta content='text/html; charset=utf-8' charset=gbk>", "gbk"},
        {"<head></head><!-- x --><meta charset=gbk>", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CharsetDecision::declaredCharset(c.bytes), c.declared) << c.bytes.toStdString();
}

// The fetched-page reader keeps its names: what the header or page named, "gb2312" for a page that named nothing,
// "gb18030" where a declaration gave way; and a page that is broken throughout is refused.
TEST(CharsetDecision, TheFetchedPageReaderNamesWhatDecided)
{
    const QList<bf::Row> rows = bf::rows();
    for (const bf::Row& row : rows) {
        SCOPED_TRACE(row.name);
        const core::PageText text = core::DecodePage(bf::bytesOf(row, page, kTail), QString::fromLatin1(row.header));
        EXPECT_TRUE(text.ok);
        EXPECT_EQ(text.broken, bf::isBroken(row) ? 1 : 0);
        EXPECT_TRUE(text.text.contains(bf::expectedSample(row)));
        // The page's own declaration names the charset the program writes pages in.
        EXPECT_EQ(CharsetDecision::declaredCharset(text.text.toLatin1()),
                  row.declared.isEmpty() ? QString() : QStringLiteral("gb2312"));
    }
    EXPECT_EQ(core::DecodePage(bf::bytesOf(rows[5], page, kTail), QString()).charset, "gb2312");
    EXPECT_EQ(core::DecodePage(bf::bytesOf(rows[8], page, kTail), QString()).charset, "gb18030");
}

// Only text is read as text, as a page (with its header) and as a plain file: a picture or other binary bytes, and
// bytes with NULs or control characters, are refused as no text, whatever the header says; UTF-16 without a mark is
// told by its zero bytes, LE or BE, declared or not; a picture is named by its first bytes, else its type.
TEST(CharsetDecision, OnlyTextIsReadAsText)
{
    namespace nt = testsupport::nottext;
    const QString document = page(QString()) + bf::kSample + kTail;
    const QString declared = page(QStringLiteral("utf-16")) + bf::kSample + kTail;
    for (const nt::Answer& row : nt::answers(document, declared)) {
        SCOPED_TRACE(row.name);
        const QString type = QString::fromLatin1(row.contentType);
        const QString header = charsetOfType(type);
        const CharsetReading doc = CharsetDecision::readDocument(row.bytes, header);
        const CharsetReading plain = CharsetDecision::readPlainText(row.bytes);
        const core::PageText fetched = core::DecodePage(row.bytes, header);
        const bool text = row.kind == nt::Kind::Text;
        for (const CharsetReading* r : {&doc, &plain}) {
            EXPECT_EQ(r->isText, text);
            EXPECT_EQ(r->readable, text);
            EXPECT_EQ(r->refusal(), text ? QString() : nt::kReason);
            if (text)
                EXPECT_TRUE(r->text.contains(bf::kSample + kTail)) << r->text.left(200).toStdString();
            else
                EXPECT_TRUE(r->text.isEmpty());
        }
        EXPECT_EQ(fetched.ok, text);
        EXPECT_EQ(fetched.refusal, text ? QString() : nt::kReason);
        EXPECT_EQ(CharsetDecision::isNotText(row.bytes), !text);
        EXPECT_EQ(CharsetDecision::pictureExtension(row.bytes), row.extension);
    }
    // A picture is its bytes: the first bytes win over an address that names another picture; bytes of no known form
    // are none, whatever address or type they come with; only a format without a signature is known by its address,
    // and only for bytes that are no text.
    const struct
    {
        const char* name;
        QByteArray bytes;
        const char* address;
        const char* extension;
    } pictures[] = {
        {"a GIF named .png", nt::gif(), "http://h/a.png", ".gif"},
        {"20,000 random bytes named .png", nt::randomBytes(20000, 5), "http://h/a.png", ""},
        {"six bytes of no form named .bmp", "\x01\x02\x03\x04\x05\x06", "http://h/a.bmp", ""},
        {"random bytes named .TGA", nt::randomBytes(500, 3), "http://h/pic.TGA?x=1", ".tga"},
        {"a page named .jpg", "<html>第一章</html>", "http://h/12.jpg", ""},
        {"a page named .tga", "<html>第一章</html>", "http://h/12.tga", ""},
        {"text that begins BM", "BMW 的故事", "", ""},
        {"a Photoshop file", QByteArray("8BPS\0\1\0\0\0\0\0\0\0\3", 14), "", ".psd"},
        {"a placeable metafile", QByteArray("\xD7\xCD\xC6\x9A\0\0", 6), "", ".wmf"},
    };
    for (const auto& p : pictures)
        EXPECT_EQ(CharsetDecision::pictureExtension(p.bytes, QString::fromLatin1(p.address)), p.extension) << p.name;
    // A few stray control characters, and an old text file's end mark, leave a text a text.
    EXPECT_TRUE(CharsetDecision::readPlainText(core::charset::toGbk("甲乙\x01丙丁\x08") + "\x1A").isText);
    // More than three controls in a text of less than a thousand bytes per control make it no text, wherever they
    // stand; tab, line ends, form feed and escape are text.
    const struct
    {
        QByteArray at;  // the controls' bytes, one each at the places below
        qsizetype size; // of the text
        bool text;
    } controls[] = {
        {"\x01\x02\x1F\x7F", 3000, false}, {"\x01\x02\x1F", 3000, true},   {"\t\n\f\x1B", 3000, true},
        {"\x01\x01\x01\x01", 5000, true},  {"\x7F\x7F\x7F\x7F", 20, false}, {"\x03\r\x04\x05", 3000, true},
    };
    for (const auto& c : controls) {
        QByteArray bytes(c.size, 'a');
        const qsizetype places[] = {0, 15, 16, c.size - 1};
        for (qsizetype k = 0; k < c.at.size(); ++k)
            bytes[places[k]] = c.at[k];
        EXPECT_EQ(CharsetDecision::readPlainText(bytes).isText, c.text) << c.at.toHex().toStdString() << " " << c.size;
    }
    // A short text in UTF-16 without a mark: its line end is enough.
    const CharsetReading shortText = CharsetDecision::readPlainText(nt::utf16("山中天下\r\n", false));
    EXPECT_EQ(shortText.text, "山中天下\r\n");
    EXPECT_EQ(shortText.charset, "utf-16be");
}

// Zero bytes say UTF-16 only where the bytes declare no charset of their own and the zeros say it throughout: one
// stray NUL, or a few in one place, in a page or a text of one-byte characters leaves it in its charset (the NUL
// dropped); UTF-16 without a mark is still told by its zeros, also a text of long paragraphs with zeros only at
// their ends.
TEST(CharsetDecision, StrayZerosNeverMakeUtf16)
{
    QString markup;
    for (int i = 0; i < 60; ++i)
        markup += QStringLiteral("<div class=\"row%1\"><a href=\"/book/%1.html\">第%1章 山中</a></div>\n").arg(i);
    QString paragraphs;
    for (int i = 0; i < 12; ++i)
        paragraphs += QString(150, QChar(0x5C71 + i)) + QStringLiteral("\r\n");
    const auto withZeros = [](QByteArray bytes, qsizetype at, int count) {
        bytes.insert(std::min(at, bytes.size()), QByteArray(count, '\0'));
        return bytes;
    };
    const struct
    {
        const char* name;
        QByteArray bytes;
        const char* charset;
    } rows[] = {
        {"undeclared UTF-8 markup, one NUL at an even offset", withZeros(markup.toUtf8(), 1000, 1), "utf-8"},
        {"undeclared UTF-8 markup, one NUL at an odd offset", withZeros(markup.toUtf8(), 1001, 1), "utf-8"},
        {"undeclared UTF-8 markup, three NULs in one place", withZeros(markup.toUtf8(), 2000, 3), "utf-8"},
        {"undeclared GB markup, one NUL", withZeros(core::charset::toGbk(markup), 700, 1), "gb18030"},
        {"undeclared GB text of long paragraphs, one NUL", withZeros(core::charset::toGbk(paragraphs), 1201, 1),
         "gb18030"},
        {"UTF-16 LE text of long paragraphs, no mark", testsupport::nottext::utf16(paragraphs, true), "utf-16le"},
        {"UTF-16 BE markup, no mark", testsupport::nottext::utf16(markup, false), "utf-16be"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        for (const CharsetReading& r :
             {CharsetDecision::readDocument(row.bytes), CharsetDecision::readPlainText(row.bytes)}) {
            EXPECT_TRUE(r.isText);
            EXPECT_EQ(r.charset, QString::fromLatin1(row.charset));
            EXPECT_FALSE(r.text.contains(QChar(0)));
            EXPECT_TRUE(r.text.contains(QStringLiteral("第59章 山中")) ||
                        r.text.contains(QString(150, QChar(0x5C71 + 11))))
                << r.text.left(80).toStdString();
        }
    }
}

// A stray control is dropped wherever it stands (the text is looked at eight units at a time), and the line ends,
// tabs, form feeds and escapes of a text stay.
TEST(CharsetDecision, AStrayControlIsDroppedAtEveryPlace)
{
    const QByteArray kept = "a\tb\r\nc\fd\x1b" "e";
    for (int length = 0; length <= 20; ++length)
        for (int at = 0; at <= length; ++at)
            for (const char control : {'\x01', '\x08', '\x1f', '\x7f'}) {
                QByteArray bytes = kept.repeated(3).left(length);
                const QString expected = QString::fromLatin1(bytes);
                bytes.insert(at, control);
                EXPECT_EQ(CharsetDecision::readDocument(bytes, "utf-8").text, expected)
                    << length << " " << at << " " << int(control);
            }
}

// A charset the header or the page declares is believed however many stray control bytes the page holds: it is read
// in that charset and the controls are dropped. Only bytes that declare nothing, or whose declaration lies, are
// judged "not text" by their controls.
TEST(CharsetDecision, ADeclaredCharsetOutranksStrayControls)
{
    QString markup;
    for (int i = 0; i < 40; ++i)
        markup += QStringLiteral("<div class=\"row\"><a href=\"/b/%1.htm\">x</a></div>\n").arg(i);
    const QString body = QStringLiteral("<p>第一章 山中天下</p></body></html>");
    const auto page = [&](const char* meta) {
        return QStringLiteral("<html><head>") + QString::fromLatin1(meta) + QStringLiteral("</head><body>") + markup +
               body;
    };
    const auto strewn = [](QByteArray bytes, char control, int count) {
        // Between two ASCII characters of the markup, so no character is cut.
        for (int k = 0; k < count; ++k)
            bytes.insert(200 + 37 * k, control);
        return bytes;
    };
    const QByteArray utf8 = page("<meta charset=\"utf-8\">").toUtf8();
    const QByteArray gbk = core::charset::toGbk(page("<meta charset=gbk>"));
    const QByteArray undeclared = page("").toUtf8();
    const struct
    {
        const char* name;
        QByteArray bytes;
        const char* header;
        bool text;
    } rows[] = {
        {"UTF-8 in header and meta, four NULs", strewn(utf8, '\0', 4), "utf-8", true},
        {"UTF-8 in the meta alone, four NULs", strewn(utf8, '\0', 4), "", true},
        {"GBK in the meta, five 0x01", strewn(gbk, '\x01', 5), "", true},
        {"GBK in the header alone, thirty controls", strewn(core::charset::toGbk(page("")), '\x02', 30), "gbk", true},
        {"nothing declared, four NULs", strewn(undeclared, '\0', 4), "", false},
        {"a lying UTF-8 declaration on GB bytes, five 0x01",
         strewn(core::charset::toGbk(page("<meta charset=utf-8>") + QString(400, QChar(0x4E2D))), '\x01', 5), "",
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const CharsetReading r = CharsetDecision::readDocument(row.bytes, QString::fromLatin1(row.header));
        EXPECT_EQ(r.isText, row.text);
        EXPECT_EQ(core::DecodePage(row.bytes, QString::fromLatin1(row.header)).ok, row.text);
        if (!row.text)
            continue;
        EXPECT_TRUE(r.text.contains(body)) << r.text.right(80).toStdString();
        EXPECT_FALSE(r.text.contains(QChar(0)) || r.text.contains(QChar(1)) || r.text.contains(QChar(2)));
    }
}
