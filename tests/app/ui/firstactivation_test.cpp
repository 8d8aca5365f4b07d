// The step that waits for the user's window (the stale-file sweep at start-up) runs once the window is on screen and
// active, not before, and only once.
#include "app/firstactivation.h"
#include "support/waitfor.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

TEST(FirstActivation, RunsOnceTheShownWindowIsActiveAndOnlyOnce)
{
    QWidget window;
    window.resize(200, 100);
    int runs = 0;
    app::FirstActivation::then(window, [&runs] { ++runs; });
    QApplication::processEvents();
    EXPECT_EQ(runs, 0) << "a hidden window is not the user's yet";

    window.show();
    window.activateWindow();
    ASSERT_TRUE(testsupport::waitFor(
        [&window] { return window.windowHandle() && window.windowHandle()->isExposed() && window.isActiveWindow(); },
        5000));
    EXPECT_TRUE(testsupport::waitFor([&runs] { return runs > 0; }, 5000));

    // Hidden and shown again, the window is activated again: the step stays done.
    window.hide();
    QApplication::processEvents();
    window.show();
    window.activateWindow();
    testsupport::waitFor([&window] { return window.isActiveWindow(); }, 2000);
    QApplication::processEvents();
    EXPECT_EQ(runs, 1);
}

TEST(FirstActivation, NeverRunsForAWindowGoneBeforeItsActivation)
{
    int runs = 0;
    {
        QWidget window;
        app::FirstActivation::then(window, [&runs] { ++runs; });
    }
    QApplication::processEvents();
    EXPECT_EQ(runs, 0);
}
