// The main toolbar's click handlers: which command a button or an item runs, and the toolbar off meanwhile.
#include "mainwindow/maintoolbar.h"

#include <gtest/gtest.h>

using namespace mainwindow;

TEST(MainToolbar, DesignedButtons)
{
    const auto& buttons = MainToolbar::buttons();
    // ASSERT rather than EXPECT, because the lines below index up to 10 and must not run on a
    // shorter list.
    ASSERT_EQ(buttons.size(), 13);
    EXPECT_EQ(buttons[0].caption, "新增小说");
    EXPECT_EQ(buttons[0].toolTip, "添加小说");
    EXPECT_FALSE(buttons[6].visible); // Stop shows only while an update runs
    EXPECT_EQ(buttons[3].menu.size(), 2);
    EXPECT_EQ(buttons[10].menu[3].second, "小说正文标志设置");
}

TEST(MainToolbar, DispatchesByKeyAndDisablesTheToolbarAroundBookAndItems)
{
    bool enabled = true;
    // The toolbar works on this variable itself, so the test sees every switch of it.
    MainToolbar toolbar(enabled);
    QStringList ran;
    QList<bool> enabledWhileRunning;
    toolbar.run = [&](core::CommandName command) {
        ran << command.toString();
        // Sampled inside the command, since after the click the flag is back to true and would
        // tell nothing.
        enabledWhileRunning << enabled;
    };
    // The item field picks the handler, so one key can stand in both groups: "Prop" runs mnuProp
    // either way, but leaves the toolbar on as a button and switches it off as a menu item.
    struct Case
    {
        bool item;
        const char* key;
        const char* command; // "" for nothing
        bool enabledMeanwhile;
    } cases[] = {
        {false, "New", "mnuNew", true},
        {false, "Edit", "mnuEdit", true},
        {false, "Delete", "mnuDelete", true},
        {false, "Book", "mnuBook", false},
        {false, "BookCase", "mnuMyBooks", true},
        {false, "AllReNew", "mnuAllReNew", true},
        {false, "Stop", "mnuStop", true},
        {false, "Prop", "mnuProp", true},
        {false, "Exit", "mnuExit", true},
        {false, "Other", "", true},
        {true, "ChmStyle", "mnuBook", false},
        {true, "TxtStyle", "mnuBookTxt", false},
        {true, "Prop", "mnuProp", false},
        {true, "ContentSet", "mnuContentSet", false},
        {true, "Site", "mnuSite", false},
        {true, "SiteSignSet", "mnuSiteSignSet", false},
        {true, "Other", "", false},
    };
    for (const Case& c : cases) {
        ran.clear();
        enabledWhileRunning.clear();
        c.item ? toolbar.Toolbar1_ButtonMenuClick(c.key) : toolbar.Toolbar1_ButtonClick(c.key);
        const QString command = QString::fromUtf8(c.command);
        EXPECT_EQ(ran, command.isEmpty() ? QStringList() : QStringList{command}) << c.key;
        // An unknown key runs nothing and records no sample, so its enabledMeanwhile is not
        // compared.
        if (!command.isEmpty()) {
            EXPECT_EQ(enabledWhileRunning.value(0), c.enabledMeanwhile) << c.key;
        }
        // Checked for every row, so a command that switched the toolbar off cannot leave it off
        // for the next one.
        EXPECT_TRUE(enabled) << c.key;
    }

    // A click that arrives while a command from the toolbar runs is not taken.
    toolbar.run = [&](core::CommandName command) {
        ran << command.toString();
        // Were this nested click taken, mnuNew would be recorded too, and as New leaves the
        // toolbar on, the handler would call itself without end.
        toolbar.Toolbar1_ButtonClick("New");
    };
    ran.clear();
    // Book is used because it switches the toolbar off while its command runs; New would not.
    toolbar.Toolbar1_ButtonClick("Book");
    EXPECT_EQ(ran, QStringList{"mnuBook"});
}
