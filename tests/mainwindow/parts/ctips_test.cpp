// The tips of the day: ids, the walk of NextTip and the random pick beside it.
#include "mainwindow/ctips.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace mainwindow;

// Item takes a position counted from one or an id, and gives a null pointer when neither exists.
TEST(cTips, NewCollectionHoldsTheSixteenTipsInOrder)
{
    cTips tips;
    ASSERT_EQ(tips.Count(), 16);
    EXPECT_EQ(tips.Counter, 16);
    EXPECT_EQ(tips.Item(1)->id, "T00001");
    EXPECT_EQ(tips.Item(16)->id, "T00016");
    EXPECT_TRUE(tips.Item(1)->Text.startsWith("您想随意地下载小说吗？"));
    EXPECT_TRUE(tips.Item("T00006")->Text.contains("\"下载图片\""));
    EXPECT_TRUE(tips.Item("T00016")->Text.endsWith("\"最大下载任务数\"。"));
    EXPECT_EQ(tips.Item(0), nullptr);
    EXPECT_EQ(tips.Item(17), nullptr);
    EXPECT_EQ(tips.Item("T00017"), nullptr);
    // The new id comes from the next number after 16, padded to five digits.
    EXPECT_EQ(tips.Add("新的").id, "T00017");
    EXPECT_EQ(tips.Item(17)->Text, "新的");
}

TEST(cTips, NextTipWalksRoundAndRandomTipLeavesItAlone)
{
    cTips tips(7);
    const QStringList all = cTips::builtInTips();
    // Two rounds of sixteen prove the step from the last tip back to the first. The random picks
    // at i = 0, 5, 10 and 15 must not move the walk.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 16; ++i) {
            if (i % 5 == 0) {
                EXPECT_TRUE(all.contains(tips.RandomTip()));
            }
            EXPECT_EQ(tips.NextTip(), all[i]);
        }
    }
    tips.Current = -3; // out of range starts again at the first
    EXPECT_EQ(tips.NextTip(), all[0]);
}

TEST(cTips, RandomTipReachesEveryTip)
{
    cTips tips(12345);
    QSet<QString> seen;
    // The limit of 2000 picks ends the loop even if some tip never comes up; the count below then
    // fails.
    for (int i = 0; i < 2000 && seen.size() < 16; ++i)
        seen.insert(tips.RandomTip());
    EXPECT_EQ(seen.size(), 16);
}
