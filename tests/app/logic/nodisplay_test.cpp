// The real program started where no window can show: it says so in its own words alone (no line of Qt's platform
// plugin before them), and ends with status 1 rather than Qt's abort.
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
        QString platform;
        const char* said;
    } cases[] = {
        {QString(), QString(), "Pelvora：没有可用的图形显示（环境变量 DISPLAY 和 WAYLAND_DISPLAY 都没有设置）。"},
        {QStringLiteral(":%1").arg(free), QString(), "Pelvora：无法连接到图形显示“:%1”（DISPLAY）。"},
        // A platform Qt has no plugin for: Qt's list of the plugins it has stays off the terminal too.
        {QString(), QStringLiteral("nosuch"), "Pelvora：无法按 QT_QPA_PLATFORM=“nosuch”打开图形界面。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.display + c.platform).toStdString());
        testsupport::TempDataDir dir;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(name);
        if (!c.display.isEmpty())
            env.insert("DISPLAY", c.display);
        if (!c.platform.isEmpty())
            env.insert("QT_QPA_PLATFORM", c.platform);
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
        // The whole of what the program said: its own line and nothing else.
        EXPECT_EQ(said.toStdString(), (expected +
                                       QStringLiteral("本程序需要图形桌面：请在桌面会话中启动它；远程登录时请打开 X "
                                                      "转发（ssh -X），或确认该显示正在运行且允许本用户使用。\n"))
                                          .toStdString());
        EXPECT_TRUE(program.readAllStandardOutput().isEmpty());
        // Nothing of the data folder was made: the program never started.
        EXPECT_FALSE(QFile::exists(dir.file("pim.mdb")));
    }
}
#endif
