#include "core/text/charset.h"
#include "support/hardtexts.h"

#include <QList>
#include <array>
#include <gtest/gtest.h>
#include <iconv.h>
#include <optional>

using namespace core::charset;

TEST(Charset, Gb2312LabelDecodesGbkOnlyCharacters)
{
    // 镕 (E9 46) and 堃 (88 D2... ) are GBK-only; a strict GB2312 decoder garbles them.
    const QString text = QStringLiteral("朱镕基堃喆鬥");
    const QByteArray gbk = toGbk(text);
    ASSERT_FALSE(gbk.isEmpty());
    for (const char* label : {"gb2312", "GB2312", "gbk", "x-gbk", "cp936", "GB_2312"})
        EXPECT_EQ(decode(gbk, QString::fromLatin1(label)), text) << label;
}

TEST(Charset, PrivateUseCodeAndBadBytes)
{
    EXPECT_EQ(decode(QByteArray("\xA3\xA0", 2), "gb2312"), QString(QChar(0xE5E5)));
    // A truncated lead byte at the end and an invalid byte in the middle never abort the decode.
    const QString t = decode(QByteArray("ab\xFF"
                                        "c\xD6",
                                        5),
                             "gbk");
    EXPECT_TRUE(t.startsWith("ab"));
    EXPECT_TRUE(t.contains('c'));
    EXPECT_TRUE(t.endsWith(QChar(0xFFFD)));
}

TEST(Charset, Big5Utf8AndUnknown)
{
    EXPECT_EQ(decode(QByteArray("\xA4\xA4\xA4\xE5", 4), "big5"), QStringLiteral("中文"));
    EXPECT_EQ(decode(QByteArray("\xEF\xBB\xBF\xE4\xB8\xAD", 6), "utf-8"), QStringLiteral("中"));
    bool ok = true;
    EXPECT_TRUE(decode("abc", "no-such-charset", &ok).isEmpty());
    EXPECT_FALSE(ok);
}

TEST(Charset, GbkWriterReplacesWhatGbkLacks)
{
    QString withEmoji = QStringLiteral("a中");
    withEmoji += QString::fromUcs4(U"\U0001F600", 1);
    withEmoji += QChar(0x20AC); // euro: in code page 936 only as the lone byte 80, which strict GBK readers refuse
    EXPECT_EQ(toGbk(withEmoji, Unencodable::NumericEntity), QByteArray("a\xD6\xD0&#128512;&#8364;"));
    EXPECT_EQ(encode(QStringLiteral("价€"), QStringLiteral("gb2312"), Unencodable::NumericEntity),
              toGbk(QStringLiteral("价")) + "&#8364;");
    EXPECT_EQ(toGbk(QStringLiteral("€"), Unencodable::Question), QByteArray("?"));
    EXPECT_FALSE(fitsGbk(QStringLiteral("€")));
    // GB18030 itself holds it.
    EXPECT_EQ(encode(QStringLiteral("€"), QStringLiteral("GB18030"), Unencodable::Fail), QByteArray("\xA2\xE3"));
    EXPECT_EQ(toGbk(QStringLiteral("a") + QString::fromUcs4(U"\U0001F600", 1), Unencodable::Question),
              QByteArray("a?"));
    EXPECT_FALSE(fitsGbk(QString::fromUcs4(U"\U0001F600", 1)));
    EXPECT_TRUE(fitsGbk(QStringLiteral("发展頭髮")));
}

TEST(Charset, EveryGbWriterWritesEveryCharacterWhateverTheMix)
{
    namespace hard = testsupport::hardtexts;
    for (const hard::Text& row : hard::texts()) {
        SCOPED_TRACE(row.name);
        const QString& text = row.text;
        // GBK under each label a page names, characters it lacks as one entity per code point.
        for (const char* label : {"gbk", "gb2312", "x-gbk", "cp936"}) {
            SCOPED_TRACE(label);
            ASSERT_EQ(hard::readBack(encode(text, QString::fromLatin1(label), Unencodable::NumericEntity)), text);
        }
        const QByteArray gbk = toGbk(text, Unencodable::NumericEntity);
        ASSERT_EQ(hard::readBack(gbk), text);
        EXPECT_TRUE(hard::readsAsStrictGbk(gbk));
        EXPECT_TRUE(hard::readsAsStrictGbk(toGbk(text, Unencodable::Question)));
        // GB18030 itself holds every character: no entity at all.
        const QByteArray gb18030 = encode(text, QStringLiteral("GB18030"), Unencodable::NumericEntity);
        EXPECT_FALSE(gb18030.contains("&#"));
        EXPECT_EQ(decode(gb18030, QStringLiteral("gb18030")), text);
        // Plain text: one "?" for each character GBK lacks.
        const QString plain = hard::withQuestionMarks(text);
        EXPECT_EQ(decode(toGbk(text, Unencodable::Question), QStringLiteral("gbk")), plain);
        // Asked to fail, it fails exactly when some character does not fit, having written what came before it.
        bool ok = true;
        const QByteArray upToFailure = toGbk(text, Unencodable::Fail, &ok);
        EXPECT_EQ(ok, plain == text);
        EXPECT_EQ(fitsGbk(text), plain == text);
        const qsizetype firstMissing = plain == text ? text.size() : plain.indexOf(QLatin1Char('?'));
        EXPECT_EQ(decode(upToFailure, QStringLiteral("gbk")), text.left(firstMissing));
    }
}

