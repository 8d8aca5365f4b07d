// The browser toolbar's catalogue, the layout of a saved tbrWebKey and the customisation lists.
#include "mainwindow/browsertoolbarcatalogue.h"
#include "mainwindow/toolbarcustomiser.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace mainwindow;

namespace {

// A layout also carries the buttons that are not shown; by default they are left out, so the
// result reads like a saved setting.
QStringList keysOf(const QList<TbrWebEntry>& entries, bool visibleOnly = true)
{
    QStringList keys;
    for (const TbrWebEntry& e : entries) {
        if (e.visible || !visibleOnly)
            keys.append(e.key);
    }
    return keys;
}

QStringList keysOf(const QList<ToolbarListEntry>& entries)
{
    QStringList keys;
    for (const ToolbarListEntry& e : entries)
        keys.append(e.key);
    return keys;
}

// The designed toolbar written out in full: 26 keys, eight of them separators (NN1 to NN8). It is
// kept apart from the catalogue so that a change there shows up as a failure.
const QString kDesigned = "Back,Forward,Stop,Refresh,NN1,Goto,Up,Down,NN2,ContentReNew,NN3,AddContent,Edit,"
                          "ContentProp,Find,NN4,ListHtm,NN5,Bookmarks,Bookmark,NN6,ContentSet,NN7,AllScreen,NN8,IEOpen";

} // namespace

TEST(BrowserToolbarCatalogue, HoldsTheDesignedButtonsAndMenus)
{
    const auto& buttons = BrowserToolbarCatalogue::TbrWebButtons();
    ASSERT_EQ(buttons.size(), 48);
    EXPECT_EQ(BrowserToolbarCatalogue::TbrWebMenus().size(), 19);
    // Positions count from zero and the 26 designed buttons come first, so 35 lies among the
    // hidden ones.
    EXPECT_EQ(buttons[35].Key, "TotalView");
    EXPECT_EQ(buttons[35].ToolTipText, "小说总览");
    EXPECT_EQ(buttons[23].Style, TbrWebButtonRecord::Check);
    EXPECT_EQ(buttons[4].Style, TbrWebButtonRecord::Separator);
    EXPECT_TRUE(buttons[4].Image.isEmpty());
    EXPECT_EQ(BrowserToolbarCatalogue::designedSetting(), kDesigned);
    // Exact and case-sensitive; no match is no position (never Back's).
    EXPECT_EQ(BrowserToolbarCatalogue::FindToolbarButton("InsertContent"), 47);
    EXPECT_EQ(BrowserToolbarCatalogue::FindToolbarButton("back"), -1);

    const auto renew = BrowserToolbarCatalogue::menuOf(10);
    ASSERT_EQ(renew.size(), 9);
    EXPECT_EQ(renew[4].Text, "-");
    EXPECT_EQ(renew[8].Key, "Equal");
    EXPECT_EQ(BrowserToolbarCatalogue::menuOf(20).size(), 2);
}

TEST(BrowserToolbarCatalogue, EmptySettingGivesTheDesignedLayoutWithHiddenButtons)
{
    const auto layout = BrowserToolbarCatalogue::layoutFor(QString());
    // All 48 catalogue buttons are in the layout, though only the 26 designed ones are visible.
    EXPECT_EQ(layout.size(), 48);
    const QStringList shown = keysOf(layout);
    EXPECT_EQ(shown.join(','), kDesigned);
    int separators = 0;
    for (const TbrWebEntry& e : layout)
        separators += e.visible && e.separator;
    EXPECT_EQ(separators, 8);
}

TEST(BrowserToolbarCatalogue, SavedSettingIsRebuiltInOrderAndShowsHiddenButtons)
{
    const auto layout = BrowserToolbarCatalogue::layoutFor("TotalView,NN1,Back,AllScreen");
    EXPECT_EQ(keysOf(layout).join(','), "TotalView,NN1,Back,AllScreen");
    EXPECT_TRUE(layout[1].separator);
    // record is the button's position in the catalogue, not in the layout: TotalView stands first
    // here but keeps 35.
    EXPECT_EQ(layout[0].record, 35);
}

// Keys are compared exactly, so back and a key with a leading space are unknown, and a repeated
// key counts once. An empty item becomes a new separator numbered past those before it: NN3,,Goto
// gives NN4, not the unused NN1, and a trailing comma adds one more. Whatever follows NN is
// accepted as a separator key. A setting with only unknown keys shows nothing; only an empty
// setting brings the designed layout.
TEST(BrowserToolbarCatalogue, HandEditedSettingSkipsUnknownAndDuplicateKeys)
{
    struct Case
    {
        const char* setting;
        const char* shown;
    } cases[] = {
        {"Back,Bogus,NN1", "Back,NN1"},
        {"Back,back,Back,Forward", "Back,Forward"},
        {"NN1,NN1,Up", "NN1,Up"},
        {"Up,,Down,", "Up,NN1,Down,NN2"},
        {"NN3,,Goto", "NN3,NN4,Goto"},
        {"NN,NNx,Up", "NN,NNx,Up"},
        {"Bogus", ""},
        {" Back", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keysOf(BrowserToolbarCatalogue::layoutFor(QString::fromUtf8(c.setting))).join(','),
                  QString::fromUtf8(c.shown))
            << c.setting;
    }
}

