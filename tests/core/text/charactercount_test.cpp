// 字数 counts what a reader sees as characters: a character outside the BMP once, a letter with its combining marks
// once; a cut by characters never falls inside either.
#include "core/charactercount.h"

#include <QList>
#include <QString>

#include <gtest/gtest.h>

using namespace core;

TEST(CharacterCount, CountsAndCutsWholeCharacters)
{
    const struct
    {
        const char16_t* text;
        qint64 count;
        QList<qsizetype> ends; // where each character ends, in UTF-16 units
    } cases[] = {
        {u"", 0, {}},
        {u"天下a", 3, {1, 2, 3}},
        {u"\U00020000字\U00020010", 3, {2, 3, 5}}, // outside the BMP: one character of two units
        {u"e\u0301字", 2, {2, 3}},                 // e with an acute accent written apart
        {u"a\u0300\u0323b", 2, {3, 4}},            // two marks on one letter
        {u"\U00020000\u20DD字", 2, {3, 4}},        // an enclosing mark on a character beyond the BMP
        {u"\u0301a", 2, {1, 2}},                   // a mark with nothing before it counts
        {u"\U0001D167x", 2, {2, 3}},               // a combining mark outside the BMP (musical symbol)
        {u"\U0001D15E\U0001D167", 1, {4}},         // ... joins the character before it
        {u"\xD800x\xDC00", 3, {1, 2, 3}},          // lone halves count as one each, never joined
        {u"노래", 2, {1, 2}},                      // Hangul syllables as a page holds them
        {u"\u1102\u1169", 2, {1, 2}},              // conjoining jamo are letters, not marks
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(CharacterCount(text), c.count) << text.toStdString();
        QList<qsizetype> ends;
        for (qsizetype at = 0; at < text.size();)
            ends << (at = CharacterEnd(text, at));
        EXPECT_EQ(ends, c.ends) << text.toStdString();
        EXPECT_EQ(ends.size(), c.count) << text.toStdString();
    }
}

// Chinese text is counted without Qt's tables; every character of the plane must still count as those tables say:
// after a letter, a mark joins it and anything else is a character of its own.
TEST(CharacterCount, EveryCharacterOfThePlaneCountsAsItsCategorySays)
{
    for (char32_t c = 1; c <= 0xFFFF; ++c) {
        if (QChar::isSurrogate(c))
            continue;
        const QChar::Category category = QChar::category(c);
        const bool mark = category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
                          category == QChar::Mark_Enclosing;
        const QString text = QStringLiteral("a") + QChar(c) + QStringLiteral("b");
        ASSERT_EQ(CharacterCount(text), mark ? 2 : 3) << "U+" << std::hex << unsigned(c);
        ASSERT_EQ(CharacterEnd(text, 0), mark ? 2 : 1) << "U+" << std::hex << unsigned(c);
    }
}