TEST(Charset, Utf16LeRoundTrip)
{
    const QString t = QStringLiteral("中文 abc");
    const QByteArray b = toUtf16LeWithBom(t);
    EXPECT_EQ(b.left(2), QByteArray("\xFF\xFE", 2));
    EXPECT_EQ(fromUtf16Le(b), t);
}

TEST(Charset, CodePage936Extras)
{
    // U+E5E5 (read from A3 A0, GB18030's own code) is no GBK: written as a reference; a lone 0x80 reads as the euro
    // sign; Big5 pages may use the euro.
    bool ok = true;
    EXPECT_TRUE(toGbk(QString(QChar(0xE5E5)), Unencodable::Fail, &ok).isEmpty());
    EXPECT_FALSE(ok);
    EXPECT_EQ(toGbk(QString(QChar(0xE5E5)), Unencodable::NumericEntity), QByteArray("&#58853;"));
    EXPECT_FALSE(fitsGbk(QString(QChar(0xE5E5))));
    EXPECT_FALSE(fitsGbk(QChar(0x0E01)));
    EXPECT_EQ(decode(QByteArray("1\x80", 2), "gb2312"), QStringLiteral("1") + QChar(0x20AC));
    EXPECT_EQ(decode(QByteArray("\xA4\xA4\xA3\xE1", 4), "BIG5"), QStringLiteral("中") + QChar(0x20AC));
}

// Only a mark at the very start of the bytes is a mark: a U+FEFF after it, or inside the text, is a character, kept
// by every writer and reader.
TEST(Charset, AByteOrderMarkIsOnlyAtTheVeryStart)
{
    const QChar feff(0xFEFF);
    const QString text = QStringLiteral("<") + feff + QStringLiteral("中") + feff;
    EXPECT_EQ(decode(encode(text, QStringLiteral("GB18030"), Unencodable::NumericEntity), QStringLiteral("gb18030")),
              text);
    EXPECT_EQ(testsupport::hardtexts::readBack(toGbk(text, Unencodable::NumericEntity)), text);
    const struct
    {
        const char* label;
        QByteArray bytes;
    } marked[] = {
        {"utf-8", "\xEF\xBB\xBF" + (feff + QStringLiteral("中")).toUtf8()},
        {"utf-16", QByteArray("\xFF\xFE", 2) + QByteArray("\xFF\xFE\x2D\x4E", 4)},
    };
    for (const auto& m : marked)
        EXPECT_EQ(decode(m.bytes, QString::fromLatin1(m.label)), feff + QStringLiteral("中")) << m.label;
    EXPECT_EQ(fromUtf16Le(QByteArray("\xFF\xFE\xFF\xFE", 4)), QString(feff));
    // UTF-8 of a part of a text (a value, a text node) keeps a U+FEFF it starts with.
    EXPECT_EQ(utf8Text((feff + QStringLiteral("x")).toUtf8()), feff + QStringLiteral("x"));
    EXPECT_EQ(utf8Text("a\xFF"), QStringLiteral("a") + QChar(0xFFFD));
}

