#include "core/storage/storagefixture.h"

#include "core/library/libraryfile.h"
#include "core/system/registry.h"
#include "core/library/settingsstore.h"
#include "core/library/storagestartup.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

using namespace core;

namespace {

class Startup : public ::testing::Test
{
protected:
    Startup()
    {
        templatePath = dir.file(QStringLiteral("share/pim.dat"));
        QDir().mkpath(dir.file(QStringLiteral("share")));
        storagetest::makeDatabase(templatePath);
    }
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
    ctx->DBConnection.close();
    auto again = context(home);
    ASSERT_TRUE(OpenStorage(*again, Registry(dir.file(QStringLiteral("registry.ini"))), templatePath));
    EXPECT_EQ(storagetest::scalar(again->DBConnection, QStringLiteral("SELECT count(*) FROM dic_noveltype")).toInt(),
              1);
}

// An empty, damaged or foreign file is never taken for the library: the start stops with a word that names the file
// and says it is damaged, and the file stays byte for byte, with no journal made beside it.
TEST_F(Startup, AnEmptyDamagedOrForeignDatabaseIsReportedAndNeverWritten)
{
    // A real library of some size, to cut in half.
    const QString whole = dir.file(QStringLiteral("whole.mdb"));
    ASSERT_TRUE(storagetest::makeDatabase(whole));
    {
        Database db;
        ASSERT_TRUE(db.open(whole));
        ASSERT_TRUE(db.exec(QStringLiteral("BEGIN")).ok);
        for (int i = 0; i < 3000; ++i)
            ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO book_novelcontent (NovelID, Title) VALUES ('000001', ?)"),
                                {QStringLiteral("第%1章 ").arg(i).repeated(8)})
                            .ok);
        ASSERT_TRUE(db.exec(QStringLiteral("COMMIT")).ok);
    }
    auto bytesOf = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray library = bytesOf(whole);
    ASSERT_GT(library.size(), 100000);
    // Pages of chapter rows overwritten in the middle of the file: the schema still reads, the rows do not.
    QByteArray damagedPages = library;
    const qsizetype middle = (library.size() / 2 / 4096) * 4096;
    damagedPages.replace(middle, 3 * 4096, QByteArray(3 * 4096, '\x5a'));

    QString schema = storagetest::schemaText();
    schema.replace(QStringLiteral("    ListUrl      TEXT COLLATE NOCASE,\n"), QString());
    ASSERT_FALSE(schema.contains(QStringLiteral("ListUrl")));
    const QString missingColumn = dir.file(QStringLiteral("nolisturl.mdb"));
    ASSERT_TRUE(storagetest::makeDatabase(missingColumn, schema));
    const QString foreign = dir.file(QStringLiteral("foreign.mdb"));
    ASSERT_TRUE(storagetest::makeDatabase(foreign, QStringLiteral("CREATE TABLE notes (x text);")));
    const struct
    {
        const char* name;
        QByteArray bytes;
        const char* says;
    } cases[] = {
        {"empty", QByteArray(), "0 字节"},
        {"not a database", QByteArray("Standard Jet DB") + QByteArray(4096, '\x07'), "不是可以读取的数据库文件"},
        {"a few bytes", QByteArray("Standard Jet DB").left(10), "不是可以读取的数据库文件"},
        {"cut in half", library.left(library.size() / 2), "损坏"},
        {"damaged pages", damagedPages, "数据库内容已损坏"},
        {"another program's", bytesOf(foreign), "缺少数据表 book_novel"},
        {"a column missing", bytesOf(missingColumn), "缺少字段 ListUrl"},
    };
    for (const auto& c : cases) {
        const QString home = dir.file(QStringLiteral("lib-") + QLatin1String(c.name));
        dir.write(QStringLiteral("lib-") + QLatin1String(c.name) + QStringLiteral("/pim.mdb"), c.bytes);
        sink.messages.clear();
        auto ctx = context(home);
        EXPECT_FALSE(OpenStorage(*ctx, Registry(dir.file(QStringLiteral("registry.ini"))), templatePath)) << c.name;
        ASSERT_EQ(sink.messages.size(), 1) << c.name;
        const QString said = sink.messages.first();
        EXPECT_TRUE(said.startsWith(QStringLiteral("数据库文件已损坏"))) << c.name << said.toStdString();
        EXPECT_TRUE(said.contains(ctx->DBPath)) << c.name;
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.says))) << c.name << said.toStdString();
        EXPECT_FALSE(ctx->DBConnection.isOpen()) << c.name;
        EXPECT_EQ(bytesOf(ctx->DBPath), c.bytes) << c.name;
        EXPECT_EQ(QDir(home).entryList({QStringLiteral("pim.mdb*")}, QDir::Files), QStringList{"pim.mdb"}) << c.name;
    }
}

