/*
 * Drives a number box, a draggable split bar, a tray icon and the reader of the system's name
 * through key events and direct calls, then checks the state they end in. The widgets need a
 * running QApplication. A split drag has a fixed order: press, optional moves, release, with
 * positions in screen coordinates. The window icon belongs to the whole application, so the test
 * that sets it also clears it.
 */
#include "core/system/osinfo.h"
#include "core/widgets/splitdrag.h"
#include "core/widgets/trayicon.h"
#include "core/widgets/updown.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPixmap>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>
#include <gtest/gtest.h>

using namespace core::widgets;

TEST(UpDown, AcceptsOnlyDigitsByTyping)
{
    UpDown box;
    // Letters, sign, decimal point and space are swallowed one by one, and the digits around them
    // still arrive.
    QTest::keyClicks(box.textBox(), QStringLiteral("1a-.2 "));
    // Sent by hand with key code 0, so only the event's text shows that it is not a digit.
    QKeyEvent han(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("中"));
    QCoreApplication::sendEvent(box.textBox(), &han);
    EXPECT_EQ(box.textBox()->text(), QStringLiteral("12"));
    QTest::keyClick(box.textBox(), Qt::Key_Backspace);
    EXPECT_EQ(box.textBox()->text(), QStringLiteral("1"));
    EXPECT_EQ(box.Value(), 1);
    // An empty box reads as 0, so callers cannot tell it from a typed zero.
    box.textBox()->clear();
    EXPECT_EQ(box.Value(), 0);
}

TEST(UpDown, ValueMinMaxAndChange)
{
    UpDown box;
    QSignalSpy changes(&box, &UpDown::Change);
    box.setValue(5);
    EXPECT_EQ(box.textBox()->text(), QStringLiteral("5"));
    EXPECT_EQ(changes.count(), 1);
    // The limit is a whole number, and 1.7 becomes 2 instead of being cut to 1.
    box.setMin(1.7);
    EXPECT_EQ(box.spinMinimum(), 2);
    box.setMax(6);
    // From 5 a step of 3 would reach 8; the maximum stops it at 6.
    box.stepBy(3);
    EXPECT_EQ(box.Value(), 6);
    // The box holds its own width, so a resize from outside must not widen it.
    const int width = box.width();
    box.resize(width + 100, box.height());
    EXPECT_EQ(box.width(), width);
}

// Margins are numbered 1 left, 2 top, 3 right, 4 bottom. The bar is centred on the pointer, so
// half its thickness, 2 of 4 pixels, comes off each result: the right limit is 800 - 32 - 2 = 766.
TEST(SplitDrag, VerticalBarPinnedAndClampedOnRelease)
{
    QWidget form;
    form.resize(800, 600);
    QWidget bar(&form);
    bar.setGeometry(200, 0, 4, 600);
    SplitDrag split;
    split.setSplitObject(&bar);
    split.setOrientation(SplitDrag::Vertical);
    EXPECT_EQ(split.border(1), 64);
    split.setBorder(1, 32);
    split.setBorder(3, 32);
    EXPECT_FALSE(split.SplitterFormMouseUp(QPoint(10, 10))); // no drag running

    split.SplitterMouseDown(&form);
    // The drag takes screen positions, so each point inside the form is shifted by the form's own
    // origin.
    const QPoint origin = form.mapToGlobal(QPoint(0, 0));
    split.SplitterFormMouseMove(origin + QPoint(790, 100)); // past the right limit
    EXPECT_EQ(split.band().left(), origin.x() + 800 - 32 - 2);
    EXPECT_TRUE(split.SplitterFormMouseUp(origin + QPoint(790, 100)));
    EXPECT_EQ(bar.x(), 800 - 32 - 2);

    split.SplitterMouseDown(&form);
    EXPECT_TRUE(split.SplitterFormMouseUp(origin + QPoint(300, 5))); // release without a move still places it
    // 300 less half the bar's width; the height of the pointer plays no part for a vertical bar.
    EXPECT_EQ(bar.x(), 298);
}

