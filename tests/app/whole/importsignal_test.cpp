// SIGTERM and SIGHUP sent to the real program while 导入chm文件 stores a help file of 12,000 pages (the moment it has
// made the new novel and its folder, its chapters' rows about to go in: long enough a store for the signal to come in
// the middle of it on any machine), reached as a user reaches it (小说 › 导入/导出 › 导入chm文件 from the keyboard, the
// file typed into the dialog): the import ends as its 停止 does and the program as 退出 does (exit status 0), and what
// the import had half done is undone, never left: no novel, no chapter row, no page of it in the library. The next
// start tells the user what became of the import.
#include "programfixture.h"
#include "signalonfile.h"

#include "core/library/novelqueries.h"
#include "ebooks/chmfixture.h"

#include <QProcess>
#include <QStandardPaths>

#include <csignal>
#include "support/testprocess.h"

using wholetest::ProgramTest;

namespace {

constexpr int kPages = 12000;

// The help file, compiled once for every case.
QString helpFile()
{
    static const QString path = chmtest::numberedBook("longbook", kPages, [](int k) {
        return QStringLiteral("〔%1〕的正文。%2").arg(k).arg(QStringLiteral("山风吹过竹林。").repeated(40));
    });
    return path;
}

class ImportSignalTest : public ProgramTest, public ::testing::WithParamInterface<int>
{
};

} // namespace

// It starts the whole program and signals or kills it: a process of its own.
PELVORA_OWN_PROCESS("Signals/ImportSignalTest.*");

TEST_P(ImportSignalTest, TheImportIsUndoneAndTheNextStartSaysSo)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") || QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "needs an X display and xdotool";
    const QString chm = helpFile();
    ASSERT_FALSE(chm.isEmpty()) << "the help file could not be built";
    prepare(1, 1);
    home.write("book.ini", home.read("book.ini").replace("bIsAutoAllReNew=1", "bIsAutoAllReNew=0"));
    start();
    const QString main = waitForWindow(QStringLiteral("Pelvora"), 120000);
    ASSERT_FALSE(main.isEmpty()) << "the window did not come up";
    xdo({"windowfocus", "--sync", main});
    xdo({"key", "--delay", "150", "alt+n", "i", "Return"});
    const QString dialog = waitForWindow(QStringLiteral("打开"), 60000);
    ASSERT_FALSE(dialog.isEmpty()) << "导入chm文件 did not ask for the file";
    xdo({"windowfocus", "--sync", dialog});
    xdo({"type", "--delay", "20", chm});
    // The signal the moment the new novel's folder is made: its row is stored, and its chapters' rows go in next.
    wholetest::SignalOnFile signal(home.file("chm"), 1, QStringLiteral("^000002$"), GetParam());
    ASSERT_TRUE(signal.watching());
    signal.arm(pid_t(program.processId()));
    xdo({"key", "Return"});
    ASSERT_TRUE(waitForEnd(300000)) << "the program did not end";
    ASSERT_TRUE(signal.sent()) << "the import made no folder";
    const QString newRows =
        QStringLiteral("select count(*) from book_novelcontent where NovelID<>'%1'").arg(wholetest::kNovel);
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(runFiles().isEmpty()) << qPrintable(runFiles().join(' '));

    // Undone: the library holds what it held before, and the novel's folder is no novel's.
    EXPECT_EQ(count("select count(*) from book_novel"), 1);
    EXPECT_EQ(count(newRows), 0);
    QStringList folders = QDir(home.file("chm")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    folders.removeIf([](const QString& f) { return !core::IsWellFormedNovelID(f); });
    EXPECT_EQ(folders, QStringList{wholetest::kNovel});

    // The next start says it.
    start(QProcess::SeparateChannels);
    QString said;
    const auto discarded = [&] { return QDir(home.file("temp")).entryList({"discard-*"}, QDir::Dirs); };
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            said += QString::fromUtf8(program.readAllStandardError());
            return (!windowWith(QStringLiteral("Pelvora")).isEmpty() && discarded().isEmpty()) ||
                   program.state() != QProcess::Running;
        },
        120000));
    signalProgram(SIGTERM);
    ASSERT_TRUE(waitForEnd(120000));
    said += QString::fromUtf8(program.readAllStandardError());
    EXPECT_TRUE(said.contains(QStringLiteral("导入《longbook》时程序被中断，未完成的导入已撤销"))) << qPrintable(said);
    EXPECT_EQ(program.exitCode(), 0);
    // Nothing of the import is left in the data folder once that start has swept it.
    EXPECT_TRUE(discarded().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Signals, ImportSignalTest, ::testing::Values(SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGHUP");
                         });
