// The hand-off over the local socket between two starts on one data folder.
#include "../parts/handofffake.h"
#include "mainwindow/handoff.h"
#include "mainwindow/instanceguard.h"
#include "mainwindow/startup.h"
#include "support/tempdatadir.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace mainwindow;
using testsupport::FakeWindow;
using testsupport::waitUntil;

namespace {

// What a later start sends for its command line.
QString commandLineText(const QStringList& arguments)
{
    // A null address means the command line asks for nothing, and it stays a null string here so
    // that callers can tell it from a text to send.
    const QString address = Startup::addNewAddress(arguments);
    return address.isNull() ? QString() : HandOff::textFor(address);
}

} // namespace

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
    // Connected before the second guard sends anything, or the text would arrive with no one
    // listening.
    QObject::connect(&first, &InstanceGuard::handedOff, &handOff, &HandOff::setText);

    InstanceGuard second(dir.path());
    // One call does both jobs: it finds the running instance and hands it the text.
    ASSERT_TRUE(second.anotherIsRunning(commandLineText({"addnew", "\"https://a.com/1/||名\""})));
    ASSERT_TRUE(waitUntil([&] { return window.dialogs == 1; }));
    EXPECT_EQ(window.clipboard, "https://a.com/1/||名");

    // Another data folder is another program.
    testsupport::TempDataDir other;
    EXPECT_FALSE(InstanceGuard(other.path()).anotherIsRunning("addnew x\n"));
}

// Sends 1000 texts from another thread while the first dialog is held open, so that they arrive
// inside the dialog's nested event loop. However many come, they must not open a second dialog,
// neither on top of the first nor after it.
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
    std::thread flood([&] {
        testsupport::sendHandOffs(
            name, kMessages, [](int i) { return "addnew http://a.com/" + QByteArray::number(i) + "\n"; }, sent);
        // Set after sendHandOffs has returned, so whoever sees it true also sees the final value
        // of sent.
        floodDone = true;
    });
    // The dialog stays open (its own event loop) until the flood has passed.
    int open = 0;
    int mostOpen = 0;
    window.onDialog = [&] {
        // A dialog opened from within another would raise open to 2, and mostOpen keeps that peak
        // after both have closed.
        mostOpen = std::max(mostOpen, ++open);
        waitUntil([&] { return floodDone && received == sent; }, 20000);
        --open;
    };
    // The wait in onDialog runs nested inside this one, hence the longer limit here. Its result is
    // not asserted: leaving the test before join() would destroy a running std::thread, which ends
    // the whole process.
    waitUntil([&] { return floodDone && received == sent && window.dialogs >= 1 && !window.dialogOpen; }, 30000);
    flood.join();
    waitUntil([&] { return received == sent; }, 5000);
    EXPECT_EQ(sent, kMessages);
    EXPECT_EQ(received, kMessages);
    EXPECT_EQ(window.dialogs, 1);
    EXPECT_EQ(mostOpen, 1);
    // Once the dialog is done the field is back at its resting text, with none of the later
    // addresses left in it.
    EXPECT_EQ(handOff.text(), HandOff::restingText());
}

#ifdef PELVORA_BINARY
// The guard in this process plays the first start. The program is started on the same data folder
// through PELVORA_HOME, so it must find the guard, hand over its text if it has one, and end with
// code 0 in either case.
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
    } cases[] = {
        {{"addnew", "\"http://a.com/b/||书名\""}, "addnew http://a.com/b/||书名\n"},
        {{"--no-addnew"}, ""},
    };
    for (const Case& c : cases) {
        texts.clear();
        QProcess second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PELVORA_HOME", dir.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        second.setProcessEnvironment(env);
        second.start(PELVORA_BINARY, c.arguments);
        // Waits by polling in this process rather than blocking on the program, since the guard
        // needs a turning event loop to receive the text.
        ASSERT_TRUE(waitUntil([&] { return second.state() == QProcess::NotRunning; }, 20000));
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0);
        if (c.handed.isEmpty()) {
            // The condition is never true, so this just lets 200 ms pass in which an unwanted text
            // could still arrive.
            waitUntil([] { return false; }, 200);
            EXPECT_TRUE(texts.isEmpty());
        } else {
            ASSERT_TRUE(waitUntil([&] { return !texts.isEmpty(); }));
            EXPECT_EQ(texts, QStringList{c.handed});
        }
    }
}
#endif