TEST(Charset, EveryTwoByteGbCodeDecodesAsIconvReadsIt)
{
    // Every lead and trail byte pair, each with an ASCII byte after it, read in one text and pair by pair by iconv
    // itself: the whole-text reading must agree with it on every code.
    iconv_t cd = iconv_open("UTF-16LE", "GB18030");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    // What iconv gives for one pair alone, or nothing when it is no single character.
    const auto readPair = [cd](int lead, int trail) -> std::optional<char16_t> {
        std::array<char, 2> pair{char(lead), char(trail)};
        std::array<char16_t, 2> unit{};
        char* from = pair.data();
        char* to = reinterpret_cast<char*>(unit.data());
        size_t left = pair.size(), room = sizeof(unit);
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const bool read = iconv(cd, &from, &left, &to, &room) != size_t(-1) && room == sizeof(char16_t);
        return read ? std::optional<char16_t>(unit[0]) : std::nullopt;
    };
    QByteArray bytes;
    QString expected;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            // A pair iconv does not read as one character is left to the cases below.
            if (const auto c = trail == 0x7F ? std::nullopt : readPair(lead, trail)) {
                bytes.append(char(lead)).append(char(trail)).append('a');
                expected.append(QChar(*c)).append(u'a');
            }
        }
    }
    iconv_close(cd);
    ASSERT_GT(expected.size(), 2 * 20000);
    qsizetype errors = -1;
    EXPECT_EQ(decode(bytes, "gbk", nullptr, &errors), expected);
    EXPECT_EQ(errors, 0);

    // Four-byte codes, the lone euro byte, cut and bad sequences inside a long text of two-byte codes read as before.
    const QByteArray gbk = toGbk(QStringLiteral("第一章 风起云涌"));
    const struct
    {
        QByteArray middle;
        QString text;
        qsizetype errors;
    } cases[] = {
        {QByteArray("\x81\x30\x81\x30", 4), QString(QChar(0x80)), 0},                // four bytes: U+0080
        {QByteArray("\x90\x30\x81\x30", 4), QString::fromUcs4(U"\U00010000", 1), 0}, // beyond the BMP
        {QByteArray("\x80", 1), QString(QChar(0x20AC)), 0},                          // code page 936's euro sign
        {QByteArray("\xFF", 1), QString(QChar(0xFFFD)), 1},
        {QByteArray("\x81\x20", 2), QString(QChar(0xFFFD)) + u' ', 1},
    };
    for (const auto& c : cases) {
        errors = -1;
        EXPECT_EQ(decode(gbk + c.middle + gbk, "gb2312", nullptr, &errors),
                  QStringLiteral("第一章 风起云涌") + c.text + QStringLiteral("第一章 风起云涌"))
            << c.middle.toHex().constData();
        EXPECT_EQ(errors, c.errors) << c.middle.toHex().constData();
    }
    // Cut at the end: the lead byte alone.
    EXPECT_EQ(decode(gbk + QByteArray("\xB5", 1), "gbk"), QStringLiteral("第一章 风起云涌") + QChar(0xFFFD));
}

// Runs of ASCII of every length, starting at every offset among two-byte codes, read and write as each character
// alone does; so does what ends such a run: a character GBK lacks, a four-byte code, a bad byte, a cut lead byte.
TEST(Charset, AsciiRunsOfEveryLengthAmongChineseTextReadAndWriteAsEachCharacter)
{
    const QByteArray zhong("\xD6\xD0", 2); // 中
    for (int before = 0; before < 3; ++before)
        for (int run = 0; run <= 19; ++run) {
            QString text = QStringLiteral("中").repeated(before);
            QByteArray bytes = zhong.repeated(before);
            for (int k = 0; k < run; ++k) {
                text += QChar(u'a' + k % 26);
                bytes += char('a' + k % 26);
            }
            text += QStringLiteral("中");
            bytes += zhong;
            const QString at = QString::number(before) + "/" + QString::number(run);
            EXPECT_EQ(toGbk(text), bytes) << qPrintable(at);
            EXPECT_EQ(decode(bytes, "gbk"), text) << qPrintable(at);
            const QString ascii = text.left(before + run);
            EXPECT_EQ(toGbk(ascii + QStringLiteral("한中"), Unencodable::NumericEntity),
                      bytes.left(2 * before + run) + "&#54620;" + zhong)
                << qPrintable(at);
            const QByteArray head = bytes.left(2 * before + run);
            EXPECT_EQ(decode(head + QByteArray("\x81\x30\x81\x30", 4) + zhong, "gbk"), ascii + QChar(0x80) + "中")
                << qPrintable(at);
            EXPECT_EQ(decode(head + QByteArray("\xFF", 1) + zhong, "gbk"), ascii + QChar(0xFFFD) + "中") << qPrintable(at);
            EXPECT_EQ(decode(head + QByteArray("\xB5", 1), "gbk"), ascii + QChar(0xFFFD)) << qPrintable(at);
        }
}

