/*
 * Drives the closing of the main window through Form_Unload and mnuExit_Click and checks what
 * reaches the ini file. Form_Unload returns true when the window may close. While a download runs
 * it returns false, raises the stop flag and arms a retry, which later emits closeRequested;
 * whoever receives that has to call Form_Unload again. The tests play that part themselves and end
 * a run by clearing its flag.
 */
#include "libraryfixture.h"

#include "core/library/settingsstore.h"

#include <QSignalSpy>

using testsupport::LibraryFixture;

class Closing : public LibraryFixture
{
protected:
    // Sets up an idle window with something to save. bIsLoading must be false, as Form_Unload
    // writes no settings while it is set. The pair from splitterTwips ends up in Left1 and Right1,
    // in that order.
    void SetUp() override
    {
        LibraryFixture::SetUp();
        window->bIsLoading = false;
        window->splitterTwips = [] { return std::pair<int, int>(3000, 4500); };
        ctx->settings.bIsStartLastArticle = "1";
        ctx->settings.LastNovelID = "000007";
        ctx->settings.LastArticleID = "42";
    }
    // A missing key compares equal to QString(), which is how the tests below see that nothing was
    // written.
    QString ini(const QString& key) { return core::GetIniString(*ctx, "Main", key); }
};

TEST_F(Closing, AnIdleCloseSavesTheLastChapterAndTheSplitters)
{
    QSignalSpy unloading(window.get(), &mainwindow::BookWindow::unloading);
    EXPECT_TRUE(window->Form_Unload());
    EXPECT_EQ(ini("LastNovelID"), QStringLiteral("000007"));
    EXPECT_EQ(ini("LastArticleID"), QStringLiteral("42"));
    EXPECT_EQ(ini("Left1"), QStringLiteral("3000"));
    EXPECT_EQ(ini("Right1"), QStringLiteral("4500"));
    EXPECT_EQ(unloading.count(), 1);
}

TEST_F(Closing, FullScreenKeepsTheSplittersAndLoadingSavesNothing)
{
    window->fullScreenLayout = [] { return true; };
    // With "0" here the last novel is not saved, though its id is still set.
    ctx->settings.bIsStartLastArticle = "0";
    EXPECT_TRUE(window->Form_Unload());
    EXPECT_EQ(ini("Left1"), QString());
    EXPECT_EQ(ini("LastNovelID"), QString());

    // Takes full screen out of play, so that only bIsLoading can explain why Left1 is still
    // missing.
    window->fullScreenLayout = nullptr;
    window->bIsLoading = true;
    EXPECT_TRUE(window->Form_Unload());
    EXPECT_EQ(ini("Left1"), QString());
}

// Each refused close arms one more retry, so the window keeps asking until the download flag is
// down.
TEST_F(Closing, ACloseDuringADownloadWaitsAndThenClosesByItself)
{
    QSignalSpy retries(window.get(), &mainwindow::BookWindow::closeRequested);
    window->bIsDownloading = true;
    EXPECT_FALSE(window->Form_Unload());
    EXPECT_TRUE(window->bIsStop);
    EXPECT_TRUE(window->closeRetryArmed());
    ASSERT_TRUE(retries.wait(2000));
    EXPECT_FALSE(window->Form_Unload()); // still running: armed again
    window->bIsDownloading = false;      // the run has seen the stop flag and ended
    ASSERT_TRUE(retries.wait(2000));
    EXPECT_TRUE(window->Form_Unload());
}

TEST_F(Closing, ExitWaitsForABuildAndARefusingToolbarHoldsTheClose)
{
    QSignalSpy closes(window.get(), &mainwindow::BookWindow::closeRequested);
    window->bIsMakeBook = true;
    window->mnuExit_Click();
    EXPECT_TRUE(window->bIsStop);
    // Exit during a build raises the stop flag but asks for no close yet; the request comes later,
    // from the event loop.
    EXPECT_EQ(closes.count(), 0);
    ASSERT_TRUE(closes.wait(2000));
    window->bIsMakeBook = false;
    window->toolbarEnabled = false;
    EXPECT_FALSE(window->Form_Unload());
    // A disabled toolbar refuses the close without arming a retry, so nothing asks again by
    // itself.
    EXPECT_FALSE(window->closeRetryArmed());
    window->toolbarEnabled = true;
    window->mnuExit_Click(); // nothing runs: the window closes at once
    // One delayed request from the build and one immediate request from the second exit; the close
    // held by the toolbar added none.
    EXPECT_EQ(closes.count(), 2);
}
