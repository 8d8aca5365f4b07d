// The programs the real program starts get the environment the user started it with, and nothing it set for itself
// (the web engine's flags, its sandbox switch as root, the graphics driver's options the engine sets, the Chinese
// locale written for the libraries before main).
#include "core/storage/database.h"
#include "support/environmentdump.h"
#include "support/fixtureserver.h"
#include "support/tempdatadir.h"
#include "support/testfolders.h"
#include "support/testprocess.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#ifdef PELVORA_BINARY
// Started under a desktop's locale that is not Chinese, with the user's settings to update every novel at start-up
// and power the machine off after it, the program hands `systemctl poweroff` exactly the environment it was given.
// It starts the real program: a process of its own.
PELVORA_OWN_PROCESS("StartedPrograms.*");

TEST(StartedPrograms, GetTheEnvironmentTheUserStartedTheProgramWith)
{
    testsupport::TempDataDir dir;
    testsupport::FixtureServer server;
    server.addBytes("/book/list.htm", "<html><body><a href='1.htm'>第一章</a></body></html>");
    server.addBytes("/book/1.htm", "<html><body><p>正文。</p></body></html>");
    ASSERT_TRUE(QFile::copy(testsupport::shareDir() + QStringLiteral("/pim.dat"), dir.file("pim.mdb")));
    QFile::setPermissions(dir.file("pim.mdb"), QFile::ReadOwner | QFile::WriteOwner);
    {
        core::Database db;
        ASSERT_TRUE(db.open(dir.file("pim.mdb")));
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO dic_noveltype(DM, MC) VALUES ('01', '玄幻')")));
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO book_novel(NovelID, NovelName, ListUrl, LB, bIsEnd) "
                                           "VALUES ('000001', '书', ?, '01', '0')"),
                            {server.url("/book/list.htm")}));
    }
    dir.write("book.ini", "[Main]\r\nbIsAutoAllReNew=1\r\nbIsAutoShutdown=1\r\n");
    testsupport::EnvironmentDump systemctl(dir.file("bin"), "systemctl");

    // What a desktop hands a program it starts, no more: as root the program switches the engine's sandbox off for
    // itself.
    QProcessEnvironment user;
    user.insert("PATH", dir.file("bin") + ":/usr/bin:/bin");
    user.insert("HOME", dir.path());
    user.insert("PELVORA_HOME", dir.path());
    user.insert("LANG", "C.UTF-8");
    user.insert("LANGUAGE", "en_US:en");
    user.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess program;
    program.setProcessEnvironment(user);
    program.start(testsupport::builtProgram(PELVORA_BINARY), {});
    ASSERT_TRUE(program.waitForStarted(30000));
    const std::string seen = systemctl.entries(120000);
    EXPECT_EQ(program.state(), QProcess::Running) << program.readAllStandardError().right(2000).toStdString();
    program.kill();
    program.waitForFinished(10000);
    EXPECT_EQ(seen, testsupport::EnvironmentDump::entriesOf(user));
}
#endif
