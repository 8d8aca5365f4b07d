// SIGTERM and SIGHUP sent to the real program while a modal window is open, each reached as a user reaches it (the
// keyboard through the menus, on the test's display; the chapter chooser by an update at start-up): a question asked
// from a run's task and one asked from a plain command, a message box, a file dialog, a settings dialog and the
// chapter chooser. Each ends as its 取消 ends it, the program ends as 退出 ends it (exit status 0, the lock and the
// socket gone), and what was cancelled did nothing.
#include "programfixture.h"

#include <QProcess>
#include <QStandardPaths>

#include <csignal>
#include <ostream>
#include "support/testprocess.h"

using wholetest::ProgramTest;

namespace {

struct ModalCase
{
    const char* name;
    const char* keys;   // typed into the main window once it shows the chapter; null: the window opens by itself
    const char* title;  // the modal window's title
};

const ModalCase kCases[] = {
    // 章节 › 重新下载 › 分卷名称: the question is asked from the run's task.
    {"VolumeNamesQuestion", "alt+t b v", "Pelvora"},
    // 章节 › 重新下载 › 同步书目.
    {"SyncQuestion", "alt+t b y", "Pelvora"},
    // 章节 › 重新下载 › 作者等信息: the site has no rule for it, and a message box says so.
    {"MessageBox", "alt+t b c", "Pelvora"},
    // 小说 › 删除: the question of a plain command, in its own loop.
    {"DeleteQuestion", "alt+n d", "Pelvora"},
    // 小说 › 导入/导出 › 导入小说列表.
    {"FileDialog", "alt+n i g", "打开"},
    // 辅助 › 参数设置.
    {"SettingsDialog", "alt+i p", "设置"},
    // bIsManualSelect=1 and the update at start-up: the chooser opens over the run.
    {"ChapterChooser", nullptr, "《大章小说》-选择下载的章节"},
};

struct Param
{
    ModalCase modal;
    int signal;
};

void PrintTo(const Param& p, std::ostream* out)
{
    *out << p.modal.name << (p.signal == SIGTERM ? " SIGTERM" : " SIGHUP");
}

class ModalSignalTest : public ProgramTest, public ::testing::WithParamInterface<Param>
{
};

} // namespace

// It starts the whole program and signals or kills it: a process of its own.
PELVORA_OWN_PROCESS("Modals/ModalSignalTest.*");

TEST_P(ModalSignalTest, EndsTheProgramAsExitDoes)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") || QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "needs an X display and xdotool";
    const ModalCase& modal = GetParam().modal;
    const bool chooser = modal.keys == nullptr;
    prepare(2, 1);
    for (int k = 1; k <= 2; ++k)
        addChapter(k, QStringLiteral("第%1章的正文。").arg(k));
    if (chooser) {
        home.write("book.ini", home.read("book.ini") + "bIsManualSelect=1\r\n");
    } else {
        openOnStoredChapter("<html><body>第1章的正文。</body></html>");
    }
    start();

    if (!chooser) {
        // The window is up on the chapter: the start is over, and its menus take keys.
        QString main;
        ASSERT_TRUE(testsupport::waitFor(
            [&] {
                for (const auto& [id, name] : windows())
                    if (name.contains(QStringLiteral("第1章")))
                        main = id;
                return !main.isEmpty() || program.state() != QProcess::Running;
            },
            120000));
        ASSERT_FALSE(main.isEmpty()) << "the window did not come up";
        xdo({"windowfocus", "--sync", main});
        xdo(QStringList{"key", "--delay", "150"} + QString::fromLatin1(modal.keys).split(' '));
    }
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return !windowTitled(modal.title).isEmpty() || program.state() != QProcess::Running; }, 120000));
    ASSERT_EQ(program.state(), QProcess::Running);
    ASSERT_FALSE(windowTitled(modal.title).isEmpty()) << modal.title << " did not open";
    EXPECT_EQ(runFiles().size(), 2) << qPrintable(runFiles().join(' '));

    ASSERT_TRUE(signalProgram(GetParam().signal));
    ASSERT_TRUE(waitForEnd(120000)) << "the program did not end";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(runFiles().isEmpty()) << qPrintable(runFiles().join(' '));

    // Cancelled, so nothing came of it: no chapter fetched, the novel still there with its rows.
    EXPECT_EQ(chaptersAnswered(), 0);
    core::Database db;
    ASSERT_TRUE(db.open(home.file("pim.mdb")));
    core::Recordset rs;
    ASSERT_TRUE(rs.open(db, "select count(*) from book_novel where NovelID=?", {wholetest::kNovel}));
    ASSERT_EQ(rs.rows().size(), 1u);
    EXPECT_EQ(rs.rows()[0][0].toInt(), 1);
    EXPECT_EQ(rows().size(), chooser ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Modals, ModalSignalTest,
                         ::testing::ValuesIn([] {
                             std::vector<Param> out;
                             for (const ModalCase& c : kCases)
                                 for (int s : {SIGTERM, SIGHUP})
                                     out.push_back({c, s});
                             return out;
                         }()),
                         [](const ::testing::TestParamInfo<Param>& info) {
                             return std::string(info.param.modal.name) +
                                    (info.param.signal == SIGTERM ? "_SIGTERM" : "_SIGHUP");
                         });
