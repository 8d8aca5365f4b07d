// The real program started from a terminal on a data folder of its own, as a first start: what reaches the terminal
// is the program's own. The web engine's line about its sandbox (switched off, as the program switches it off when it
// runs as root) stays off it.
#include "programfixture.h"
#include "support/testprocess.h"

#include <csignal>

using wholetest::ProgramTest;

PELVORA_OWN_PROCESS("ProgramTest.*");

TEST_F(ProgramTest, TheWebEngineSaysNothingOnTheTerminal)
{
    start(QProcess::SeparateChannels);
    QString said;
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            said += QString::fromUtf8(program.readAllStandardError());
            return holderReady() || program.state() != QProcess::Running;
        },
        120000))
        << qPrintable(said);
    ASSERT_EQ(program.state(), QProcess::Running) << qPrintable(said);
    ASSERT_TRUE(signalProgram(SIGTERM));
    ASSERT_TRUE(waitForEnd(120000));
    said += QString::fromUtf8(program.readAllStandardError());
    EXPECT_EQ(program.exitCode(), 0) << qPrintable(said);
    EXPECT_FALSE(said.contains(QStringLiteral("Sandboxing"))) << qPrintable(said);
    EXPECT_TRUE(QString::fromUtf8(program.readAllStandardOutput()).isEmpty());
}
