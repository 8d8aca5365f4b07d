/*
 * Checks the database tool's texts and its three tasks, backup, restore and compaction, on a real
 * database in a temporary folder. The fixture supplies the context with its open connection, a
 * sink that collects the messages shown, and helpers that add and list categories, whose names
 * tell which state of the data is live. Restore and compaction replace the database file, so after
 * a success the test connects again before it reads rows. After a failure the connection must
 * already be open again with the old rows.
 */
#include "toolsdb.h"

#include "tools/databasemaintenance.h"

#include <QFileInfo>

using tools::DatabaseMaintenance;

namespace {

// A file that cannot be opened reads as empty, so a check on its first bytes fails instead of
// stopping the run.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(MaintenanceText, StepsNamesAndReport)
{
    // Step 0 is the choice of a task, which has nothing before it, so its way back is disabled.
    const auto choose = DatabaseMaintenance::ShowStep(0);
    EXPECT_EQ(choose.op, QStringLiteral("数据维护"));
    EXPECT_EQ(choose.title, QStringLiteral("请选择您要进行的任务并单击\"下一步\"继续。"));
    EXPECT_FALSE(choose.priorEnabled);
    EXPECT_EQ(choose.next, QStringLiteral("下一步"));
    EXPECT_EQ(DatabaseMaintenance::ShowStep(2).op, QStringLiteral("还原数据库"));
    EXPECT_EQ(DatabaseMaintenance::ShowStep(3).frame, DatabaseMaintenance::Frame::Repair);
    // The repair step starts its work at once, so its button reads "start" instead of "next".
    EXPECT_EQ(DatabaseMaintenance::ShowStep(3).next, QStringLiteral("开始"));

    EXPECT_EQ(DatabaseMaintenance::proposedBackupName(QDate(2007, 10, 12)), QStringLiteral("backup20071012.mis"));

    // The rate is the share saved: 234,567 of 1,234,567 bytes is 0.189999, shown as 19.00%.
    EXPECT_EQ(DatabaseMaintenance::compactionReport(1234567, 1000000),
              QStringLiteral(
                  "压缩数据库成功！\r\n压缩前大小：1,234,567字节\r\n压缩后大小：1,000,000字节\r\n压缩率：19.00%\r\n"));
    // A compaction that grows the file reports no negative rate.
    EXPECT_TRUE(DatabaseMaintenance::compactionReport(100, 200).contains(QStringLiteral("压缩率：0.00%")));
    // With a size of zero before, the rate has nothing to divide by, and the report must still
    // come out.
    EXPECT_TRUE(DatabaseMaintenance::compactionReport(0, 0).contains(QStringLiteral("压缩后大小：0字节")));
}

using Maintenance = ToolsDb;

TEST_F(Maintenance, BackupPathChecks)
{
    DatabaseMaintenance m(*ctx);
    bool focus = false;
    QStringList asked;
    bool answer = false;
    // Stands for the question box: it notes each question and gives the current value of `answer`,
    // captured by reference so the test can change the reply between calls.
    auto ask = [&](const QString& q) {
        asked << q;
        return answer;
    };
    // The first argument is the task as ShowStep numbers it: 1 checks a file to be written, 2 a
    // file to restore from. A path of blanks counts as none, and `focus` tells the caller to put
    // the cursor back in the field.
    EXPECT_FALSE(m.CheckBackupPath(1, QStringLiteral("   "), ask, &focus));
    EXPECT_TRUE(focus);
    EXPECT_FALSE(m.CheckBackupPath(1, home.file(QStringLiteral("x.txt")), ask));
    // Blanks around the path are cut off and the extension matches in either case.
    EXPECT_TRUE(
        m.CheckBackupPath(1, QStringLiteral(" ") + home.file(QStringLiteral("x.MIS")) + QStringLiteral(" "), ask));
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("x.MIS")))) << "the probe leaves nothing behind";
    EXPECT_FALSE(m.CheckBackupPath(1, home.file(QStringLiteral("no/such/folder/x.mis")), ask));
    // One message for each refusal, in order; the accepted path adds none.
    EXPECT_EQ(sink.messages,
              (QStringList{QStringLiteral("请选择具体的文件路径"), QStringLiteral("请设后缀名为\"mis\"的文件"),
                           QStringLiteral("文件名有误，请重新设置或选择")}));

    // An existing file of any extension: the question decides, and the old file stays until it is replaced.
    home.write(QStringLiteral("old.bak"), "old");
    EXPECT_FALSE(m.CheckBackupPath(1, home.file(QStringLiteral("old.bak")), ask));
    answer = true;
    EXPECT_TRUE(m.CheckBackupPath(1, home.file(QStringLiteral("old.bak")), ask));
    // Asked once in each of the two checks of the existing file, and not for the new names before
    // them.
    EXPECT_EQ(asked, QStringList(2, QStringLiteral("文件已存在，是否覆盖?")));
    EXPECT_EQ(home.read(QStringLiteral("old.bak")), QByteArray("old"));

    sink.messages.clear();
    EXPECT_FALSE(m.CheckBackupPath(2, home.file(QStringLiteral("missing.mis")), ask, &focus));
    EXPECT_TRUE(focus);
    // The file exists but holds only the text "old", so it fails as a backup by its content.
    EXPECT_FALSE(m.CheckBackupPath(2, home.file(QStringLiteral("old.bak")), ask));
    EXPECT_EQ(sink.messages,
              (QStringList{QStringLiteral("无此文件，请重新选择"), QStringLiteral("此备份文件格式不对，请重新选择")}));
    // The live database was never touched by the check.
    EXPECT_TRUE(ctx->DBConnection.isOpen());
}

