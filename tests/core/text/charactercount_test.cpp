// 字数 counts what a reader sees as characters: a character outside the BMP once, a letter with its combining marks
// once, a Hangul syllable once however it is written, a character reference as the character it stands for; a cut
// by characters never falls inside any of them. A page's text counts the same in every form it is stored in.
#include "core/text/charactercount.h"
#include "core/text/charset.h"
#include "core/text/stringroutines.h"

#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <functional>
#include <string_view>

#include <gtest/gtest.h>

using namespace core;

TEST(CharacterCount, CountsAndCutsWholeCharacters)
{
    const struct
    {
        const char16_t* text;
        qint64 count;
        QList<qsizetype> ends; // where each character ends, in UTF-16 units
        Spelling spelling = Spelling::Page;
    } cases[] = {
        {u"", 0, {}},
        {u"天下a", 3, {1, 2, 3}},
        {u"\U00020000字\U00020010", 3, {2, 3, 5}},                // outside the BMP: one character of two units
        {u"e\u0301字", 2, {2, 3}},                                // e with an acute accent written apart
        {u"a\u0300\u0323b", 2, {3, 4}},                           // two marks on one letter
        {u"\U00020000\u20DD字", 2, {3, 4}},                       // an enclosing mark on a character beyond the BMP
        {u"\u0301a", 2, {1, 2}},                                  // a mark with nothing before it counts
        {u"\r\n\u0301", 3, {1, 2, 3}},                            // ... as after a line end; CR and LF count one each
        {u"\U0001D167x", 2, {2, 3}},                              // a combining mark outside the BMP (musical symbol)
        {u"\U0001D15E\U0001D167", 1, {4}},                        // ... joins the character before it
        {u"\xD800x\xDC00", 3, {1, 2, 3}},                         // lone halves count as one each, never joined
        {u"노래", 2, {1, 2}},                                     // Hangul syllables as a page holds them
        {u"\u1102\u1169\u1105\u1162", 2, {2, 4}},                 // ... and in conjoining jamo
        {u"\u1112\u1161\u11AB\uAD6D", 2, {3, 4}},                 // 한 in jamo with its final, then 국 whole
        {u"\uB178\u11AB", 1, {2}},                                // a whole syllable without a final takes one
        {u"\U0001F44D\U0001F3FD!", 2, {4, 5}},                    // an emoji with its skin tone
        {u"\U0001F468\u200D\U0001F469\u200D\U0001F467", 1, {8}},  // a family joined by zero-width joiners
        {u"\U0001F1E8\U0001F1F3\U0001F1FA\U0001F1F8", 2, {4, 8}}, // two flags
        {u"\u2764\uFE0F", 1, {2}},                                // a variation selector
        // Character references are the characters they stand for.
        {u"&#128512;字", 2, {9, 10}},
        {u"&#x1F600;&#X1f600", 2, {9, 17}}, // hexadecimal, either case, ";" or not
        {u"e&#769;&#803;x", 2, {13, 14}},   // marks written as references join their letter
        {u"&#101;&#x301;", 1, {13}},
        {u"&#4370;&#4449;&#4523;", 1, {21}}, // jamo written as references make one syllable
        {u"&amp;&lt;&nbsp;&hellip;&middot;", 5, {5, 9, 15, 23, 31}},
        {u"&nbsp&copy 1", 4, {5, 10, 11, 12}},       // the old names without ";"
        {u"&#0;&#55357;&#1114112;", 3, {4, 12, 22}}, // numbers naming no character show one each
        {u"&#;&#x;&unknown;a&b", 19, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
        {u"&amp;#769;", 6, {5, 6, 7, 8, 9, 10}}, // an escaped "&" starts no reference
        // Typed text reads no references.
        {u"&amp;\u0301", 5, {1, 2, 3, 4, 6}, Spelling::Plain},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(CharacterCount(text, c.spelling), c.count);
        QList<qsizetype> ends;
        for (qsizetype at = 0; at < text.size();)
            ends << (at = CharacterEnd(text, at, c.spelling));
        EXPECT_EQ(ends, c.ends);
    }
}

// A field cut to its room (a title's 250 units, a name's 50) never keeps half of a character beyond the BMP.
TEST(CharacterCount, AFieldCutToItsRoomKeepsWholeCharacters)
{
    const QString text = QString::fromUtf16(u"ab\U00020000c");
    const struct
    {
        qsizetype units, cut;
    } cases[] = {{-1, 0}, {0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 4}, {5, 5}, {9, 5}};
    for (const auto& c : cases)
        EXPECT_EQ(WholeCut(text, c.units), c.cut) << c.units;
}

// A text stored in GB holds what GB lacks as "&#NNNN;"; read back from each form a page is stored in (GB as the page
// writer spells it, UTF-8, UTF-16), it counts and cuts as the characters themselves.
TEST(CharacterCount, EveryStoredFormCountsAndCutsTheSameCharacters)
{
    const QString texts[] = {
        QStringLiteral("e\u0301\u0323字\u1E9B\u0323"),
        QStringLiteral("한국어로된문장\u1112\u1161\u11AB\u1100\u116E\u11A8"),
        QString::fromUcs4(U"\U00020000\U0002A6A5\U0001F600\U0001F44D\U0001F3FD\U0001F1E8\U0001F1F3"),
        QStringLiteral("天下<br>\r\n&nbsp;&nbsp;风&amp;雨&#12345;\u00E9노"),
    };
    const struct
    {
        const char* form;
        std::function<QString(const QString&)> stored;
    } forms[] = {
        {"GB",
         [](const QString& t) { return charset::fromGbk(charset::toGbk(t, charset::Unencodable::NumericEntity)); }},
        {"UTF-8", [](const QString& t) { return charset::decode(t.toUtf8(), QStringLiteral("utf-8")); }},
        {"UTF-16", [](const QString& t) { return charset::fromUtf16Le(charset::toUtf16LeWithBom(t)); }},
    };
    for (const QString& text : texts)
        for (const auto& f : forms) {
            SCOPED_TRACE(text.toStdString() + " in " + f.form);
            const QString stored = f.stored(text);
            if (std::string_view(f.form) == "GB") {
                ASSERT_NE(stored, text) << "GB spells some of it as references";
            }
            EXPECT_EQ(CharacterCount(stored), CharacterCount(text));
            // The cuts fall before the same characters.
            QStringList pieces, expected;
            for (qsizetype at = 0, end; at < stored.size(); at = end)
                pieces << stored.mid(at, (end = CharacterEnd(stored, at)) - at);
            for (qsizetype at = 0, end; at < text.size(); at = end)
                expected << text.mid(at, (end = CharacterEnd(text, at)) - at);
            ASSERT_EQ(pieces.size(), expected.size());
            for (qsizetype k = 0; k < pieces.size(); ++k)
                EXPECT_EQ(DecodeHtmlEntities(pieces[k]), DecodeHtmlEntities(expected[k])) << k;
        }
}

// The same over texts drawn at random from the pieces that make counting hard: marks, jamo, emoji with joiners and
// modifiers, flags, characters GB lacks, and the "&", "#", digits and names a reference is made of.
TEST(CharacterCount, RandomTextsCountAndCutAlikeInGbAndAsThemselves)
{
    const QStringList pieces = {
        QStringLiteral("字"), QStringLiteral("a"), QStringLiteral("&"), QStringLiteral("#"), QStringLiteral("x"),
        QStringLiteral("7"), QStringLiteral(";"), QStringLiteral("amp"), QStringLiteral("nbsp"), QStringLiteral("<br>"),
        QStringLiteral("\r\n"), QStringLiteral("\u0301"), QStringLiteral("\u0323"), QStringLiteral("\u200D"),
        QStringLiteral("\uFE0F"), QStringLiteral("\u1112"), QStringLiteral("\u1161"), QStringLiteral("\u11AB"),
        QStringLiteral("한"), QStringLiteral("노"), QStringLiteral("é"), QStringLiteral("\u00A0"),
        QString::fromUcs4(U"\U0001F468"), QString::fromUcs4(U"\U0001F3FD"), QString::fromUcs4(U"\U0001F1E8"),
        QString::fromUcs4(U"\U00020000"),
    };
    QRandomGenerator random(81);
    for (int round = 0; round < 3000; ++round) {
        QString text;
        for (int k = random.bounded(12); k >= 0; --k)
            text += pieces[random.bounded(int(pieces.size()))];
        const QString gb = charset::fromGbk(charset::toGbk(text, charset::Unencodable::NumericEntity));
        SCOPED_TRACE(text.toStdString() + " as GB spells it: " + gb.toStdString());
        ASSERT_EQ(CharacterCount(gb), CharacterCount(text));
        qsizetype at = 0, gbAt = 0;
        while (at < text.size()) {
            const qsizetype end = CharacterEnd(text, at), gbEnd = CharacterEnd(gb, gbAt);
            ASSERT_EQ(DecodeHtmlEntities(gb.mid(gbAt, gbEnd - gbAt)), DecodeHtmlEntities(text.mid(at, end - at)));
            at = end;
            gbAt = gbEnd;
        }
        ASSERT_EQ(gbAt, gb.size());
    }
}

// Chinese text is counted without Qt's tables; every character of the plane must still count as those tables say:
// after a letter, a mark, a joiner or a sound mark of half-width kana joins it, anything else is a character of its
// own.
TEST(CharacterCount, EveryCharacterOfThePlaneCountsAsItsCategorySays)
{
    for (char32_t c = 1; c <= 0xFFFF; ++c) {
        if (QChar::isSurrogate(c))
            continue;
        const QChar::Category category = QChar::category(c);
        const bool joins = category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
                           category == QChar::Mark_Enclosing || c == 0x200C || c == 0x200D || c == 0xFF9E ||
                           c == 0xFF9F;
        const QString text = QStringLiteral("a") + QChar(c) + QStringLiteral("b");
        ASSERT_EQ(CharacterCount(text), joins ? 2 : 3) << "U+" << std::hex << unsigned(c);
        ASSERT_EQ(CharacterEnd(text, 0), joins ? 2 : 1) << "U+" << std::hex << unsigned(c);
        // The same inside a longer text, which is read several units at a time, in every place of such a step.
        const QString before = QStringLiteral("天下abcdefghijklmn");
        for (qsizetype k = 1; k <= 9; ++k) {
            const QString longer = before.left(k) + QChar(c) + QStringLiteral("b天下xyz字");
            ASSERT_EQ(CharacterCount(longer), k + 8 - (joins ? 1 : 0)) << "U+" << std::hex << unsigned(c) << " " << k;
        }
    }
}

// A named reference to a character beyond the BMP stands for that character, as its number and the character do: the
// two halves of its pair are read in order (&Afr; is U+1D504, never U+151104).
TEST(CharacterCount, NamedReferencesBeyondTheBmpReadTheirCharacter)
{
    const struct
    {
        const char16_t* text;
        char32_t character;
        qsizetype end;
    } cases[] = {
        {u"&Afr;乙", U'\U0001D504', 5}, {u"&#x1D504;", U'\U0001D504', 9},
        {u"&bopf;x", U'\U0001D553', 6}, {u"&Zscr;", U'\U0001D4B5', 6},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        const core::Reference r = core::ReferenceAt(text, 0);
        EXPECT_EQ(r.count, 1);
        EXPECT_EQ(r.chars[0], c.character);
        EXPECT_EQ(r.end, c.end);
    }
    EXPECT_EQ(CharacterCount(u"甲&Afr;乙丙&#x1D504;丁𝔄"), 7);
}