TEST(Charset, EveryCharacterIsWrittenInGbkAsIconvWritesIt)
{
    // Each character of the Basic Multilingual Plane written alone by iconv (GBK's two-byte code, else the numeric
    // entity: not the lone byte 80 iconv gives the euro sign), against the whole text written at once.
    iconv_t gbk = iconv_open("GBK", "UTF-16LE");
    ASSERT_NE(gbk, reinterpret_cast<iconv_t>(-1));
    const auto write = testsupport::hardtexts::iconvBytes;
    QString text;
    QList<QByteArray> expected;
    for (int c = 0x80; c < 0x10000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        QByteArray b = write(gbk, char16_t(c));
        if (b.size() != 2)
            b = "&#" + QByteArray::number(c) + ';';
        text.append(QChar(c)).append(u'a');
        expected.append(b);
    }
    iconv_close(gbk);
    const QByteArray written = toGbk(text, Unencodable::NumericEntity);
    qsizetype at = 0;
    for (qsizetype k = 0; k < expected.size(); ++k) {
        const QByteArray want = expected[k] + 'a';
        ASSERT_EQ(written.mid(at, want.size()).toHex(), want.toHex())
            << "U+" << QString::number(text[2 * k].unicode(), 16).toStdString();
        at += want.size();
    }
    EXPECT_EQ(at, written.size());
    // Characters alone, and what cannot be written in the other modes.
    EXPECT_EQ(toGbk(QStringLiteral("中")), QByteArray("\xD6\xD0"));
    bool ok = true;
    EXPECT_EQ(toGbk(QStringLiteral("中\U0001F600文"), Unencodable::Fail, &ok), QByteArray("\xD6\xD0"));
    EXPECT_FALSE(ok);
    EXPECT_EQ(toGbk(QStringLiteral("中\U0001F600文"), Unencodable::Question), QByteArray("\xD6\xD0?\xCE\xC4"));
}

TEST(Charset, ALongPageDecodedInBlocksReadsAsAShortOneDoes)
{
    // A contents page of thousands of chapters: lines of links, then a stretch of Chinese text with no byte that
    // could mark where a character starts for well over a block, then links again.
    QString page;
    for (int i = 1; page.size() < 120000; ++i)
        page += QStringLiteral("<dd><a href=\"/b/c%1.htm\">第%1章 风起云涌</a></dd>\n").arg(i);
    for (int i = 0; i < 60000; ++i)
        page += QChar(0x4E00 + i % 20000 % 6000); // all in GBK, both bytes 0x81 or above
    for (int i = 1; page.size() < 400000; ++i)
        page += QStringLiteral("<dd><a href=\"/b/d%1.htm\">第%1章 山雨欲来</a></dd>\n").arg(i);
    const QByteArray gbk = toGbk(page);
    ASSERT_GT(gbk.size(), 5 * 64 * 1024);
    qsizetype errors = -1;
    EXPECT_EQ(decode(gbk, "gbk", nullptr, &errors), page);
    EXPECT_EQ(errors, 0);

    // What only iconv reads, at every kind of place: block edges, inside the long stretch, at the end. The page reads
    // as a whole text of it does.
    const struct
    {
        QByteArray bytes;
        QString text;
        qsizetype errors;
    } odd[] = {
        {QByteArray("\x81\x30\x81\x30", 4), QString(QChar(0x80)), 0},
        {QByteArray("\x80", 1), QString(QChar(0x20AC)), 0},
        {QByteArray("\xFF", 1), QString(QChar(0xFFFD)), 1},
    };
    for (const auto& c : odd) {
        for (const qsizetype at : {qsizetype(64 * 1024 - 1), qsizetype(64 * 1024), qsizetype(64 * 1024 + 1),
                                   qsizetype(gbk.indexOf("\xD2\xBB") + 1000 * 2), gbk.size()}) {
            // Put at a character's start at or after `at` (a bad byte in the middle of a pair reads otherwise).
            qsizetype where = at;
            QString head;
            for (qsizetype i = 0, units = 0; i < gbk.size(); ++units) {
                if (i >= at) {
                    where = i;
                    head = page.left(units);
                    break;
                }
                i += uchar(gbk[i]) < 0x80 ? 1 : 2;
                if (i >= gbk.size()) {
                    where = gbk.size();
                    head = page;
                }
            }
            const QByteArray bytes = gbk.left(where) + c.bytes + gbk.mid(where);
            errors = -1;
            EXPECT_EQ(decode(bytes, "gbk", nullptr, &errors), head + c.text + page.mid(head.size()))
                << c.bytes.toHex().constData() << " at " << at;
            EXPECT_EQ(errors, c.errors) << c.bytes.toHex().constData() << " at " << at;
        }
    }
}
