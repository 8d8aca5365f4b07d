#include "app/instanceguard.h"
#include "support/tempdatadir.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using app::InstanceGuard;

TEST(InstanceGuard, ASecondStartOnTheSameFolderFindsTheFirstAndHandsItsLineOver)
{
    testsupport::TempDataDir one;
    testsupport::TempDataDir other;
    InstanceGuard running(one.path());
    ASSERT_FALSE(running.anotherIsRunning());
    ASSERT_TRUE(running.listen());
    QSignalSpy handed(&running, &InstanceGuard::handedOff);

    InstanceGuard second(one.path() + "/");
    EXPECT_TRUE(second.anotherIsRunning(QStringLiteral("addnew https://a/b/")));
    ASSERT_TRUE(handed.wait(3000));
    EXPECT_EQ(handed.first().first().toString(), QStringLiteral("addnew https://a/b/"));

    InstanceGuard elsewhere(other.path()); // another data folder runs side by side
    EXPECT_FALSE(elsewhere.anotherIsRunning());
}

TEST(InstanceGuard, ASecondStartNeverRunsBesideAFirstThatCannotAnswer)
{
    testsupport::TempDataDir one;
    InstanceGuard running(one.path());
    ASSERT_FALSE(running.anotherIsRunning()); // holds the folder but never answers its socket (busy, or not yet up)
    EXPECT_TRUE(InstanceGuard(one.path()).anotherIsRunning(QStringLiteral("addnew https://a/b/")));
}

TEST(InstanceGuard, TheFolderIsFreeAgainWhenTheFirstProgramEnds)
{
    testsupport::TempDataDir one;
    {
        InstanceGuard running(one.path());
        ASSERT_FALSE(running.anotherIsRunning());
        ASSERT_TRUE(running.listen());
    }
    InstanceGuard next(one.path());
    EXPECT_FALSE(next.anotherIsRunning());
}
