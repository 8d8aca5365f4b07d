// The hand-off of an address from a later start: the field's state machine.
#include "app/handoff.h"
#include "handofffake.h"

#include <gtest/gtest.h>

using namespace app;

using testsupport::FakeWindow;
using testsupport::waitUntil;

TEST(HandOff, TakesTheAddressRestoresTheWindowAndRunsNew)
{
    HandOff handOff;
    FakeWindow window(handOff);
    handOff.setText("addnew:http://a.com/b/||书名-站;");
    EXPECT_TRUE(handOff.pending());
    // The timer has to fire by itself here, whereas the other tests call tmrAdd_Timer directly.
    ASSERT_TRUE(waitUntil([&] { return window.dialogs == 1; }));
    EXPECT_EQ(window.restored, 1);
    EXPECT_EQ(window.addresses, QStringList{"http://a.com/b/||书名-站"});
    // The field is back at its resting text, so the same address sent again would count as a
    // change.
    EXPECT_EQ(handOff.text(), HandOff::restingText());
}

TEST(HandOff, DroppedWhileLoadingOrBuildingIgnoredWhileTheDialogShows)
{
    HandOff handOff;
    FakeWindow window(handOff);
    // Each flag is raised alone, since either one is enough to make the window's dropping callback
    // answer true.
    for (bool* flag : {&window.loading, &window.makingBook}) {
        *flag = true;
        handOff.setText("addnew http://a.com/\n");
        handOff.tmrAdd_Timer();
        EXPECT_EQ(handOff.text(), HandOff::restingText());
        *flag = false;
    }
    // A dropped hand-off doesn't bring the window forward either.
    EXPECT_EQ(window.restored, 0);

    window.dialogOpen = true;
    handOff.setText("addnew http://a.com/\n");
    EXPECT_FALSE(handOff.pending());
    EXPECT_EQ(handOff.text(), "addnew http://a.com/\n"); // waits in the field
    window.dialogOpen = false;
    handOff.setText("addnew http://a.com/\n"); // the same text again is no change
    EXPECT_FALSE(handOff.pending());
    handOff.setText("addnew http://b.com/\n");
    EXPECT_TRUE(handOff.pending());
    handOff.tmrAdd_Timer();
    // Only the second address arrives; the one set while the dialog was open is never passed on.
    EXPECT_EQ(window.addresses, QStringList{"http://b.com/"});
}

TEST(HandOff, OddTextsOnlyRestoreTheWindowOrPassUnchanged)
{
    HandOff handOff;
    FakeWindow window(handOff);
    // Without a leading addnew the text still brings the window back but opens no dialog.
    handOff.setText(QString::fromUtf8("\x01garbage\xff漢"));
    handOff.tmrAdd_Timer();
    EXPECT_EQ(window.restored, 1);
    EXPECT_EQ(window.dialogs, 0);
    EXPECT_EQ(handOff.text(), HandOff::restingText());

    // The address has 10,013 characters and must come through textFor and the field uncut.
    const QString longAddress = "http://a.com/" + QString(10000, 'x');
    handOff.setText(HandOff::textFor(longAddress));
    handOff.tmrAdd_Timer();
    ASSERT_EQ(window.addresses.size(), 1);
    EXPECT_EQ(window.addresses[0], longAddress);

    // A bare addnew still opens the dialog, with an empty address.
    handOff.setText("addnew");
    handOff.tmrAdd_Timer();
    EXPECT_EQ(window.addresses.last(), "");
}
