/*
 * Declares small command sets and checks what CommandSet reports about them. Menus, commands,
 * buttons and hooks are registered first, under the owner set at that moment; check then compares
 * them with the window's button names and returns its findings as plain text. The base helper
 * gives a starting set that leaves one button of kButtons free, so a test either binds that button
 * or expects it to be reported. The last test runs commands by name and by button without calling
 * check.
 */
#include "core/commands/commandset.h"

#include <gtest/gtest.h>

using core::CommandSet;

namespace {

// The set's own names for these cases.
namespace n {
constexpr core::CommandName novel{"mnuNovel"};
constexpr core::CommandName newNovel{"mnuNew"};
constexpr core::CommandName edit{"mnuEdit"};
constexpr core::CommandName lost{"mnuLost"};
constexpr core::CommandName other{"mnuX"};
constexpr core::CommandName noMenu{"mnuNone"};
constexpr core::CommandName book{"mnuBook"};
constexpr core::CommandName old{"Old"};
constexpr core::CommandName newButton{"tbrWeb.New"};
constexpr core::CommandName oldButton{"tbrWeb.Old"};
constexpr core::CommandName goneButton{"tbrWeb.Gone"};
} // namespace n

// A small valid set: one menu, one command with a button.
void base(CommandSet& set)
{
    // The owner holds for the declarations that follow and comes back in brackets in the problem
    // texts, such as "mnuEdit (window)".
    set.setOwner(QStringLiteral("window"));
    set.menu(n::novel, QStringLiteral("小说(&N)"));
    set.add(n::newNovel, QStringLiteral("新增小说"), [] {}).in(n::novel).on(n::newButton);
}

// base binds only tbrWeb.New. A set must also give tbrWeb.Old a command before check can return an
// empty list.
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
        {"entry without handler", [](CommandSet& s) { s.add(n::edit, QStringLiteral("属性"), {}).in(n::novel); },
         "mnuEdit (window) has no handler"},
        {"handler without entry", [](CommandSet& s) { s.add(n::lost, QStringLiteral("x"), [] {}); },
         "mnuLost (window) has no entry"},
        {"repeated name",
         [](CommandSet& s) {
             // The owner changes before the second declaration, so the expected "mnuNew (other)"
             // proves that the message names the later declarer and not the first.
             s.setOwner(QStringLiteral("other"));
             s.add(n::newNovel, QStringLiteral("x"), [] {}).in(n::novel);
         },
         "mnuNew (other) is declared twice"},
        {"unknown menu", [](CommandSet& s) { s.add(n::other, QStringLiteral("x"), [] {}).in(n::noMenu); },
         "unknown menu mnuNone"},
        {"unknown button", [](CommandSet& s) { s.add(n::other, QStringLiteral("x"), [] {}).on(n::goneButton); },
         "unknown button tbrWeb.Gone"},
        {"button run twice", [](CommandSet& s) { s.add(n::other, QStringLiteral("x"), [] {}).on(n::newButton); },
         "both run from tbrWeb.New"},
        {"not built with a handler",
         [](CommandSet& s) { s.notBuilt(n::book, QStringLiteral("x")).in(n::novel).run = [] {}; },
         "declared not built but has a handler"},
    };
    for (const Case& c : cases) {
        CommandSet set;
        base(set);
        // Takes up the free button; without this, check would add a second problem and the count
        // of one would fail for each case.
        set.notBuilt(n::old, QStringLiteral("旧")).on(n::oldButton);
        c.declare(set);
        const QStringList problems = set.check(kButtons);
        // An assertion, since first() below needs a non-empty list. Exactly one problem also shows
        // that a fault brings no follow-up message: a command whose only button is unknown is not
        // reported as lacking an entry too.
        ASSERT_EQ(problems.size(), 1) << c.what << ": " << qPrintable(problems.join(QStringLiteral("; ")));
        EXPECT_TRUE(problems.first().contains(QString::fromUtf8(c.problem)))
            << c.what << ": " << qPrintable(problems.first());
    }
}

TEST(CommandSetTest, ButtonsAndNamesTheWindowUsesMustBeDeclared)
{
    CommandSet set;
    base(set);
    // The second list holds command names the window relies on. mnuNew is declared and passes,
    // mnuStop is not and is reported after the unbound button.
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
    set.notBuilt(n::old, QStringLiteral("旧")).on(n::oldButton);
    set.setOwner(QStringLiteral("reading"));
    // The set looks at showPrev itself later on, so a hooked variable has to live as long as the
    // set is checked.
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

    // Both hooks are installed by now, so the repeated declaration is the only problem left.
    set.hook(QStringLiteral("BossKey.keyDown"), keyDown);
    EXPECT_EQ(set.check(kButtons), QStringList{QStringLiteral("the hook BossKey.keyDown (chrome) is declared twice")});
}

TEST(CommandSetTest, TriggerRunsByNameOrButtonAndNotBuiltRunsNothing)
{
    CommandSet set;
    int runs = 0;
    set.menu(n::novel, QString());
    set.add(n::newNovel, QString(), [&runs] { ++runs; }).in(n::novel).on(n::newButton);
    set.notBuilt(n::book, QString()).in(n::novel);
    EXPECT_TRUE(set.trigger(n::newNovel));
    EXPECT_TRUE(set.trigger(n::newButton));
    // A command declared not built and a name that was not declared both give false, and the
    // counter stays at the two runs above.
    EXPECT_FALSE(set.trigger(n::book));
    EXPECT_FALSE(set.trigger(n::noMenu));
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(set.commandNames(), QStringList{QStringLiteral("mnuNew")});
    EXPECT_EQ(set.notBuiltNames(), QStringList{QStringLiteral("mnuBook")});
}
