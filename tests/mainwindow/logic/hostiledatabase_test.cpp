// The real program against a hostile site and a hostile database. The database holds a novel whose id is a path
// (what a hostile backup carries; the restore now refuses such a file, an earlier version took it), the site serves
// a chapter full of scripts: a start that updates every novel writes nothing outside the data folder, never fetches
// for that novel, and stores the other novel's chapter without anything that could run.
#include "core/storage/database.h"
#include "support/fixtureserver.h"
#include "support/tempdatadir.h"
#include "support/testfolders.h"
#include "support/testprocess.h"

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

// It starts the real program: a process of its own.
PELVORA_OWN_PROCESS("HostileDatabase.*");

TEST(HostileDatabase, AnUpdateOfEveryNovelWritesNothingOutsideTheDataFolder)
{
    testsupport::TempDataDir outer;
    const QString data = outer.file("a/b/c/d");
    ASSERT_TRUE(QDir().mkpath(data));
    testsupport::FixtureServer server;
    server.addBytes("/good/list.htm", "<html><body><a href='1.htm'>第一章</a></body></html>");
    server.addBytes("/bad/list.htm", "<html><body><a href='1.htm'>第一章</a></body></html>");
    server.addBytes("/good/1.htm", "<html><body><p>正文。<script>alert(1)</script><img src=x onerror=alert(2)>"
                                   "<a href=\"javascript:alert(3)\">链</a></p></body></html>");
    server.addBytes("/bad/1.htm", "<html><body>正文</body></html>");

    // The backup: the program's own database with one good novel and one whose id climbs out of chm/.
    const QString backup = outer.file("hostile.mis");
    ASSERT_TRUE(QFile::copy(testsupport::shareDir() + QStringLiteral("/pim.dat"), backup));
    QFile::setPermissions(backup, QFile::ReadOwner | QFile::WriteOwner);
    {
        core::Database db;
        ASSERT_TRUE(db.open(backup));
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO dic_noveltype(DM, MC) VALUES ('01', '玄幻')")));
        for (const auto& [id, folder] : {std::pair<QString, QString>{"000001", "good"}, {"../../../../x", "bad"}})
            ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO book_novel(NovelID, NovelName, ListUrl, LB, bIsEnd) "
                                               "VALUES (?, ?, ?, '01', '0')"),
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
    program.start(testsupport::builtProgram(PELVORA_BINARY), {});
    ASSERT_TRUE(program.waitForStarted(30000));
    const auto requested = [&](const char* path) {
        for (const testsupport::FixtureRequest& r : server.requests()) {
            if (r.target.startsWith(path))
                return true;
        }
        return false;
    };
    const auto storedChapter = [&] {
        for (const QString& name : QDir(data + "/chm/000001").entryList({"*.htm"}, QDir::Files)) {
            QFile f(data + "/chm/000001/" + name);
            if (f.open(QIODevice::ReadOnly)) {
                const QByteArray bytes = f.readAll();
                if (bytes.contains(QStringLiteral("正文。").toUtf8()) || bytes.contains("\xD5\xFD\xCE\xC4"))
                    return bytes;
            }
        }
        return QByteArray();
    };
    const bool stored = waitUntil([&] { return !storedChapter().isEmpty(); }, 60000);
    QStringList seen;
    for (const testsupport::FixtureRequest& r : server.requests())
        seen << QString::fromUtf8(r.target);
    EXPECT_TRUE(stored) << "requests: " << seen.join(' ').toStdString() << " files: "
                        << QDir(data).entryList().join(' ').toStdString() << " "
                        << QDir(data + "/chm").entryList().join(' ').toStdString() << " "
                        << QDir(data + "/chm/000001").entryList().join(' ').toStdString() << " "
                        << program.readAllStandardError().right(2000).toStdString();
    waitUntil([] { return false; }, 1000);
    const QByteArray chapter = storedChapter();
    for (const char* active : {"alert", "onerror", "javascript:"})
        EXPECT_FALSE(chapter.contains(active)) << active;
    program.kill();
    program.waitForFinished(10000);
    EXPECT_FALSE(requested("/bad/"));
    EXPECT_FALSE(QFileInfo::exists(outer.file("a/x")));
    EXPECT_TRUE(QDir(outer.file("a")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot) == QStringList{"b"});
}
#endif
