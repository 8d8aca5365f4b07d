/*
 * Checks which commands are on for the selected tree node, the size of the tree and a running
 * download or build. CommandEnabling::apply writes its decisions into a CommandTable, and the
 * tests read them back with requested() and isVisible(). A table of expected states covers the
 * rules alone, a second test separates what is requested from what is really enabled, and the last
 * one goes through a window and its tree clicks.
 */
#include "libraryfixture.h"

#include "core/commands/chapternames.h"
#include "core/commands/chromenames.h"
#include "core/commands/ebooksnames.h"
#include "core/commands/librarynames.h"
#include "core/commands/runnames.h"
#include "core/commands/toolbarnames.h"
#include "core/commands/windownames.h"
#include "mainwindow/commandenabling.h"
#include "mainwindow/commandtable.h"

namespace cmd = core::cmd;

using mainwindow::CommandEnabling;
using mainwindow::CommandTable;
using Node = CommandEnabling::Node;

namespace {
// The position in this list is the position of the letter in Case::expected. A name added or moved
// here needs the same change in every expected string and in the loop bound of 22 below.
const core::CommandName kNames[] = {cmd::mnuNew,
                                    cmd::mnuEdit,
                                    cmd::mnuReNew,
                                    cmd::mnuAllReNew,
                                    cmd::mnuStop,
                                    cmd::mnuBook,
                                    cmd::mnuBookTxt,
                                    cmd::mnuBookMore,
                                    cmd::mnuDelete,
                                    cmd::mnuBackUp,
                                    cmd::extContentReNew,
                                    cmd::extNewContent,
                                    cmd::extInsertContent,
                                    cmd::extContentProp,
                                    cmd::Toolbar1::New,
                                    cmd::Toolbar1::Edit,
                                    cmd::Toolbar1::Delete,
                                    cmd::Toolbar1::Book,
                                    cmd::Toolbar1::AllReNew,
                                    cmd::tbrWeb::ContentReNew,
                                    cmd::tbrWeb::AddContent,
                                    cmd::tbrWeb::ContentProp};

// One letter per name above: 1 on, 0 off, k kept (the state before was all on).
struct Case
{
    const char* what;
    Node node;
    // Counts the root as well: 1 is a library with nothing in it, and there mnuAllReNew goes off,
    // while root idle with 5 has it on.
    int treeCount;
    bool busy;
    bool build;
    const char* expected;
    // Whether extmnuTitle, the chapter menu, is visible; true for the novel rows only.
    bool chapterMenu;
};

// Rows are easiest to read against each other. Category idle differs from root idle at positions 8
// and 16 alone, mnuDelete and Toolbar1::Delete, counting from 0. Novel build differs from novel
// idle at 5 to 7 and 17, the book commands.
const Case kCases[] = {
    {"novel idle", Node::Novel, 5, false, false, "1111111111111111111111", true},
    {"novel busy", Node::Novel, 5, true, false, "k1001000100000k1100000", true},
    {"novel build", Node::Novel, 5, false, true, "1111100011111111101111", true},
    {"empty library", Node::Root, 1, false, false, "1000000001kkkk10000000", false},
    {"root busy", Node::Root, 5, true, false, "1000100000kkkk10000000", false},
    {"root idle", Node::Root, 5, false, false, "1001100001111110001111", false},
    {"category idle", Node::Category, 5, false, false, "1001100011111110101111", false},
};
} // namespace

TEST(CommandEnabling, FollowsTheTableForEveryState)
{
    for (const Case& c : kCases) {
        // Run from both starting states, since a kept command looks just like one switched on if
        // all were on before, and like one switched off if all were off.
        for (const bool before : {true, false}) {
            CommandTable table;
            for (const core::CommandName name : kNames)
                table.setEnabled(name, before);
            CommandEnabling::apply(table, c.node, c.treeCount, c.busy, c.build);
            EXPECT_EQ(table.isVisible(cmd::extmnuTitle), c.chapterMenu) << c.what;
            for (int i = 0; i < 22; ++i) {
                const char e = c.expected[i];
                const bool want = e == 'k' ? before : e == '1';
                EXPECT_EQ(table.requested(kNames[i]), want) << c.what << " " << kNames[i].view();
            }
        }
    }
}

// requested() holds what the rules ask for; isEnabled() also needs the command to be marked as
// built. setBuilt takes effect at once, without another apply, and a later apply can still turn
// the command off.
TEST(CommandEnabling, CommandsNotBuiltStayDisabled)
{
    CommandTable table;
    CommandEnabling::apply(table, Node::Novel, 3, false, false);
    EXPECT_TRUE(table.requested(cmd::mnuReNew));
    EXPECT_FALSE(table.isEnabled(cmd::mnuReNew));
    table.setBuilt(cmd::mnuReNew, true);
    EXPECT_TRUE(table.isEnabled(cmd::mnuReNew));
    CommandEnabling::apply(table, Node::Novel, 3, true, false);
    EXPECT_FALSE(table.isEnabled(cmd::mnuReNew));
}

using testsupport::LibraryFixture;
// Adds nothing to the fixture; it gives these tests a suite name of their own.
class Enabling : public LibraryFixture
{
};

TEST_F(Enabling, NodeClickRunsTheTableForWhatIsSelected)
{
    addCategory("01", "玄幻");
    addNovel("000001", "甲", "01");
    ASSERT_TRUE(window->FillNavTree());
    auto& cmds = window->commands();
    // Nothing has been clicked yet, and the state is that of the root idle row.
    EXPECT_TRUE(cmds.requested(cmd::mnuAllReNew));
    EXPECT_FALSE(cmds.requested(cmd::mnuDelete));
    click("组别01");
    EXPECT_TRUE(cmds.requested(cmd::mnuDelete));
    // Set between two clicks, so the click on the novel must give the novel busy row: edit and
    // stop on, renew off.
    window->bIsDownloading = true;
    click("栏目000001");
    EXPECT_TRUE(cmds.isVisible(cmd::extmnuTitle));
    EXPECT_TRUE(cmds.requested(cmd::mnuEdit));
    EXPECT_FALSE(cmds.requested(cmd::mnuReNew));
    EXPECT_TRUE(cmds.requested(cmd::mnuStop));
}
