// The hand-off over the local socket between two starts on one data folder.
#include "app/handoff.h"
#include "app/instanceguard.h"
#include "app/startup.h"
#include "handofffake.h"
#include "support/tempdatadir.h"
#include "support/testfolders.h"
#include "support/testprocess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <sys/stat.h>
#include <unistd.h>

using namespace app;
using testsupport::FakeWindow;
using testsupport::waitUntil;

namespace {

// What a later start sends for its command line.
QString commandLineText(const QStringList& arguments)
{
    const QString address = Startup::addNewAddress(arguments);
    return address.isNull() ? QString() : HandOff::textFor(address);
}

} // namespace

// Those that start the real program: a process of their own.
PELVORA_OWN_PROCESS("HandOff.ARealS*");

TEST(HandOff, CommandLineBecomesTheFieldText)
{
    struct Case
    {
        QStringList arguments;
        QString address;
    } cases[] = {
        {{"addnew", "https://a.com/b/||书名-站"}, "https://a.com/b/||书名-站"},
        {{"addnew", "\"http://a.com/b/\""}, "http://a.com/b/"},
        {{"ADDNEW", "file:///home/u/书/list.htm"}, "file:///home/u/书/list.htm"},
        {{"addnew:http://a.com/;"}, "http://a.com/"},
    };
    for (const Case& c : cases) {
        const QString text = commandLineText(c.arguments);
        EXPECT_EQ(HandOff::addressOf(text), c.address) << c.arguments.join(' ').toStdString();
    }
    EXPECT_TRUE(commandLineText({"--other"}).isNull());
    EXPECT_TRUE(commandLineText({}).isNull());
}

TEST(HandOff, SecondStartReachesTheFirstOverTheSocket)
{
    testsupport::TempDataDir dir;
    InstanceGuard first(dir.path());
    ASSERT_TRUE(first.listen());
    HandOff handOff;
    FakeWindow window(handOff);
    QObject::connect(&first, &InstanceGuard::handedOff, &handOff, &HandOff::setText);

    InstanceGuard second(dir.path());
    second.setAnswerWait(0); // the first answers on this thread, after this start stopped waiting
    ASSERT_TRUE(second.anotherIsRunning(commandLineText({"addnew", "\"https://a.com/1/||名\""})));
    ASSERT_TRUE(waitUntil([&] { return window.dialogs == 1; }));
    EXPECT_EQ(window.addresses, QStringList{"https://a.com/1/||名"});

    // Another data folder is another program.
    testsupport::TempDataDir other;
    EXPECT_FALSE(InstanceGuard(other.path()).anotherIsRunning("addnew x\n"));
}

TEST(HandOff, AFloodOfHandOffsOpensOneDialog)
{
    testsupport::TempDataDir dir;
    InstanceGuard first(dir.path());
    ASSERT_TRUE(first.listen());
    HandOff handOff;
    FakeWindow window(handOff);
    std::atomic<int> received{0};
    QObject::connect(&first, &InstanceGuard::handedOff, &handOff, [&](const QString& text) {
        ++received;
        handOff.setText(text);
    });
    const QString name = first.serverName();
    constexpr int kMessages = 1000;
    std::atomic<int> sent{0};
    std::atomic<bool> floodDone{false};
    const auto flood = testsupport::floodHandOffs(
        name, kMessages, [](int i) { return "addnew http://a.com/" + QByteArray::number(i) + "\n"; }, sent, floodDone);
    // The dialog stays open (its own event loop) until the flood has passed.
    int open = 0;
    int mostOpen = 0;
    window.onDialog = [&] {
        mostOpen = std::max(mostOpen, ++open);
        waitUntil([&] { return floodDone && received == sent; }, 90000);
        --open;
    };
    waitUntil([&] { return floodDone && received == sent && window.dialogs >= 1 && !window.dialogOpen; }, 100000);
    flood->wait();
    waitUntil([&] { return received == sent; }, 5000);
    EXPECT_EQ(sent, kMessages);
    EXPECT_EQ(received, kMessages);
    EXPECT_EQ(window.dialogs, 1);
    EXPECT_EQ(mostOpen, 1);
    EXPECT_EQ(handOff.text(), HandOff::restingText());
}

// Later starts that stop waiting before the answer still hand off their texts, every one of them whole.
TEST(HandOff, SendersThatLeaveBeforeTheAnswerLoseNothing)
{
    testsupport::TempDataDir dir;
    InstanceGuard first(dir.path());
    ASSERT_TRUE(first.listen());
    QStringList texts;
    QObject::connect(&first, &InstanceGuard::handedOff, &first, [&](const QString& text) { texts << text; });
    constexpr int kSenders = 1000;
    std::atomic<int> sent{0};
    std::atomic<bool> done{false};
    const auto flood = testsupport::floodHandOffs(
        first.serverName(), kSenders, [](int i) { return "addnew http://a.com/" + QByteArray::number(i) + "\n"; },
        sent, done, false);
    waitUntil([&] { return done && texts.size() >= sent; }, 100000);
    flood->wait();
    EXPECT_EQ(sent, kSenders);
    ASSERT_EQ(texts.size(), kSenders);
    std::sort(texts.begin(), texts.end());
    QStringList expected;
    for (int i = 0; i < kSenders; ++i)
        expected << QStringLiteral("addnew http://a.com/%1\n").arg(i);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(texts, expected);
}