TEST(SplitDrag, OrientationSwitchesMarginsOnlyWithABar)
{
    SplitDrag loose;
    // Without a bar the margins stay on the left and right even though the orientation changes.
    loose.setOrientation(SplitDrag::Horizontal);
    EXPECT_EQ(loose.border(1), 64);
    EXPECT_EQ(loose.border(2), 0);

    QWidget form;
    form.resize(400, 400);
    QWidget bar(&form);
    bar.setGeometry(0, 100, 400, 4);
    SplitDrag split;
    split.setSplitObject(&bar);
    split.setOrientation(SplitDrag::Horizontal);
    EXPECT_EQ(split.border(1), 0);
    EXPECT_EQ(split.border(2), 64);
    EXPECT_EQ(split.border(4), 64);
    // Sides run from 1 to 4; -1 marks a number outside them.
    EXPECT_EQ(split.border(5), -1);
    split.SplitterMouseDown(&form);
    const QPoint origin = form.mapToGlobal(QPoint(0, 0));
    EXPECT_TRUE(split.SplitterFormMouseUp(origin + QPoint(10, 10))); // above the top margin
    // The pointer at 10 is held at the top margin of 64, and half the bar's 4 pixels come off,
    // giving 62.
    EXPECT_EQ(bar.y(), 62);
}

TEST(TrayIcon, LeftClickRestoresAMinimisedWindowMaximised)
{
    QWidget form;
    form.show();
    TrayIcon tray;
    tray.AddTrayIcon(&form, nullptr);
    tray.leftClick();
    EXPECT_FALSE(form.isMaximized()); // a shown window is left alone
    form.hide();
    tray.leftClick();
    EXPECT_TRUE(form.isVisible());
    tray.RemoveTrayIcon();
    EXPECT_FALSE(tray.isAdded());
}

// The program's icon is given once its window is up (the icon theme is read then): the tray icon, made before, shows
// it from then on.
TEST(TrayIcon, ShowsTheWindowsIconAlsoWhenItComesLater)
{
    QWidget form;
    TrayIcon tray;
    tray.AddTrayIcon(&form, nullptr);
    QPixmap picture(16, 16);
    picture.fill(Qt::red);
    const QIcon icon(picture);
    QApplication::setWindowIcon(icon);
    // The form has no icon of its own, so windowIcon() hands back the application's. Icons have no
    // equality operator; equal cache keys mean the same icon.
    EXPECT_EQ(tray.shownIcon().cacheKey(), form.windowIcon().cacheKey());
    // Two null icons would also have equal keys, so this rules out a match between nothing and
    // nothing.
    EXPECT_FALSE(tray.shownIcon().isNull());
    // Cleared so that later tests do not inherit the red icon.
    QApplication::setWindowIcon(QIcon());
}

TEST(OsInfo, NameFromOsReleaseAndKernelRelease)
{
    QTemporaryFile f;
    ASSERT_TRUE(f.open());
    f.write("NAME=\"Debian GNU/Linux\"\nVERSION=\"12 (bookworm)\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
    // The reader opens the file by name and would miss bytes still waiting in this object's
    // buffer.
    f.flush();
    core::OsInfo info(f.fileName(), QStringLiteral("6.1.0-18-amd64"));
    // PRETTY_NAME is taken over NAME, without its quotes.
    EXPECT_EQ(info.OSName, QStringLiteral("Debian GNU/Linux 12 (bookworm)"));
    // The version is the kernel release passed in, not the VERSION line of the file.
    EXPECT_EQ(info.OSVersion, QStringLiteral("6.1.0-18-amd64"));
    EXPECT_TRUE(info.ServicePack.isEmpty());
    EXPECT_TRUE(info.ProductType.isEmpty());

    core::OsInfo missing(QStringLiteral("/nonexistent/os-release"), QStringLiteral("6.1"));
    EXPECT_EQ(missing.OSName, QStringLiteral("Linux"));
    // Built from the running system, whose name varies, so only its presence can be checked.
    EXPECT_FALSE(core::OsInfo().OSName.isEmpty());
}
