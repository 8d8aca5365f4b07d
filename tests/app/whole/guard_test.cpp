// Two real programs on one data folder: whatever runtime folder each start sees (its own, none, one it cannot write
// in), and however close together they start, one runs and the other hands its start over and ends, asking nothing.
// A start that cannot make its lock in the data folder says so and does not run.
// A process of its own: read-only folders are mounted in a private mount namespace before any thread starts.
#include "programfixture.h"
#include "support/testfolders.h"
#include "support/testprocess.h"

#include "support/fulldisk.h"

#include <QTemporaryDir>

#include <csignal>
#include <optional>

extern "C" void pelvoraTestProcessSetup()
{
    testsupport::FullDisk::enterPrivateMounts();
}

using wholetest::ProgramTest;

namespace {

const QString kHandedOver = QStringLiteral("此次启动已交给它");

class GuardTest : public ProgramTest
{
protected:
    // A start of the real program on the test's data folder; `runtime` unset: no XDG_RUNTIME_DIR at all.
    void launch(QProcess& p, const std::optional<QString>& runtime, const QString& folder = QString())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PELVORA_HOME", folder.isEmpty() ? home.path() : folder);
        env.insert("XDG_CONFIG_HOME", home.file("config"));
        env.insert("XDG_CACHE_HOME", home.file("cache"));
        env.insert("XDG_DATA_HOME", home.file("share"));
        if (runtime)
            env.insert("XDG_RUNTIME_DIR", *runtime);
        else
            env.remove("XDG_RUNTIME_DIR");
        env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
        if (env.value("DISPLAY").isEmpty())
            env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start(testsupport::builtProgram(PELVORA_BINARY), {});
        ASSERT_TRUE(p.waitForStarted(30000));
    }
    static bool ended(QProcess& p) { return p.state() == QProcess::NotRunning; }
    // Ends a running program as a logout does; true once it has ended in order.
    static bool terminate(QProcess& p)
    {
        if (ended(p))
            return false;
        ::kill(pid_t(p.processId()), SIGTERM);
        return testsupport::waitFor([&] { return ended(p); }, 60000) && p.exitStatus() == QProcess::NormalExit &&
               p.exitCode() == 0;
    }
    void noUpdateAtStart()
    {
        home.write("book.ini", QByteArray("[Main]\r\nbIsAutoAllReNew=0\r\nbIsNewMessageView=0\r\nbIsNotify=0\r\n"
                                          "bIsStartLastArticle=0\r\n"));
    }
};

} // namespace

// The first program's runtime folder is not the second's: its own, none (so the data folder's run/), or one it
// cannot write in. The second finds the first all the same, hands over and ends; the library is updated once.
// It starts the whole program and signals or kills it: a process of its own.
PELVORA_OWN_PROCESS("GuardTest.*");

TEST_F(GuardTest, OneProgramRunsWhateverRuntimeFolderEachStartSees)
{
    QTemporaryDir privateRuntime;
    ASSERT_TRUE(privateRuntime.isValid());
    QFile::setPermissions(privateRuntime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QTemporaryDir empty;
    testsupport::ReadOnlyCopy readOnly(empty.path(), "0700");
    if (!readOnly.available())
        GTEST_SKIP() << qPrintable(readOnly.why());
    const std::optional<QString> none;
    const struct
    {
        const char* name;
        std::optional<QString> first, second;
    } cases[] = {
        {"first with a runtime folder, second without", privateRuntime.path(), none},
        {"first without, second with", none, privateRuntime.path()},
        {"both on a read-only runtime folder", readOnly.path(), readOnly.path()},
        {"first on a read-only one, second without", readOnly.path(), none},
    };
    constexpr int kChapters = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prepare(kChapters, 4);
        for (int k = 1; k <= kChapters; ++k)
            addChapter(k, QStringLiteral("第%1章的正文。").arg(k));
        const int answeredBefore = chaptersAnswered(); // the site serves every case
        QProcess first, second;
        launch(first, c.first);
        ASSERT_TRUE(testsupport::waitFor([&] { return holderReady() || ended(first); }, 120000));
        ASSERT_FALSE(ended(first));
        launch(second, c.second);
        ASSERT_TRUE(testsupport::waitFor([&] { return ended(second); }, 120000)) << "the second start runs too";
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0);
        const QString said = QString::fromUtf8(second.readAllStandardError());
        EXPECT_TRUE(said.contains(kHandedOver)) << qPrintable(said);
        ASSERT_TRUE(testsupport::waitFor([&] { return rows().size() >= kChapters || ended(first); }, 120000));
        EXPECT_FALSE(ended(first));
        EXPECT_TRUE(terminate(first));
        EXPECT_EQ(rows().size(), kChapters);
        // Every chapter fetched once: no second run went after them.
        EXPECT_EQ(chaptersAnswered() - answeredBefore, kChapters);
        EXPECT_FALSE(QFile::exists(home.file("pelvora.lock")));
    }
}