// The socket lives in a folder only this user can write; a runtime folder that is not private falls
// back on one inside the data folder.
TEST(InstanceGuardPlace, TheSocketLivesInAPrivateFolderAndTheLockInTheDataFolder)
{
    testsupport::TempDataDir dir;
    testsupport::TempDataDir runtime;
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    struct Case
    {
        const char* name;
        mode_t mode;
        bool foreignOwner;
        bool usesRuntime;
    } cases[] = {
        {"private runtime folder", 0700, false, true},
        {"runtime folder open to others", 0777, false, false},
        {"runtime folder of another user", 0700, true, false},
    };
    for (const Case& c : cases) {
        ::chmod(QFile::encodeName(runtime.path()).constData(), c.mode);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        const QString runtimePath = QDir::cleanPath(runtime.path());
        InstanceGuard guard(dir.path(), nullptr, [&](const QString& path) {
            return c.foreignOwner && QDir::cleanPath(path) == runtimePath ? uint(::geteuid()) + 1
                                                                            : QFileInfo(path).ownerId();
        });
        const QString expected = c.usesRuntime ? runtimePath : QDir::cleanPath(dir.path()) + "/run";
        EXPECT_EQ(guard.folder(), expected) << c.name;
        EXPECT_TRUE(guard.serverName().startsWith(expected + "/")) << c.name;
        EXPECT_EQ(QFileInfo(guard.folder()).permissions() & (QFile::WriteGroup | QFile::WriteOther), 0) << c.name;
        EXPECT_EQ(guard.lockPath(), QDir::cleanPath(dir.path()) + "/pelvora.lock") << c.name;
    }
    qputenv("XDG_RUNTIME_DIR", saved);
    if (saved.isEmpty())
        qunsetenv("XDG_RUNTIME_DIR");
}

// A lock or socket that another user put in the place of ours is not trusted: this start runs, and takes both over;
// nothing is handed to the other user's socket.
TEST(InstanceGuardPlace, ALockOrSocketOfAnotherUserDoesNotStopTheProgram)
{
    testsupport::TempDataDir dir;
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("XDG_RUNTIME_DIR");
    QStringList foreign; // paths the fake owner check gives to another user
    const auto owner = [&](const QString& path) {
        return foreign.contains(QDir::cleanPath(path)) ? uint(::geteuid()) + 1 : QFileInfo(path).ownerId();
    };
    InstanceGuard probe(dir.path(), nullptr, owner);
    const QString lockPath = probe.lockPath();

    // Another user's program holds the lock (a live one, so QLockFile itself would refuse) and listens on the name.
    QLockFile theirs(lockPath);
    ASSERT_TRUE(theirs.tryLock(0));
    QLocalServer theirServer;
    ASSERT_TRUE(theirServer.listen(probe.serverName()));
    int theirConnections = 0;
    QObject::connect(&theirServer, &QLocalServer::newConnection, [&] { ++theirConnections; });
    foreign = {QDir::cleanPath(lockPath), QDir::cleanPath(probe.serverName())};

    InstanceGuard mine(dir.path(), nullptr, owner);
    EXPECT_FALSE(mine.anotherIsRunning(commandLineText({"addnew", "http://a.com/1/"})));
    foreign.clear();
    ASSERT_TRUE(mine.listen());
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(theirConnections, 0);

    // A later start of this user now reaches this program, not theirs.
    QStringList texts;
    QObject::connect(&mine, &InstanceGuard::handedOff, [&](const QString& text) { texts << text; });
    InstanceGuard later(dir.path(), nullptr, owner);
    // This program answers from this same thread's event loop, so only after the later start stopped waiting.
    later.setAnswerWait(0);
    ASSERT_TRUE(later.anotherIsRunning(commandLineText({"addnew", "http://a.com/2/"})));
    EXPECT_FALSE(later.handedOver());
    ASSERT_TRUE(waitUntil([&] { return !texts.isEmpty(); }));
    EXPECT_EQ(HandOff::addressOf(texts[0]), "http://a.com/2/");
    EXPECT_EQ(theirConnections, 0);
    theirs.unlock();
    if (!saved.isEmpty())
        qputenv("XDG_RUNTIME_DIR", saved);
}

