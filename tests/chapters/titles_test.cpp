/*
 * Checks how a title is proposed for a new chapter. nextTitle counts one on from a numbered title,
 * in digits or Chinese numerals, and gives an empty text where it cannot; newTitleAfter does the
 * same for names beginning with 新章节. The database tests then show which existing chapter the count
 * starts from.
 */
#include "chapters/chaptersdb.h"
#include "chapters/chaptertitles.h"

using chapters::ChapterTitles;

TEST(ChapterTitlesTest, NextTitleAfterTheNewest)
{
    const std::pair<const char*, const char*> cases[] = {
        {"第12章 风云", "第13章"},
        {"第九回", "第十回"},
        {"第十章", "第十一章"},
        {"第十九章", "第二十章"},
        {"第二十三节", "第二十四节"},
        {"第九十九章", "第一百章"},
        {"第一百章", "第一百零一章"},
        {"第一百零五章", "第一百零六章"},
        {"第一百零九章", "第一百一十章"},
        {"第一百二十三章", "第一百二十四章"},
        {"第三百五章", "第三百五十一章"}, // read as three hundred and fifty
        {"第九百九十九章", ""},           // a thousand has no numeral form here
        {"第一千章", ""},
        {"第零章", ""},
        {"第两章", ""},
        {"第一卷 第三章", ""},
        {"序章", ""},
        {"第章", ""},
        {"第+5章", ""},
        {"第1e3章", ""},
        {"第五章回", "第六章"}, // 章 wins over 回 wherever it stands
    };
    for (const auto& [title, expected] : cases)
        EXPECT_EQ(ChapterTitles::nextTitle(QString::fromUtf8(title)), QString::fromUtf8(expected)) << title;
    EXPECT_EQ(ChapterTitles::Get2Num("二十三"), 23);
    EXPECT_EQ(ChapterTitles::Get2Num("九十"), 90);
}

TEST(ChapterTitlesTest, FallbackNameTakesTheNextNumber)
{
    EXPECT_EQ(ChapterTitles::newTitleAfter({}), "新章节1");
    // X is no number and is passed over, so 7 leads to 8.
    EXPECT_EQ(ChapterTitles::newTitleAfter({"新章节1", "新章节7", "新章节X"}), "新章节8");
    // The number is read with its fraction, and 1 is added.
    EXPECT_EQ(ChapterTitles::newTitleAfter({"新章节2.5"}), "新章节3.5");
}

class ChapterTitlesDbTest : public ChaptersDb
{
};

TEST_F(ChapterTitlesDbTest, NewestByIdNotByPlace)
{
    EXPECT_EQ(ChapterTitles::GetNextContentTitle(*ctx, "000123", true), "第一章");
    chapter("第一章", 1);
    chapter("第三章", 3);
    chapter("第二章", 2); // inserted in the middle, created last
    chapter("尾声", 4);
    // 尾声 is newer but has no number, so 第二章 counts as the newest, although 第三章 exists already.
    EXPECT_EQ(ChapterTitles::GetNextContentTitle(*ctx, "000123", false), "第三章");
    chapter("新章节4", 5);
    EXPECT_EQ(ChapterTitles::GetNewContentTitle(*ctx, "000123"), "新章节5");
}

TEST_F(ChapterTitlesDbTest, NoTitleStartingWithTheMarkGivesNothing)
{
    chapter("序", 1);
    EXPECT_EQ(ChapterTitles::GetNextContentTitle(*ctx, "000123", false), "");
}