TEST(ToolbarCustomiser, OpensWithTheToolbarAndTheRestOfTheCatalogue)
{
    ToolbarCustomiser dialog(BrowserToolbarCatalogue::layoutFor(QString()));
    // The two lists share out the catalogue: 26 shown and 22 available make 48.
    EXPECT_EQ(dialog.current().size(), 26);
    EXPECT_EQ(dialog.available().size(), 22);
    int availableSeparators = 0;
    // Separators are recognised by their Line image; the catalogue has 17, eight on the toolbar
    // and nine here.
    for (const ToolbarListEntry& e : dialog.available())
        availableSeparators += e.image == "Line";
    EXPECT_EQ(availableSeparators, 9);
    EXPECT_EQ(dialog.currentSelection(), 0);
    EXPECT_EQ(dialog.availableSelection(), -1);
    EXPECT_EQ(dialog.current()[0], (ToolbarListEntry{"Back", "后退", "Back"}));
    EXPECT_EQ(dialog.current()[4], (ToolbarListEntry{"NN1", "分隔符", "Line"}));
    EXPECT_EQ(dialog.tbrWebKey(), kDesigned);
}

TEST(ToolbarCustomiser, AddRemoveAndMoves)
{
    ToolbarCustomiser dialog(BrowserToolbarCatalogue::layoutFor("Back,Forward,Up"));
    // Nothing selected: nothing happens.
    dialog.cmdAdd();
    EXPECT_EQ(dialog.current().size(), 3);

    // The position is looked up by key because it depends on which buttons the toolbar already
    // holds.
    const int totalView = keysOf(dialog.available()).indexOf("TotalView");
    dialog.selectAvailable(totalView);
    dialog.cmdAdd();
    EXPECT_EQ(dialog.tbrWebKey(), "Back,Forward,Up,TotalView");
    EXPECT_FALSE(keysOf(dialog.available()).contains("TotalView"));

    dialog.selectCurrent(0);
    dialog.cmdUp(); // first stays first
    EXPECT_EQ(dialog.tbrWebKey(), "Back,Forward,Up,TotalView");
    dialog.cmdDown();
    EXPECT_EQ(dialog.tbrWebKey(), "Forward,Back,Up,TotalView");
    // The selection moves with the entry, from 0 to 1, so repeated clicks carry the same button
    // along.
    EXPECT_EQ(dialog.currentSelection(), 1);
    dialog.selectCurrent(3);
    dialog.cmdDown(); // last stays last
    EXPECT_EQ(dialog.tbrWebKey(), "Forward,Back,Up,TotalView");
    dialog.cmdUp();
    EXPECT_EQ(dialog.tbrWebKey(), "Forward,Back,TotalView,Up");
    EXPECT_EQ(dialog.current()[2].text, "小说总览");

    dialog.selectCurrent(1);
    // Back, at position 1, leaves the toolbar and is appended to the available list rather than
    // returned to its catalogue place.
    dialog.cmdRemove();
    EXPECT_EQ(dialog.tbrWebKey(), "Forward,TotalView,Up");
    EXPECT_EQ(keysOf(dialog.available()).last(), "Back");
}

// Keys must stay unique because loading a saved setting drops a repeated key, and a separator
// would vanish with it.
TEST(ToolbarCustomiser, SeparatorsAreNumberedFromTheCurrentListAndStayUnique)
{
    ToolbarCustomiser none(BrowserToolbarCatalogue::layoutFor("Back"));
    none.cmdLine();
    EXPECT_EQ(none.tbrWebKey(), "Back,NN1");

    ToolbarCustomiser dialog(BrowserToolbarCatalogue::layoutFor(QString()));
    // The toolbar holds NN1 to NN8, so the new separator becomes NN9 even though the available
    // list has an NN9 too.
    dialog.cmdLine();
    EXPECT_EQ(dialog.current().last().key, "NN9");
    // The catalogue's NN9 waits in the available list; moving it across gives it a number free in both lists.
    dialog.selectAvailable(keysOf(dialog.available()).indexOf("NN9"));
    dialog.cmdAdd();
    const QStringList keys = keysOf(dialog.current());
    // The catalogue's 17 separators are numbered up to NN17, so 18 is the first number free in
    // both lists.
    EXPECT_EQ(keys.last(), "NN18");
    EXPECT_EQ(keys.count("NN9"), 1);

    dialog.cmdAll();
    dialog.cmdAllNot();
    const QStringList all = keysOf(dialog.available());
    // After everything has crossed over and back, a set as large as the list proves that no key
    // occurs twice.
    EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), all.size());
    EXPECT_TRUE(dialog.current().isEmpty());
}

TEST(ToolbarCustomiser, ClearRefusesAndResetRestoresTheDesign)
{
    ToolbarCustomiser dialog(BrowserToolbarCatalogue::layoutFor("TotalView,NN3"));
    dialog.cmdAllNot();
    // An empty toolbar cannot be accepted: its key would be an empty setting, which loads as the
    // designed layout.
    EXPECT_FALSE(dialog.canAccept());
    EXPECT_EQ(dialog.available().size(), 48);
    dialog.cmdReset();
    EXPECT_TRUE(dialog.canAccept());
    // Reset goes back to the design, not to the two-button layout the dialog was opened with.
    EXPECT_EQ(dialog.tbrWebKey(), kDesigned);
    EXPECT_EQ(dialog.available().size(), 22);
    dialog.cmdAll();
    EXPECT_EQ(dialog.current().size(), 48);
    EXPECT_TRUE(dialog.available().isEmpty());
}
