// The tip of the day's walk and the about box, offscreen.
#include "core/programcontext.h"
#include "mainwindow/chrome/frmabout.h"
#include "mainwindow/chrome/frmdaytip.h"
#include "support/tempdatadir.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace mainwindow;

// Seeds are tried until one dialog has opened on tips[0] and one on another tip, because the first
// click on cmdNext behaves differently in the two cases.
TEST(DayTip, NextStartsAtTheFirstTipAndSkipsTheOneShown)
{
    const QStringList tips = cTips::builtInTips();
    // Seeds until the random pick is tip 1, and one where it is not.
    bool sawFirst = false, sawOther = false;
    for (quint32 seed = 1; seed < 200 && !(sawFirst && sawOther); ++seed) {
        frmDayTip dialog(nullptr, std::make_unique<cTips>(seed));
        EXPECT_EQ(dialog.windowTitle(), "每日一贴");
        const bool first = dialog.lblTipText->text() == tips[0];
        // This opening case has been checked already; go on to the next seed.
        if ((first && sawFirst) || (!first && sawOther))
            continue;
        (first ? sawFirst : sawOther) = true;
        QTest::mouseClick(dialog.cmdNext, Qt::LeftButton);
        // The walk starts at tips[0] whatever was picked at random, and moves on to tips[1] only
        // if tips[0] is the tip already on screen.
        EXPECT_EQ(dialog.lblTipText->text(), first ? tips[1] : tips[0]);
        if (!first) {
            for (int i = 1; i < 16; ++i) {
                dialog.cmdNext_Click();
                // Stopping at the first wrong tip leaves it in the label, so the check for
                // tips[15] below fails on any break in the order.
                if (dialog.lblTipText->text() != tips[i])
                    break;
            }
            EXPECT_EQ(dialog.lblTipText->text(), tips[15]);
            // After the last of the 16 tips the walk wraps round to the first.
            dialog.cmdNext_Click();
            EXPECT_EQ(dialog.lblTipText->text(), tips[0]);
        }
    }
    // Without this, a range of seeds that missed one of the cases would pass with half the test
    // not run.
    EXPECT_TRUE(sawFirst && sawOther);
}

TEST(About, VersionHomePageAndClose)
{
    testsupport::TempDataDir dir;
    core::ProgramContext ctx(dir.path());
    QList<QUrl> opened;
    // Records the address in place of opening it, so the test starts no browser.
    ctx.urlOpener = [&](const QUrl& url) {
        opened << url;
        return true;
    };
    frmAbout box(ctx);
    box.show();
    EXPECT_EQ(box.windowTitle(), "关于");
    EXPECT_EQ(box.lblVersion->text(), "版本：V4.8");
    EXPECT_TRUE(box.lblPhone->text().startsWith("Email:"));

    box.resize(700, 500);
    QCoreApplication::processEvents();
    // The picture has to follow the box when it is resized, not keep the size it had when first
    // shown.
    EXPECT_EQ(box.Pic->geometry(), QRect(0, 0, box.width(), box.height()));

    QTest::mouseClick(box.lblHomePage, Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].scheme(), "https");
    EXPECT_TRUE(box.isVisible());
    // A click on the picture closes the box, while the click on the home page link above left it
    // open.
    QTest::mouseClick(box.Pic, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(box.isVisible());
}
