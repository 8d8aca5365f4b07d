// The real program started where no window can show: it says so in its own words, after Qt's lines, and ends with
// status 1 rather than Qt's abort.
#include "support/tempdatadir.h"
#include "support/testfolders.h"
#include "support/testprocess.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#ifdef PELVORA_BINARY
// It starts the real program: a process of its own.
PELVORA_OWN_PROCESS("NoDisplay.*");

TEST(NoDisplay, TheProgramSaysWhatIsMissingInItsOwnWords)
{
    // A display number no server holds here.
    int free = 4321;
    while (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(free)))
        ++free;
    const struct
    {
        QString display;
        const char* said;
    } cases[] = {
        {QString(), "Pelvora：没有可用的图形显示（环境变量 DISPLAY 和 WAYLAND_DISPLAY 都没有设置）。"},
        {QStringLiteral(":%1").arg(free), "Pelvora：无法连接到图形显示“:%1”（DISPLAY）。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.display.toStdString());
        testsupport::TempDataDir dir;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(name);
        if (!c.display.isEmpty())
            env.insert("DISPLAY", c.display);
        env.insert("PELVORA_HOME", dir.path());
        env.insert("XDG_CONFIG_HOME", dir.file("config"));
        env.insert("XDG_CACHE_HOME", dir.file("cache"));
        env.insert("LANG", "C.UTF-8");
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(testsupport::builtProgram(PELVORA_BINARY), {});
        ASSERT_TRUE(program.waitForFinished(60000));
        const QString said = QString::fromUtf8(program.readAllStandardError());
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << qPrintable(said);
        EXPECT_EQ(program.exitCode(), 1);
        QString expected = QString::fromUtf8(c.said);
        expected.replace(QStringLiteral("%1"), QString::number(free));
        EXPECT_TRUE(said.contains(expected)) << qPrintable(said);
        EXPECT_TRUE(said.contains(QStringLiteral("本程序需要图形桌面"))) << qPrintable(said);
        // Nothing of the data folder was made: the program never started.
        EXPECT_FALSE(QFile::exists(dir.file("pim.mdb")));
    }
}
#endif
