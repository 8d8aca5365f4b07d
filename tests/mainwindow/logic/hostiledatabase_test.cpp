// The real program on a database that holds a novel whose id is a path (what a hostile backup carries; the restore
// now refuses such a file, an earlier version took it): a start that updates every novel writes nothing outside the
// data folder and never fetches for that novel.
#include "core/platform/database.h"
#include "support/fixtureserver.h"
#include "support/tempdatadir.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#ifdef PELVORA_BINARY
namespace {

bool waitUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace

TEST(HostileDatabase, AnUpdateOfEveryNovelWritesNothingOutsideTheDataFolder)
{
    testsupport::TempDataDir outer;
    const QString data = outer.file("a/b/c/d");
    ASSERT_TRUE(QDir().mkpath(data));
    testsupport::FixtureServer server;
    server.addBytes("/good/list.htm", "<html><body><a href='1.htm'>第一章</a></body></html>");
    server.addBytes("/bad/list.htm", "<html><body><a href='1.htm'>第一章</a></body></html>");
    server.addBytes("/good/1.htm", "<html><body>正文</body></html>");
    server.addBytes("/bad/1.htm", "<html><body>正文</body></html>");

    // The backup: the program's own database with one good novel and one whose id climbs out of chm/.
    const QString backup = outer.file("hostile.mis");
    ASSERT_TRUE(QFile::copy(QStringLiteral(PELVORA_SHARE_DIR "/pim.dat"), backup));
    QFile::setPermissions(backup, QFile::ReadOwner | QFile::WriteOwner);
    {
        core::Database db;
        ASSERT_TRUE(db.open(backup));
        for (const auto& [id, folder] : {std::pair<QString, QString>{"000001", "good"}, {"../../../../x", "bad"}})
            ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO book_novel(NovelID, NovelName, ListUrl, LB) "
                                               "VALUES (?, ?, ?, '01')"),
                                {id, QStringLiteral("书") + folder, server.url("/" + folder + "/list.htm")}));
    }

    ASSERT_TRUE(QFile::copy(backup, data + "/pim.mdb"));
    QFile ini(data + "/book.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Main]\r\nbIsAutoAllReNew=1\r\n");
    ini.close();
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PELVORA_HOME", data);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(env);
    program.start(PELVORA_BINARY, {});
    ASSERT_TRUE(program.waitForStarted(10000));
    const auto requested = [&](const char* path) {
        for (const testsupport::FixtureRequest& r : server.requests()) {
            if (r.target.startsWith(path))
                return true;
        }
        return false;
    };
    EXPECT_TRUE(waitUntil([&] { return requested("/good/1.htm"); }, 60000)) << "the update of the good novel ran";
    waitUntil([] { return false; }, 1000);
    program.kill();
    program.waitForFinished(10000);
    EXPECT_FALSE(requested("/bad/"));
    EXPECT_FALSE(QFileInfo::exists(outer.file("a/x")));
    EXPECT_TRUE(QDir(outer.file("a")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot) == QStringList{"b"});
}
#endif
