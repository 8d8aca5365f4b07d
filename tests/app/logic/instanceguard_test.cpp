#include "app/instanceguard.h"
#include "support/tempdatadir.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSysInfo>

#include <csignal>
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

namespace {

// The test program itself as the holder of a folder that hangs (InstanceGuardHelper), started and holding.
bool startHolder(QProcess& holder, const QString& folder)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PELVORA_TEST_HANG_ON", folder);
    holder.setProcessEnvironment(env);
    holder.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=InstanceGuardHelper.*"});
    QByteArray said;
    while (!said.contains("holding") && holder.waitForReadyRead(20000))
        said += holder.readAll();
    return said.contains("holding");
}

} // namespace

// A program ended by a signal leaves its lock file behind; its number may go to the program running on another
// folder. A start on the first folder then runs at once: it asks nothing, offers to end nothing, and the other
// program lives, whatever form the lock file left behind has.
TEST(InstanceGuard, AStaleLockNamingTheProgramOfAnotherFolderEndsNothing)
{
    testsupport::TempDataDir one;
    testsupport::TempDataDir other;
    QProcess elsewhere;
    ASSERT_TRUE(startHolder(elsewhere, other.path()));
    const QString pid = QString::number(elsewhere.processId());
    const QString lock = InstanceGuard(one.path()).lockPath();
    const struct
    {
        const char* name;
        QByteArray text;
    } leftovers[] = {
        {"this folder's lock file, its holder ended", (pid + "\n" + QDir::cleanPath(one.path()) + "\n").toUtf8()},
        {"the other folder's name in it", (pid + "\n" + QDir::cleanPath(other.path()) + "\n").toUtf8()},
        {"an earlier version's lock file", (pid + "\nPelvora\n" + QSysInfo::machineHostName() + "\n").toUtf8()},
    };
    for (const auto& left : leftovers) {
        SCOPED_TRACE(left.name);
        QFile f(lock);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(left.text);
        f.close();
        InstanceGuard start(one.path());
        EXPECT_EQ(start.runningProcess(), 0);
        EXPECT_FALSE(start.endRunning(500));
        EXPECT_FALSE(start.anotherIsRunning(QStringLiteral("addnew https://a/b/"))); // no question: it runs
        ASSERT_TRUE(start.listen());
        EXPECT_EQ(elsewhere.state(), QProcess::Running);
        // It holds the folder now: a later start finds it.
        InstanceGuard later(one.path());
        later.setAnswerWait(0);
        EXPECT_TRUE(later.anotherIsRunning());
    }
    EXPECT_EQ(elsewhere.state(), QProcess::Running);
    EXPECT_EQ(::kill(pid_t(elsewhere.processId()), 0), 0);
    elsewhere.kill();
    elsewhere.waitForFinished(30000);
}

// The lock is the kernel's: a holder killed outright frees the folder for the next start, which asks nothing; one that
// ends in order takes its lock file and its socket with it.
TEST(InstanceGuard, TheKernelFreesTheFolderOfAHolderThatDies)
{
    testsupport::TempDataDir one;
    QProcess holder;
    ASSERT_TRUE(startHolder(holder, one.path()));
    QString lock;
    QString socket;
    {
        InstanceGuard next(one.path());
        next.setAnswerWait(0);
        EXPECT_TRUE(next.anotherIsRunning());
        EXPECT_EQ(next.runningProcess(), holder.processId());
        ::kill(pid_t(holder.processId()), SIGKILL);
        ASSERT_TRUE(holder.waitForFinished(30000));
        EXPECT_TRUE(QFile::exists(next.lockPath())); // left behind, holding nothing
        EXPECT_EQ(next.runningProcess(), 0);
        EXPECT_FALSE(next.anotherIsRunning());
        ASSERT_TRUE(next.listen());
        InstanceGuard later(one.path());
        later.setAnswerWait(0); // this one answers from this thread's loop, after the later start stopped waiting
        EXPECT_TRUE(later.anotherIsRunning());
        lock = next.lockPath();
        socket = next.serverName();
    }
    EXPECT_FALSE(QFile::exists(lock));
    EXPECT_FALSE(QFile::exists(socket));
    EXPECT_FALSE(InstanceGuard(one.path()).anotherIsRunning());
}