// A hand-off message is capped: a sender that never stops is cut off and nothing of it is handed on.
TEST(InstanceGuardPlace, AnOversizedHandOffIsDropped)
{
    testsupport::TempDataDir dir;
    InstanceGuard first(dir.path());
    ASSERT_TRUE(first.listen());
    QStringList texts;
    int starts = 0;
    QObject::connect(&first, &InstanceGuard::handedOff, [&](const QString& text) { texts << text; });
    QObject::connect(&first, &InstanceGuard::anotherStarted, [&] { ++starts; });
    QLocalSocket flood;
    flood.connectToServer(first.serverName());
    ASSERT_TRUE(flood.waitForConnected(2000));
    const QByteArray chunk(1024 * 1024, 'a');
    for (int i = 0; i < 8 && flood.state() == QLocalSocket::ConnectedState; ++i) {
        flood.write(chunk);
        waitUntil([&] { return flood.bytesToWrite() == 0 || flood.state() != QLocalSocket::ConnectedState; }, 2000);
    }
    ASSERT_TRUE(waitUntil([&] { return starts == 1; }, 5000));
    EXPECT_NE(flood.state(), QLocalSocket::ConnectedState);
    EXPECT_TRUE(texts.isEmpty());
}

#ifdef PELVORA_BINARY
TEST(HandOff, ARealSecondStartHandsOverAndEnds)
{
    testsupport::TempDataDir dir;
    InstanceGuard first(dir.path());
    ASSERT_TRUE(first.listen());
    QStringList texts;
    QObject::connect(&first, &InstanceGuard::handedOff, [&](const QString& text) { texts << text; });

    struct Case
    {
        QStringList arguments;
        QString handed; // empty: nothing is handed over
        int exitCode = 0;
    } cases[] = {
        {{"addnew", "\"http://a.com/b/||书名\""}, "addnew http://a.com/b/||书名\n"},
        {{}, ""},
        // An option the program does not know ends the start before it looks for the running program.
        {{"--no-addnew"}, "", 2},
    };
    for (const Case& c : cases) {
        texts.clear();
        QProcess second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PELVORA_HOME", dir.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("LANG", "C.UTF-8"); // what it prints is Chinese all the same
        env.remove("LC_ALL");
        second.setProcessEnvironment(env);
        second.start(testsupport::builtProgram(PELVORA_BINARY), c.arguments);
        ASSERT_TRUE(waitUntil([&] { return second.state() == QProcess::NotRunning; }, 90000));
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), c.exitCode) << qPrintable(c.arguments.join(' '));
        if (c.handed.isEmpty()) {
            waitUntil([] { return false; }, 200);
            EXPECT_TRUE(texts.isEmpty());
        } else {
            ASSERT_TRUE(waitUntil([&] { return !texts.isEmpty(); }));
            EXPECT_EQ(texts, QStringList{c.handed});
            const QString said = QString::fromUtf8(second.readAllStandardError());
            EXPECT_TRUE(
                said.contains(QStringLiteral("Pelvora 已在数据文件夹 %1 上运行，此次启动已交给它。\n").arg(dir.path())))
                << qPrintable(said);
        }
    }
}

// The real program against another user's lock and socket in its runtime folder: it starts (it neither ends nor
// hands its address to that socket) and takes the name over. Giving files to another user needs root.
TEST(HandOff, ARealStartIsNotStoppedByAnotherUsersLockAndSocket)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "files can be given to another user only as root";
    constexpr uid_t kOther = 4242;
    testsupport::TempDataDir dir;
    testsupport::TempDataDir runtime;
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const QString name = InstanceGuard(dir.path()).serverName();
    if (!saved.isEmpty())
        qputenv("XDG_RUNTIME_DIR", saved);
    else
        qunsetenv("XDG_RUNTIME_DIR");
    ASSERT_TRUE(name.startsWith(QDir::cleanPath(runtime.path())));

    const QString lock = InstanceGuard(dir.path()).lockPath();
    QLockFile theirLock(lock);
    ASSERT_TRUE(theirLock.tryLock(0));
    QLocalServer theirServer;
    ASSERT_TRUE(theirServer.listen(name));
    int theirConnections = 0;
    QObject::connect(&theirServer, &QLocalServer::newConnection, [&] { ++theirConnections; });
    for (const QString& path : {lock, name})
        ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), kOther, kOther), 0);

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PELVORA_HOME", dir.path());
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(env);
    program.start(testsupport::builtProgram(PELVORA_BINARY), {"addnew", "http://a.com/b/"});
    ASSERT_TRUE(program.waitForStarted(30000));
    const auto ownerOf = [](const QString& path) {
        struct stat st = {};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_uid : uid_t(-1);
    };
    // The program listens under the name as its own user once it has removed the other user's files.
    EXPECT_TRUE(waitUntil([&] { return ownerOf(name) == ::geteuid() || program.state() == QProcess::NotRunning; },
                          90000));
    EXPECT_EQ(program.state(), QProcess::Running);
    EXPECT_EQ(ownerOf(name), ::geteuid());
    EXPECT_EQ(ownerOf(lock), ::geteuid());
    EXPECT_EQ(theirConnections, 0);
    program.kill();
    program.waitForFinished(10000);
}
#endif