TEST_F(Maintenance, BackupOfTheOpenDatabaseRestoresItsRows)
{
    addCategory(QStringLiteral("01"), QStringLiteral("武侠"));
    DatabaseMaintenance m(*ctx);
    const QString backup = home.file(QStringLiteral("b.mis"));
    // The target already holds a file, so the backup must replace it and not merely create one.
    home.write(QStringLiteral("b.mis"), "an older backup");
    ASSERT_TRUE(m.BackUp(backup));
    EXPECT_FALSE(m.fileReplaced); // a backup leaves the live file: no reconnection
    EXPECT_EQ(sink.messages.last(), QStringLiteral("数据库已备份到") + backup + QStringLiteral("中！"));
    EXPECT_TRUE(readAll(backup).startsWith("SQLite format 3"));
    // No write-ahead log lies beside the backup: the one file holds everything and can be moved
    // alone.
    EXPECT_FALSE(QFileInfo::exists(backup + QStringLiteral("-wal")));

    // Added after the backup was made, so this row must be gone once the restore has taken effect.
    addCategory(QStringLiteral("02"), QStringLiteral("言情"));
    ASSERT_EQ(categories().size(), 2);
    // Restoring overwrites no file the user named, so no question is passed.
    ASSERT_TRUE(m.CheckBackupPath(2, backup, nullptr));
    ASSERT_TRUE(m.RestoreFrom(backup));
    EXPECT_EQ(sink.messages.last(), QStringLiteral("数据库已还原！"));
    EXPECT_TRUE(ctx->bIsDBRestored);
    // Tells the opener that the file under the connection is another one now and that it must
    // connect again.
    EXPECT_TRUE(m.fileReplaced);
    EXPECT_TRUE(QFileInfo(m.safetyCopyPath()).isFile()) << "the replaced database is kept";

    // The opener reconnects; the restored database holds what the backup held.
    QString connStr;
    ASSERT_TRUE(core::ConnectDatabase(ctx->DBConnection, ctx->DBPath, ctx->DBType, ctx->DBUser, ctx->DBPassword,
                                      ctx->DBServer, connStr));
    EXPECT_EQ(categories(), QStringList{QStringLiteral("武侠")});
}

TEST_F(Maintenance, BackupIntoAMissingFolderFails)
{
    DatabaseMaintenance m(*ctx);
    // The folder is not created for the user; the backup fails with its message.
    EXPECT_FALSE(m.BackUp(home.file(QStringLiteral("gone/b.mis"))));
    EXPECT_EQ(sink.messages.last(), QStringLiteral("数据库备份出错！"));
}

TEST_F(Maintenance, CompactionShrinksAndKeepsTheData)
{
    addCategory(QStringLiteral("01"), QStringLiteral("武侠"));
    // 200 rows of 4000 characters make about 800,000 bytes. SQLite by default keeps the pages of
    // deleted rows in the file as free space, so deleting them leaves something for the compaction
    // to win back.
    const QString filler(4000, QLatin1Char('x'));
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(ctx->DBConnection.exec(QStringLiteral("insert into dic_noveltype(DM,MC) values(?,?)"),
                                           {QStringLiteral("z%1").arg(i), filler}));
    ASSERT_TRUE(ctx->DBConnection.exec(QStringLiteral("delete from dic_noveltype where DM like 'z%'")));
    DatabaseMaintenance m(*ctx);
    ASSERT_TRUE(m.CompactDatabase());
    EXPECT_TRUE(m.fileReplaced);
    const QString report = sink.messages.last();
    EXPECT_TRUE(report.startsWith(QStringLiteral("压缩数据库成功！\r\n压缩前大小："))) << qPrintable(report);
    // A rate of zero would mean that the file did not shrink.
    EXPECT_FALSE(report.contains(QStringLiteral("压缩率：0.00%"))) << qPrintable(report);
    QDir dir(home.path());
    // The working copy must not stay behind in the data folder.
    EXPECT_TRUE(dir.entryList({QStringLiteral("*.part-*")}).isEmpty());

    QString connStr;
    ASSERT_TRUE(core::ConnectDatabase(ctx->DBConnection, ctx->DBPath, ctx->DBType, ctx->DBUser, ctx->DBPassword,
                                      ctx->DBServer, connStr));
    EXPECT_EQ(categories(), QStringList{QStringLiteral("武侠")});
}

