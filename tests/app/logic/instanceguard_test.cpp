#include "app/instanceguard.h"
#include "support/tempdatadir.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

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
    second.setAnswerWait(0); // the first runs on this thread: its answer cannot come while this one waits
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

// Run as a child by the test below: holds the folder and its socket, then hangs without ever turning its event loop,
// as a program whose window thread is stuck does.
TEST(InstanceGuardHelper, HoldsTheFolderAndHangs)
{
    const QString folder = qEnvironmentVariable("PELVORA_TEST_HANG_ON");
    if (folder.isEmpty())
        GTEST_SKIP() << "run by AStartWhoseRunningProgramHangsSaysSoAndCanEndIt";
    InstanceGuard running(folder);
    if (running.anotherIsRunning() || !running.listen())
        return;
    std::fputs("holding\n", stdout);
    std::fflush(stdout);
    for (;;)
        ::pause();
}

// A later start finds the first holding the folder but not answering within the wait: no hand-over; the running
// program is named, and once ended the folder is this start's.
TEST(InstanceGuard, AStartWhoseRunningProgramHangsSaysSoAndCanEndIt)
{
    testsupport::TempDataDir one;
    QProcess hung;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PELVORA_TEST_HANG_ON", one.path());
    hung.setProcessEnvironment(env);
    hung.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=InstanceGuardHelper.*"});
    QByteArray said;
    while (!said.contains("holding") && hung.waitForReadyRead(20000))
        said += hung.readAll();
    ASSERT_TRUE(said.contains("holding")) << said.constData();

    InstanceGuard second(one.path());
    second.setAnswerWait(300);
    EXPECT_TRUE(second.anotherIsRunning(QStringLiteral("addnew https://a/b/")));
    EXPECT_FALSE(second.handedOver());
    EXPECT_EQ(second.runningProcess(), hung.processId());
    ASSERT_TRUE(second.endRunning(2000));
    EXPECT_TRUE(hung.waitForFinished(30000));
    EXPECT_EQ(hung.exitStatus(), QProcess::CrashExit); // ended by its signal
    // The folder is this start's now: it takes the lock and answers the next start.
    EXPECT_FALSE(second.anotherIsRunning());
    ASSERT_TRUE(second.listen());
    EXPECT_EQ(InstanceGuard(one.path()).runningProcess(), 0); // this very process is never offered for ending
}
