// SIGTERM and SIGHUP (a logout, a shutdown, a service manager) sent to the real program during an update: it ends as
// 退出 ends it. The run stops as 停止 stops it, what it stored is whole and nothing else is there, the lock and the
// socket go, and the program exits cleanly.
#include "programfixture.h"

#include <csignal>
#include "support/testprocess.h"

using wholetest::ProgramTest;

namespace {

class SignalTest : public ProgramTest, public ::testing::WithParamInterface<int>
{
};

} // namespace

// It starts the whole program and signals or kills it: a process of its own.
PELVORA_OWN_PROCESS("Signals/SignalTest.*");

TEST_P(SignalTest, EndsTheProgramAsExitDoesDuringAnUpdate)
{
    constexpr int kChapters = 60;
    prepare(kChapters, 1);
    for (int k = 1; k <= kChapters; ++k)
        addChapter(k, QStringLiteral("第%1章的正文。").arg(k).repeated(50), 250); // slow answers: the run goes on
    start();
    // The run is under way: chapters came, and the lock and the socket are there.
    ASSERT_TRUE(
        testsupport::waitFor([&] { return chaptersAnswered() >= 3 || program.state() != QProcess::Running; }, 120000));
    ASSERT_EQ(program.state(), QProcess::Running);
    EXPECT_EQ(runFiles().size(), 2) << qPrintable(runFiles().join(' '));

    ASSERT_EQ(::kill(pid_t(program.processId()), GetParam()), 0);
    ASSERT_TRUE(waitForEnd(120000)) << "the program did not end";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(runFiles().isEmpty()) << qPrintable(runFiles().join(' '));

    // Stopped: the run asked for no chapter after the signal beyond the one under way.
    const int answered = chaptersAnswered();
    EXPECT_LT(answered, kChapters);
    EXPECT_LE(site.requests().size(), answered + 3); // the contents page, the chapter in flight at most
    // Its rows are as a stopped run leaves them: a stored chapter has its page, whole; one not reached has none.
    int stored = 0;
    const QString folder = home.file("chm/" + wholetest::kNovel);
    for (const auto& r : rows()) {
        const bool page = QFile::exists(folder + QStringLiteral("/%1.htm").arg(r.id));
        EXPECT_EQ(page, r.words >= 0) << qPrintable(r.title);
        stored += r.words >= 0;
    }
    EXPECT_GE(stored, 1);
    EXPECT_LE(stored, answered);
    EXPECT_TRUE(cutPages().isEmpty()) << qPrintable(cutPages().join(' '));
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalTest, ::testing::Values(SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGHUP");
                         });
