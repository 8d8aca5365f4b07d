#include "core/commands/commandset.h"

#include <gtest/gtest.h>

using core::CommandSet;

namespace {

// A small valid set: one menu, one command with a button.
void base(CommandSet& set)
{
    set.setOwner(QStringLiteral("window"));
    set.menu(QStringLiteral("mnuNovel"), QStringLiteral("小说(&N)"));
    set.add(QStringLiteral("mnuNew"), QStringLiteral("新增小说"), [] {})
        .in(QStringLiteral("mnuNovel"))
        .on(QStringLiteral("tbrWeb.New"));
}

const QStringList kButtons{QStringLiteral("tbrWeb.New"), QStringLiteral("tbrWeb.Old")};

} // namespace

TEST(CommandSetTest, EveryFaultIsNamed)
{
    struct Case
    {
        const char* what;
        std::function<void(CommandSet&)> declare;
        const char* problem; // a part of the one problem expected
    };
    const Case cases[] = {
        {"entry without handler",
         [](CommandSet& s) {
             s.add(QStringLiteral("mnuEdit"), QStringLiteral("属性"), {}).in(QStringLiteral("mnuNovel"));
         },
         "mnuEdit (window) has no handler"},
        {"handler without entry", [](CommandSet& s) { s.add(QStringLiteral("mnuLost"), QStringLiteral("x"), [] {}); },
         "mnuLost (window) has no entry"},
        {"repeated name",
         [](CommandSet& s) {
             s.setOwner(QStringLiteral("other"));
             s.add(QStringLiteral("mnuNew"), QStringLiteral("x"), [] {}).in(QStringLiteral("mnuNovel"));
         },
         "mnuNew (other) is declared twice"},
        {"unknown menu",
         [](CommandSet& s) { s.add(QStringLiteral("mnuX"), QStringLiteral("x"), [] {}).in(QStringLiteral("mnuNone")); },
         "unknown menu mnuNone"},
        {"unknown button",
         [](CommandSet& s) {
             s.add(QStringLiteral("mnuX"), QStringLiteral("x"), [] {}).on(QStringLiteral("tbrWeb.Gone"));
         },
         "unknown button tbrWeb.Gone"},
        {"button run twice",
         [](CommandSet& s) {
             s.add(QStringLiteral("mnuX"), QStringLiteral("x"), [] {}).on(QStringLiteral("tbrWeb.New"));
         },
         "both run from tbrWeb.New"},
        {"not built with a handler",
         [](CommandSet& s) {
             s.notBuilt(QStringLiteral("mnuBook"), QStringLiteral("x")).in(QStringLiteral("mnuNovel")).run = [] {};
         },
         "declared not built but has a handler"},
    };
    for (const Case& c : cases) {
        CommandSet set;
        base(set);
        set.notBuilt(QStringLiteral("Old"), QStringLiteral("旧")).on(QStringLiteral("tbrWeb.Old"));
        c.declare(set);
        const QStringList problems = set.check(kButtons);
        ASSERT_EQ(problems.size(), 1) << c.what << ": " << qPrintable(problems.join(QStringLiteral("; ")));
        EXPECT_TRUE(problems.first().contains(QString::fromUtf8(c.problem)))
            << c.what << ": " << qPrintable(problems.first());
    }
}

TEST(CommandSetTest, ButtonsAndNamesTheWindowUsesMustBeDeclared)
{
    CommandSet set;
    base(set);
    const QStringList problems = set.check(kButtons, {QStringLiteral("mnuNew"), QStringLiteral("mnuStop")});
    EXPECT_EQ(problems.join(QLatin1Char('\n')).toStdString(),
              "the button tbrWeb.Old runs no declared command\nmnuStop is not a declared command");
}

TEST(CommandSetTest, EveryHookLeftEmptyIsNamedUntilItIsInstalled)
{
    std::function<void()> showPrev;
    std::function<bool(int)> keyDown;
    CommandSet set;
    base(set);
    set.notBuilt(QStringLiteral("Old"), QStringLiteral("旧")).on(QStringLiteral("tbrWeb.Old"));
    set.setOwner(QStringLiteral("reading"));
    set.hook(QStringLiteral("BookWindow.showPrevChapter"), showPrev);
    set.setOwner(QStringLiteral("chrome"));
    set.hook(QStringLiteral("BossKey.keyDown"), keyDown);
    EXPECT_EQ(set.check(kButtons).join(QLatin1Char('\n')).toStdString(),
              "the hook BookWindow.showPrevChapter (reading) is not installed\n"
              "the hook BossKey.keyDown (chrome) is not installed");

    // The check reads the members as they are when it runs, not as they were declared.
    showPrev = [] {};
    EXPECT_EQ(set.uninstalledHooks(), QStringList{QStringLiteral("BossKey.keyDown (chrome)")});
    keyDown = [](int) { return false; };
    EXPECT_TRUE(set.check(kButtons).isEmpty()) << qPrintable(set.check(kButtons).join(QStringLiteral("; ")));

    set.hook(QStringLiteral("BossKey.keyDown"), keyDown);
    EXPECT_EQ(set.check(kButtons), QStringList{QStringLiteral("the hook BossKey.keyDown (chrome) is declared twice")});
}

TEST(CommandSetTest, TriggerRunsByNameOrButtonAndNotBuiltRunsNothing)
{
    CommandSet set;
    int runs = 0;
    set.menu(QStringLiteral("mnuNovel"), QString());
    set.add(QStringLiteral("mnuNew"), QString(), [&runs] { ++runs; })
        .in(QStringLiteral("mnuNovel"))
        .on(QStringLiteral("tbrWeb.New"));
    set.notBuilt(QStringLiteral("mnuBook"), QString()).in(QStringLiteral("mnuNovel"));
    EXPECT_TRUE(set.trigger(QStringLiteral("mnuNew")));
    EXPECT_TRUE(set.trigger(QStringLiteral("tbrWeb.New")));
    EXPECT_FALSE(set.trigger(QStringLiteral("mnuBook")));
    EXPECT_FALSE(set.trigger(QStringLiteral("mnuNone")));
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(set.commandNames(), QStringList{QStringLiteral("mnuNew")});
    EXPECT_EQ(set.notBuiltNames(), QStringList{QStringLiteral("mnuBook")});
}