// Two starts at the same instant, many times: one runs, the other hands over to it while it is still starting and
// ends (a question would keep it running, and fail the try). Neither is ever asked to end the other.
TEST_F(GuardTest, TwoStartsAtTheSameInstantOneRunsAndTheOtherHandsOver)
{
    constexpr int kTries = 24;
    int handedOver = 0;
    for (int t = 0; t < kTries; ++t) {
        SCOPED_TRACE(QStringLiteral("try %1").arg(t + 1).toStdString());
        prepare(1, 1);
        noUpdateAtStart();
        QProcess a, b;
        launch(a, std::nullopt);
        launch(b, std::nullopt);
        ASSERT_TRUE(testsupport::waitFor([&] { return ended(a) || ended(b); }, 120000)) << "neither start ended";
        QProcess& gone = ended(a) ? a : b;
        QProcess& running = ended(a) ? b : a;
        EXPECT_EQ(gone.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(gone.exitCode(), 0);
        const QString said = QString::fromUtf8(gone.readAllStandardError());
        EXPECT_TRUE(said.contains(kHandedOver)) << qPrintable(said);
        handedOver += said.contains(kHandedOver);
        EXPECT_TRUE(terminate(running));
        if (!ended(running)) {
            running.kill();
            running.waitForFinished(30000);
        }
    }
    EXPECT_EQ(handedOver, kTries);
}

// The lock cannot be made in the data folder: its name is taken by a folder, or the data folder is read-only. The
// start says so in Chinese and never opens the library. SIGTERM or SIGHUP (a logout) while its box is up ends the
// box as its OK does, and the start ends as it does then: of itself, with the refused start's status, never killed by
// the signal.
TEST_F(GuardTest, AStartThatCannotMakeItsLockSaysSoAndDoesNotRun)
{
    QTemporaryDir empty;
    testsupport::ReadOnlyCopy readOnly(empty.path(), "0700");
    struct Case
    {
        const char* name;
        QString folder;
        QString reason;
    };
    QList<Case> cases = {{"the lock's name is a folder", home.path(), QString()}};
    if (readOnly.available())
        cases.append({"a read-only data folder", readOnly.path(), QStringLiteral("文件系统是只读的")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir().mkpath(home.file("pelvora.lock"));
        QProcess p;
        launch(p, std::nullopt, c.folder);
        QString said;
        ASSERT_TRUE(testsupport::waitFor(
            [&] {
                said += QString::fromUtf8(p.readAllStandardError());
                return said.contains(QStringLiteral("无法在数据文件夹中建立运行锁")) || ended(p);
            },
            120000));
        EXPECT_TRUE(said.contains(QStringLiteral("不能启动"))) << qPrintable(said);
        EXPECT_TRUE(said.contains(c.reason)) << qPrintable(said);
        // Its message box is up; the library was never made or opened.
        EXPECT_FALSE(QFile::exists(c.folder + "/pim.mdb"));
        EXPECT_TRUE(QDir(c.folder + "/run").isEmpty()); // no socket either
        for (const int signal : {SIGTERM, SIGHUP}) {
            SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGHUP");
            if (signal == SIGHUP) {
                // Once more, up to its box, for the other signal.
                said.clear();
                launch(p, std::nullopt, c.folder);
                ASSERT_TRUE(testsupport::waitFor(
                    [&] {
                        said += QString::fromUtf8(p.readAllStandardError());
                        return said.contains(QStringLiteral("不能启动")) || ended(p);
                    },
                    120000));
            }
            ASSERT_FALSE(ended(p)) << "the start ended before its box was answered";
            ASSERT_EQ(::kill(pid_t(p.processId()), signal), 0);
            EXPECT_TRUE(testsupport::waitFor([&] { return ended(p); }, 60000)) << "the box outlived the signal";
            EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(p.exitCode(), 1);
            if (!ended(p)) {
                p.kill();
                p.waitForFinished(30000);
            }
        }
    }
}
