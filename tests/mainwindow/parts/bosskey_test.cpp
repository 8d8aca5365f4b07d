// The boss key: which key-downs hide the window, and the poll that brings it back.
#include "mainwindow/bosskey.h"
#include "waituntil.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace mainwindow;
using testsupport::waitUntil;

// The shift argument is a bit sum: 1 for Shift, 2 for Ctrl, 4 for Alt. A setting without a prefix
// ignores it, while Shift+ asks for exactly 1, so 3 (Shift with Ctrl) does not hide. An empty
// setting matches no key.
TEST(BossKey, MatchesTheKeyAndShiftAsSet)
{
    struct Case
    {
        const char* setting;
        int key;
        int shift;
        bool hides;
    } cases[] = {
        {"Q", Qt::Key_Q, 0, true},        {"Q", Qt::Key_Q, 1 | 2 | 4, true}, // any modifier
        {"q", Qt::Key_Q, 0, true},                                           // letters without case
        {"Q", Qt::Key_W, 0, false},       {"Shift+Q", Qt::Key_Q, 1, true},   {"Shift+q", Qt::Key_Q, 1, true},
        {"Shift+Q", Qt::Key_Q, 0, false}, {"Shift+Q", Qt::Key_Q, 3, false}, // Shift with Ctrl
        {"Shift+1", Qt::Key_1, 1, true},  {"", Qt::Key_Q, 0, false},         {"`", Qt::Key_QuoteLeft, 0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BossKey::matches(QString::fromUtf8(c.setting), c.key, c.shift), c.hides) << c.setting;
    EXPECT_EQ(BossKey::shiftState(Qt::ShiftModifier), 1);
    EXPECT_EQ(BossKey::shiftState(Qt::ShiftModifier | Qt::ControlModifier), 3);
    EXPECT_EQ(BossKey::shiftState(Qt::AltModifier), 4);
}

namespace {

// Stands in for the window and the keyboard. The callbacks capture this object's address, so it
// must not be copied or moved while the boss key can still call them.
struct FakeScreen
{
    explicit FakeScreen(BossKey& boss)
    {
        boss.hideWindow = [this] { hidden = true; };
        boss.showWindow = [this] { hidden = false; };
        boss.windowHidden = [this] { return hidden; };
        boss.keyDown = [this](int key) { return down.contains(key); };
    }
    bool hidden = false;
    QSet<int> down;
};

} // namespace

TEST(BossKey, HidesThenPollsUntilTheKeyIsHeldAgain)
{
    QString setting = "Shift+B";
    bool hiding = false;
    // The setting is passed as a function, so the poll sees a change made to the string after
    // construction.
    BossKey boss([&] { return setting; }, hiding);
    FakeScreen screen(boss);
    boss.CheckBossKey(Qt::Key_B, 0);
    EXPECT_FALSE(screen.hidden);

    boss.CheckBossKey(Qt::Key_B, 1);
    EXPECT_TRUE(screen.hidden);
    EXPECT_TRUE(boss.bIsBossHiding);
    EXPECT_FALSE(boss.tmrBoss.isActive()); // not while the press passes
    // The flag and the timer change over together: once the hiding phase ends, bIsBossHiding is
    // off and polling begins.
    ASSERT_TRUE(waitUntil([&] { return boss.tmrBoss.isActive(); }));
    EXPECT_FALSE(boss.bIsBossHiding);

    screen.down = {Qt::Key_B}; // without Shift: not yet
    boss.tmrBoss_Timer();
    EXPECT_TRUE(screen.hidden);
    EXPECT_TRUE(boss.tmrBoss.isActive());

    screen.down = {Qt::Key_B, Qt::Key_Shift};
    // Here the running timer itself has to notice the keys; nobody calls tmrBoss_Timer by hand.
    ASSERT_TRUE(waitUntil([&] { return !screen.hidden; }));
    EXPECT_FALSE(boss.tmrBoss.isActive());
}

TEST(BossKey, PollingEndsWhenTheSettingIsCleared)
{
    QString setting = "z";
    bool hiding = false;
    BossKey boss([&] { return setting; }, hiding);
    FakeScreen screen(boss);
    boss.CheckBossKey(Qt::Key_Z, 0);
    ASSERT_TRUE(screen.hidden);
    // The flag and timer are set by hand to reach a tick during the hiding phase, which must
    // neither stop the timer nor show the window.
    boss.bIsBossHiding = true; // still hiding: the poll waits
    boss.tmrBoss.start();
    boss.tmrBoss_Timer();
    EXPECT_TRUE(boss.tmrBoss.isActive());
    boss.bIsBossHiding = false;
    // Without a key there is nothing left to poll for: the next tick stops the timer and leaves
    // the window hidden.
    setting.clear();
    boss.tmrBoss_Timer();
    EXPECT_FALSE(boss.tmrBoss.isActive());
    EXPECT_TRUE(screen.hidden);
}