TEST_F(Maintenance, FailedCompactionLeavesTheOriginalAndReconnects)
{
    addCategory(QStringLiteral("01"), QStringLiteral("武侠"));
    DatabaseMaintenance m(*ctx);
    // A work folder that does not exist makes the compaction fail before the live file is
    // replaced.
    m.workFolder = home.file(QStringLiteral("no-such-folder"));
    EXPECT_FALSE(m.CompactDatabase());
    EXPECT_EQ(sink.messages.last(), QStringLiteral("请先关闭数据库后再进行压缩。"));
    EXPECT_FALSE(m.fileReplaced);
    ASSERT_TRUE(ctx->DBConnection.isOpen());
    EXPECT_EQ(categories(), QStringList{QStringLiteral("武侠")});
}

TEST_F(Maintenance, RestoreRefusesForeignDatabasesAndKeepsTheLiveOne)
{
    addCategory(QStringLiteral("01"), QStringLiteral("武侠"));
    {
        // The block closes this database before the check opens its file. It is a sound SQLite
        // file, so it can only be refused for lacking the program's own tables.
        core::Database other;
        ASSERT_TRUE(other.create(home.file(QStringLiteral("other.mis"))));
        ASSERT_TRUE(other.exec(QStringLiteral("create table t(x)")));
    }
    DatabaseMaintenance m(*ctx);
    EXPECT_FALSE(m.CheckBackupPath(2, home.file(QStringLiteral("other.mis")), nullptr));
    EXPECT_EQ(sink.messages.last(), QStringLiteral("此备份文件格式不对，请重新选择"));

    // A restore whose copy cannot be made reopens the live database as it was.
    EXPECT_FALSE(m.RestoreFrom(home.file(QStringLiteral("vanished.mis"))));
    EXPECT_EQ(sink.messages.last(), QStringLiteral("数据库还原出错！"));
    EXPECT_FALSE(ctx->bIsDBRestored);
    ASSERT_TRUE(ctx->DBConnection.isOpen());
    EXPECT_EQ(categories(), QStringList{QStringLiteral("武侠")});
}

// A backup whose novel ids are not the program's six digits (a path such as "../../../../x") is refused before
// anything is replaced, whichever table holds the id.
TEST_F(Maintenance, RestoreRefusesNovelIdsThatAreNoIds)
{
    addCategory(QStringLiteral("01"), QStringLiteral("武侠"));
    DatabaseMaintenance m(*ctx);
    const QString good = home.file(QStringLiteral("good.mis"));
    // Every case below starts from a copy of this valid backup, so the one row added is all that
    // differs.
    ASSERT_TRUE(m.BackUp(good));
    struct Case
    {
        // A path that climbs out of its folder, then six characters of which the last is no digit,
        // then a bare ".." in the table of chapters instead of the table of novels.
        const char* sql;
    } cases[] = {
        {"INSERT INTO book_novel(NovelID, NovelName) VALUES ('../../../../x', 'n')"},
        {"INSERT INTO book_novel(NovelID, NovelName) VALUES ('00001/', 'n')"},
        {"INSERT INTO book_novelcontent(NovelID, Title) VALUES ('..', 't')"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets a name of its own, since QFile::copy does not overwrite an existing file.
        const QString hostile = home.file(QStringLiteral("hostile%1.mis").arg(++n));
        ASSERT_TRUE(QFile::copy(good, hostile));
        {
            // The connection closes with the block, so the row is in the file before the tool
            // reads it.
            core::Database db;
            ASSERT_TRUE(db.open(hostile));
            ASSERT_TRUE(db.exec(QString::fromLatin1(c.sql))) << c.sql;
        }
        EXPECT_FALSE(m.CheckBackupPath(2, hostile, nullptr)) << c.sql;
        EXPECT_EQ(sink.messages.last(), QStringLiteral("此备份文件格式不对，请重新选择"));
        // Called although the check has just refused the file: the restore must look at the ids
        // itself and not rely on its caller having asked first.
        EXPECT_FALSE(m.RestoreFrom(hostile)) << c.sql;
        EXPECT_FALSE(ctx->bIsDBRestored);
        ASSERT_TRUE(ctx->DBConnection.isOpen());
        // The live rows are read after each case, so a replacement by any one of the files would
        // show at once.
        EXPECT_EQ(categories(), QStringList{QStringLiteral("武侠")});
    }
    // The untouched backup still passes, so the refusals above come from the added ids and not
    // from the backup itself.
    EXPECT_TRUE(m.CheckBackupPath(2, good, nullptr));
}
