/*
 * Runs OpenStorage on data folders in different states: absent, already in use, holding a damaged,
 * foreign or empty database file, or blocked by a plain file. The fixture makes a template
 * database in a temporary folder, and each test builds contexts on folders beside it. Their
 * messages collect in one sink, so a test that loops clears it before each round. A good start
 * returns true; a refused one returns false and leaves one message.
 */
#include "storagefixture.h"

#include "core/platform/registry.h"
#include "core/storagestartup.h"

#include <QFile>

using namespace core;

namespace {

class Startup : public ::testing::Test
{
protected:
    Startup()
    {
        templatePath = dir.file(QStringLiteral("share/pim.dat"));
        // SQLite creates a missing file but not a missing folder, so this comes before the
        // database is made.
        QDir().mkpath(dir.file(QStringLiteral("share")));
        storagetest::makeDatabase(templatePath);
    }
    // The context keeps reporting to the fixture's sink, which outlives it as long as contexts
    // stay local to a test body.
    std::unique_ptr<ProgramContext> context(const QString& folder)
    {
        auto ctx = std::make_unique<ProgramContext>(folder);
        ctx->setMessageSink(&sink);
        return ctx;
    }
    testsupport::TempDataDir dir;
    RecordingMessageSink sink;
    QString templatePath;
};

TEST_F(Startup, AFreshDataFolderGetsDatabaseSettingsAndFolders)
{
    // The test makes neither level of this path, so the parent has to be created too.
    const QString home = dir.file(QStringLiteral("home/pelvora"));
    auto ctx = context(home);
    ASSERT_TRUE(OpenStorage(*ctx, Registry(dir.file(QStringLiteral("registry.ini"))), templatePath));
    EXPECT_TRUE(sink.messages.isEmpty()) << sink.messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(QFile::exists(home + QStringLiteral("/pim.mdb")));
    EXPECT_TRUE(QFile::exists(home + QStringLiteral("/book.ini")));
    for (const char* folder : {"temp", "usermodel", "chm"})
        EXPECT_TRUE(QFileInfo(home + QLatin1Char('/') + QLatin1String(folder)).isDir()) << folder;
    EXPECT_TRUE(ctx->DBConnection.isOpen());

    // An existing library is opened, not replaced by the template.
    ASSERT_TRUE(ctx->DBConnection.exec(QStringLiteral("INSERT INTO dic_noveltype VALUES ('01','a')")).ok);
    // Closed first, so the second context finds the row in the file; a template copied over it
    // would bring the count to 0.
    ctx->DBConnection.close();
    auto again = context(home);
    ASSERT_TRUE(OpenStorage(*again, Registry(dir.file(QStringLiteral("registry.ini"))), templatePath));
    EXPECT_EQ(storagetest::scalar(again->DBConnection, QStringLiteral("SELECT count(*) FROM dic_noveltype")).toInt(),
              1);
}

TEST_F(Startup, ADamagedOrForeignDatabaseIsReportedAndLeftAsItIs)
{
    const QByteArray garbage = QByteArray("Standard Jet DB") + QByteArray(4096, '\x07');
    // Round 0 writes all 4111 bytes, round 1 the first 100 (15 of text, 85 of filler), round 2 a
    // sound database with foreign tables.
    for (int i = 0; i < 3; ++i) {
        const QString home = dir.file(QStringLiteral("lib%1").arg(i));
        QDir().mkpath(home);
        QByteArray content;
        if (i < 2) {
            QFile f(home + QStringLiteral("/pim.mdb"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(garbage.left(i == 0 ? garbage.size() : 100));
        } else {
            // Some other program's SQLite database.
            ASSERT_TRUE(storagetest::makeDatabase(home + QStringLiteral("/pim.mdb"),
                                                  QStringLiteral("CREATE TABLE notes (x text);")));
        }
        QFile before(home + QStringLiteral("/pim.mdb"));
        ASSERT_TRUE(before.open(QIODevice::ReadOnly));
        // Read back from disk because in round 2 SQLite chose the bytes.
        content = before.readAll();
        before.close();

        sink.messages.clear();
        auto ctx = context(home);
        EXPECT_FALSE(OpenStorage(*ctx, Registry(dir.file(QStringLiteral("registry.ini"))), templatePath)) << i;
        EXPECT_EQ(sink.messages, QStringList{kDbConnectFailed}) << i;
        EXPECT_FALSE(ctx->DBConnection.isOpen());
        QFile after(home + QStringLiteral("/pim.mdb"));
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        // Comparing every byte also catches a table added to the foreign database.
        EXPECT_EQ(after.readAll(), content) << i;
    }
}

TEST_F(Startup, AnEmptyDatabaseFileIsReplacedByTheTemplate)
{
    const QString home = dir.file(QStringLiteral("lib"));
    // SQLite takes a zero-length file for a valid database without tables, so opening it would not
    // fail by itself.
    dir.write(QStringLiteral("lib/pim.mdb"), QByteArray());
    auto ctx = context(home);
    ASSERT_TRUE(OpenStorage(*ctx, Registry(dir.file(QStringLiteral("registry.ini"))), templatePath));
    EXPECT_TRUE(sink.messages.isEmpty());
    EXPECT_EQ(storagetest::scalar(ctx->DBConnection, QStringLiteral("SELECT count(*) FROM book_novel")).toInt(), 0);
}

TEST_F(Startup, ADataFolderThatRefusesWritesGivesAClearMessage)
{
    struct Case
    {
        const char* blocker; // a file standing where a folder must be
        const char* home;
    };
    // No folder can be made where a plain file stands, or beneath one, whatever rights the user
    // has.
    const Case cases[] = {
        {"blocked", "blocked/pelvora"}, // the data folder itself
        {"ok1/temp", "ok1"},            // the temp folder
        {"ok2/chm", "ok2"},             // the chapter folder
    };
    for (const Case& c : cases) {
        dir.write(QLatin1String(c.blocker), "not a folder");
        sink.messages.clear();
        auto ctx = context(dir.file(QLatin1String(c.home)));
        EXPECT_FALSE(OpenStorage(*ctx, Registry(dir.file(QStringLiteral("registry.ini"))), templatePath)) << c.home;
        // Must stop here on a mismatch, since the next check reads the first message.
        ASSERT_EQ(sink.messages.size(), 1) << c.home;
        EXPECT_TRUE(sink.messages[0].startsWith(QStringLiteral("无法写入数据文件夹")))
            << sink.messages[0].toStdString();
    }
}

} // namespace