// A program killed after a commit leaves its log beside the database: that library opens with what it committed.
TEST_F(Startup, ALibraryLeftWithItsLogByAKilledProgramOpens)
{
    const QString home = dir.file(QStringLiteral("killed"));
    QDir().mkpath(home);
    ASSERT_TRUE(storagetest::makeDatabase(home + QStringLiteral("/live.mdb")));
    Database live;
    QString connStr;
    ASSERT_TRUE(
        ConnectDatabase(live, home + QStringLiteral("/live.mdb"), QStringLiteral("Access"), {}, {}, {}, connStr));
    ASSERT_TRUE(live.exec(QStringLiteral("INSERT INTO dic_noveltype VALUES ('01','玄幻')")).ok);
    // The files as the kill leaves them: the committed row is in the log only.
    for (const char* suffix : {"", "-wal"})
        ASSERT_TRUE(QFile::copy(home + QStringLiteral("/live.mdb") + QLatin1String(suffix),
                                home + QStringLiteral("/pim.mdb") + QLatin1String(suffix)))
            << suffix;
    auto ctx = context(home);
    ASSERT_TRUE(OpenStorage(*ctx, Registry(dir.file(QStringLiteral("registry.ini"))), templatePath))
        << sink.messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(storagetest::scalar(ctx->DBConnection, QStringLiteral("SELECT MC FROM dic_noveltype")).toString(),
              QStringLiteral("玄幻"));
}

