#include "app/instanceguard.h"
#include "support/tempdatadir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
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
#include "support/testprocess.h"

using app::InstanceGuard;

// They start programs that hold the folder, and kill them: a process of their own each.
PELVORA_OWN_PROCESS("InstanceGuard.*");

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
    ASSERT_FALSE(running.anotherIsRunning()); // holds the folder but never comes up to answer its socket
    InstanceGuard second(one.path());
    second.setStartWait(300);
    EXPECT_TRUE(second.anotherIsRunning(QStringLiteral("addnew https://a/b/")));
    EXPECT_FALSE(second.handedOver());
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

namespace {

// The test program itself as the holder of a folder (InstanceGuardHelper: one that hangs, or with `how` another),
// started and holding.
bool startHolder(QProcess& holder, const QString& folder, const char* how = "PELVORA_TEST_HANG_ON")
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(how, folder);
    holder.setProcessEnvironment(env);
    holder.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=InstanceGuardHelper.*"});
    QByteArray said;
    while (!said.contains("holding") && holder.waitForReadyRead(20000))
        said += holder.readAll();
    return said.contains("holding");
}

} // namespace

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

// Run as a child by the test below: takes the folder, then starts slowly (longer than a later start's answer wait)
// before and after it listens, then answers from its event loop and says what it was handed.
TEST(InstanceGuardHelper, HoldsTheFolderAndStartsSlowly)
{
    const QString folder = qEnvironmentVariable("PELVORA_TEST_START_SLOWLY");
    if (folder.isEmpty())
        GTEST_SKIP() << "run by AStartHandsOverToAProgramThatIsStillStarting";
    InstanceGuard running(folder);
    if (running.anotherIsRunning())
        return;
    std::fputs("holding\n", stdout);
    std::fflush(stdout);
    ::usleep(1000000); // opening the library, making the window
    if (!running.listenWhileStarting())
        return;
    ::usleep(1000000);
    running.readyOnceTheLoopRuns();
    QObject::connect(&running, &InstanceGuard::handedOff, [](const QString& text) {
        std::fputs(("handed: " + text.toUtf8() + "\n").constData(), stdout);
        std::fflush(stdout);
    });
    QEventLoop loop;
    loop.exec();
}

// A start that comes while the first is still starting (it holds the folder, its socket is not there yet or its
// event loop has not turned) waits for it and hands over: it never takes a program that is starting for one that
// hangs.
TEST(InstanceGuard, AStartHandsOverToAProgramThatIsStillStarting)
{
    testsupport::TempDataDir one;
    QProcess slow;
    ASSERT_TRUE(startHolder(slow, one.path(), "PELVORA_TEST_START_SLOWLY"));
    QByteArray said;

    InstanceGuard second(one.path());
    second.setAnswerWait(300);
    EXPECT_TRUE(second.anotherIsRunning(QStringLiteral("addnew https://a/b/")));
    EXPECT_TRUE(second.handedOver());
    while (!said.contains("handed:") && slow.waitForReadyRead(20000))
        said += slow.readAll();
    EXPECT_TRUE(said.contains("handed: addnew https://a/b/")) << said.constData();
    slow.kill();
    slow.waitForFinished(30000);
}

// The data folder holds the lock, whatever runtime folder each start sees: one with its own, one with none (so the
// socket in the data folder's run/), or two different ones. The later start finds the first and hands over to the
// socket the lock file names.
TEST(InstanceGuard, TheLockIsTheDataFoldersWhateverRuntimeFolderEachStartSees)
{
    testsupport::TempDataDir one;
    testsupport::TempDataDir r1;
    testsupport::TempDataDir r2;
    for (const QString& r : {r1.path(), r2.path()})
        QFile::setPermissions(r, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    const auto use = [](const QString& runtime) {
        if (runtime.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    };
    const struct
    {
        QString first, second;
    } cases[] = {{r1.path(), QString()}, {QString(), r1.path()}, {r1.path(), r2.path()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(("first: " + c.first + ", second: " + c.second).toStdString());
        use(c.first);
        QStringList texts;
        {
            InstanceGuard first(one.path());
            ASSERT_FALSE(first.anotherIsRunning());
            ASSERT_TRUE(first.listen());
            EXPECT_EQ(first.lockPath(), QDir::cleanPath(one.path()) + "/pelvora.lock");
            QObject::connect(&first, &InstanceGuard::handedOff, [&](const QString& text) { texts << text; });
            use(c.second);
            InstanceGuard second(one.path());
            EXPECT_EQ(second.lockPath(), first.lockPath());
            second.setAnswerWait(0); // the first answers on this thread, after this start stopped waiting
            EXPECT_TRUE(second.anotherIsRunning(QStringLiteral("addnew https://a/b/")));
            EXPECT_TRUE(second.lockError().isEmpty());
            QElapsedTimer waited;
            waited.start();
            while (texts.isEmpty() && waited.elapsed() < 20000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            EXPECT_EQ(texts, QStringList{"addnew https://a/b/"});
        }
        EXPECT_FALSE(QFile::exists(one.path() + "/pelvora.lock"));
    }
    if (saved.isEmpty())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", saved);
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
