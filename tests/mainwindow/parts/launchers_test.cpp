// The launchers that open a document, and the reconnection after database maintenance.
#include "core/programcontext.h"
#include "core/storage/dbaccess.h"
#include "mainwindow/launchers.h"
#include "support/tempdatadir.h"
#include "support/testfolders.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace mainwindow;

namespace {

// Runs a Launchers over a context in a temporary folder. Its outside effects are swapped for
// records: messages go to the sink, addresses to opened, and tree fills and program closes to
// counters. Members are destroyed in reverse order of declaration, so launchers goes before the
// context it was built on, and the context before the sink and folder.
class LaunchersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ctx = std::make_unique<core::ProgramContext>(dir.path());
        ctx->setMessageSink(&sink);
        ctx->urlOpener = [this](const QUrl& url) {
            opened << url;
            return true;
        };
        launchers = std::make_unique<Launchers>(*ctx);
        launchers->fillNavTree = [this] { ++treeFills; };
        launchers->closeProgram = [this] { ++closes; };
    }
    // SetUp puts no database in the folder, so a test that needs one calls this first. A failed
    // ASSERT here leaves only this helper, and the test body runs on.
    void copyDatabase() { ASSERT_TRUE(QFile::copy(testsupport::shareDir() + QStringLiteral("/pim.dat"), ctx->DBPath)); }

    testsupport::TempDataDir dir;
    core::RecordingMessageSink sink;
    std::unique_ptr<core::ProgramContext> ctx;
    std::unique_ptr<Launchers> launchers;
    QList<QUrl> opened;
    int treeFills = 0;
    int closes = 0;
};

} // namespace

TEST_F(LaunchersTest, HelpMailAndNews)
{
    // The folder holds no help file yet, so the click must give one message and open nothing.
    launchers->mnuHelp_Click();
    EXPECT_EQ(sink.messages, QStringList{"文件没有找到"});
    EXPECT_TRUE(opened.isEmpty());

    dir.write("Pelvora.chm", "x");
    launchers->mnuHelp_Click();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].toLocalFile(), dir.file("Pelvora.chm"));

    // The mail goes through the program's one opener, like every other address.
    launchers->mnuIdea_Click();
    // Stops the test if the mail was not opened; last() would otherwise still show the help file's
    // address.
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened.last().scheme(), "mailto");
    launchers->mnuNews_Click();
    EXPECT_EQ(opened.last().scheme(), "https");
    // Still the one message from the first click: none of the later launches added another.
    EXPECT_EQ(sink.messages.size(), 1);
}

TEST_F(LaunchersTest, MaintenanceReconnectsOnlyAfterATaskAndRebuildsAfterARestore)
{
    copyDatabase();
    struct Case
    {
        const char* what;
        bool cancelAfter;
        bool restored;
        int treeFills;
    } cases[] = {
        {"closed or backed up", true, false, 0},
        {"compacted", false, false, 0},
        {"restored", false, true, 1},
    };
    // Traced for "compacted": the callback returns true with the restored flag off, so the
    // connection is open again afterwards and the tree is filled 0 times. "restored" differs only
    // in the flag and expects 1 fill. The first row returns false, and the connection stays
    // closed.
    for (const Case& c : cases) {
        treeFills = 0;
        bool shown = false;
        launchers->showDBMaintain = [&] {
            shown = true;
            // Closed here so that an open connection after the click can only come from the
            // reconnection.
            ctx->DBConnection.close();
            ctx->bIsDBRestored = c.restored;
            return !c.cancelAfter;
        };
        launchers->mnuBackUp_Click();
        EXPECT_TRUE(shown);
        EXPECT_EQ(ctx->DBConnection.isOpen(), !c.cancelAfter) << c.what;
        EXPECT_EQ(treeFills, c.treeFills) << c.what;
    }
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(sink.messages.isEmpty());
}

TEST_F(LaunchersTest, AFailedReconnectionEndsTheProgram)
{
    launchers->showDBMaintain = [] { return true; };
    launchers->mnuBackUp_Click(); // no database file
    ASSERT_EQ(sink.messages.size(), 1);
    EXPECT_TRUE(
        sink.messages[0].startsWith(core::kDbConnectFailed + "\n数据库文件：" + ctx->DBPath + "\n原因：文件不存在"))
        << qPrintable(sink.messages[0]);
    EXPECT_EQ(closes, 1);
    // A failed reconnection stops short of the tree, which would have no database to read.
    EXPECT_EQ(treeFills, 0);
}