// The program closes the library so that no log is left beside it, and the next start opens it without reading its
// every page first; a log left by a killed program marks an end that was not clean. Beside a program that uses the
// library, the pass over every page says what damage it found inside, and nothing of a sound file.
TEST_F(Startup, AnEndThatWasNotCleanIsToldByTheLogLeftAndThePassBesideFindsDamage)
{
    const QString home = dir.file(QStringLiteral("ends"));
    auto ctx = context(home);
    ASSERT_TRUE(OpenStorage(*ctx, Registry(dir.file(QStringLiteral("registry.ini"))), templatePath));
    ASSERT_TRUE(ctx->DBConnection.exec(QStringLiteral("INSERT INTO dic_noveltype VALUES ('01','玄幻')")).ok);
    for (int i = 0; i < 3000; ++i)
        ASSERT_TRUE(ctx->DBConnection
                        .exec(QStringLiteral("INSERT INTO book_novelcontent (NovelID, Title) VALUES ('000001', ?)"),
                              {QStringLiteral("第%1章 ").arg(i).repeated(8)})
                        .ok);
    EXPECT_FALSE(LibraryClosedCleanly(ctx->DBPath)); // in use
    // The files as a kill would leave them.
    const QString killed = dir.file(QStringLiteral("killed-copy"));
    QDir().mkpath(killed);
    for (const char* suffix : {"", "-wal"})
        ASSERT_TRUE(QFile::copy(ctx->DBPath + QLatin1String(suffix), killed + QStringLiteral("/pim.mdb") +
                                                                          QLatin1String(suffix)));
    ctx->DBConnection.close();
    EXPECT_TRUE(LibraryClosedCleanly(ctx->DBPath));
    EXPECT_FALSE(QFile::exists(ctx->DBPath + QStringLiteral("-wal")));
    EXPECT_FALSE(LibraryClosedCleanly(killed + QStringLiteral("/pim.mdb")));

    QFile file(ctx->DBPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    const QString sound = dir.file(QStringLiteral("sound.mdb")), damaged = dir.file(QStringLiteral("damaged.mdb"));
    dir.write(QStringLiteral("sound.mdb"), bytes);
    const qsizetype middle = (bytes.size() / 2 / 4096) * 4096;
    bytes.replace(middle, 3 * 4096, QByteArray(3 * 4096, '\x5a'));
    dir.write(QStringLiteral("damaged.mdb"), bytes);
    // The schema still reads: a start would open it, and the pass beside finds what is wrong.
    EXPECT_EQ(DatabaseFileProblem(damaged), QString());
    for (const auto& [path, says] : {std::pair{sound, QString()}, std::pair{damaged, QStringLiteral("数据库内容已损坏")}}) {
        QStringList found;
        {
            PagesCheckBeside pass(path, [&found](const QString& problem) { found << problem; });
            pass.wait();
        }
        if (says.isEmpty()) {
            EXPECT_TRUE(found.isEmpty()) << found.join('|').toStdString();
        } else {
            ASSERT_EQ(found.size(), 1);
            EXPECT_TRUE(found.first().contains(says)) << found.first().toStdString();
            const QString told = DamagedLibraryInUseMessage(path, found.first(), QString());
            EXPECT_TRUE(told.contains(QStringLiteral("备份/还原"))) << told.toStdString();
        }
    }
}

// Whatever the umask, no other local user reads the library: the data folder is 0700, the database with its journal
// files and the settings 0600; a library made looser before is tightened at the next start.
TEST_F(Startup, TheLibraryIsTheUsersAloneWhateverTheUmask)
{
    const mode_t umaskBefore = ::umask(0);
    auto modeOf = [](const QString& path) {
        struct stat st;
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    const char* const files[] = {"pim.mdb", "pim.mdb-wal", "pim.mdb-shm", "book.ini", "registry.ini"};
    for (const bool loose : {false, true}) {
        const QString home = dir.file(loose ? QStringLiteral("loose") : QStringLiteral("fresh"));
        Registry registry(home + QStringLiteral("/registry.ini"));
        Database other; // a second connection keeps the log, as a killed program leaves it
        if (loose) {
            QDir().mkpath(home);
            ASSERT_TRUE(QFile::copy(templatePath, home + QStringLiteral("/pim.mdb")));
            dir.write(QStringLiteral("loose/book.ini"), "[Main]\r\nSkin=1\r\n");
            ASSERT_TRUE(registry.SaveSetting(QStringLiteral("ombrelprg"), QStringLiteral("prg20"),
                                             QStringLiteral("Hwnd"), QStringLiteral("1")));
            QString connStr;
            ASSERT_TRUE(ConnectDatabase(other, home + QStringLiteral("/pim.mdb"), QStringLiteral("Access"), {}, {}, {},
                                        connStr));
            ASSERT_TRUE(other.exec(QStringLiteral("INSERT INTO dic_noveltype VALUES ('02','b')")).ok);
            ::chmod(QFile::encodeName(home).constData(), 0777);
            for (const char* file : files)
                ASSERT_EQ(::chmod(QFile::encodeName(home + QLatin1Char('/') + QLatin1String(file)).constData(), 0666),
                          0)
                    << file;
        }
        auto ctx = context(home);
        ASSERT_TRUE(OpenStorage(*ctx, registry, templatePath)) << loose;
        ASSERT_TRUE(ctx->DBConnection.exec(QStringLiteral("INSERT INTO dic_noveltype VALUES ('01','a')")).ok);
        ASSERT_TRUE(WriteIniString(*ctx, QStringLiteral("Main"), QStringLiteral("Skin"), QStringLiteral("2")));
        ASSERT_TRUE(registry.SaveSetting(QStringLiteral("ombrelprg"), QStringLiteral("prg20"), QStringLiteral("Hwnd"),
                                         QStringLiteral("2")));
        EXPECT_EQ(modeOf(home), 0700) << loose;
        for (const char* file : files)
            EXPECT_EQ(modeOf(home + QLatin1Char('/') + QLatin1String(file)), 0600) << loose << " " << file;
        ctx->DBConnection.close();
        other.close();
    }
    ::umask(umaskBefore);
}

TEST_F(Startup, ADataFolderThatRefusesWritesGivesAClearMessage)
{
    struct Case
    {
        const char* blocker; // a file standing where a folder must be
        const char* home;
    };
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
        ASSERT_EQ(sink.messages.size(), 1) << c.home;
        EXPECT_TRUE(sink.messages[0].startsWith(QStringLiteral("无法写入数据文件夹")))
            << sink.messages[0].toStdString();
    }
}

} // namespace
