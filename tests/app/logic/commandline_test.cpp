#include "app/commandline.h"
#include "app/instanceguard.h"
#include "support/tempdatadir.h"
#include "support/testfolders.h"
#include "support/testprocess.h"
#include "support/waitfor.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <gtest/gtest.h>

using app::CommandLine;
using testsupport::waitFor;

// It starts the real program: a process of its own.
PELVORA_OWN_PROCESS("CommandLine.TheProgramPrintsAndEnds");

TEST(CommandLine, OnlyTheAskingLinesAreAnswered)
{
    EXPECT_EQ(CommandLine::answer({"--version"}), "Pelvora " + CommandLine::version() + "\n");
    EXPECT_EQ(CommandLine::answer({"-v"}), CommandLine::answer({"--version"}));
    EXPECT_TRUE(CommandLine::answer({"--help"}).contains("PELVORA_ENGINE_LOG=1"));
    EXPECT_EQ(CommandLine::answer({"-h"}), CommandLine::answer({"--help"}));
    // Qt's own options come first on a command line: the program's question after them is answered the same.
    for (const QStringList& asking : {QStringList{"-style", "fusion", "--help"}, QStringList{"-platform", "offscreen",
                                      "--version"}, QStringList{"--platform=xcb", "-reverse", "-h"}}) {
        int asked = -1;
        EXPECT_EQ(CommandLine::answer(asking, &asked), CommandLine::answer(asking.mid(asking.size() - 1)))
            << qPrintable(asking.join(' '));
        EXPECT_EQ(asked, 0);
    }
    int status = -1;
    for (const QStringList& starts :
         {QStringList{}, QStringList{"addnew", "http://a.com/"}, QStringList{"http://a.com/--help"},
          QStringList{"addnew", "\"https://a.com/1/||书名\""},
          QStringList{"addnew:http://a.com/1/||书名_站;"}, QStringList{"-platform", "offscreen"},
          // A title after the address, split at its blanks.
          QStringList{"addnew", "https://a.com/1/||我的", "小说"}, QStringList{"addnew", "https://a.com/1/", "||书名"},
          QStringList{"addnew", "http://a.com/" + QString(CommandLine::kMaxAddressLength - 13, 'x')},
          QStringList{"--platform", "xcb", "http://a.com/"}, QStringList{"-style=fusion", "-reverse"},
          QStringList{"--webEngineArgs", "--disable-gpu"}, QStringList{"--", "-weird"}}) {
        EXPECT_TRUE(CommandLine::answer(starts, &status).isNull()) << qPrintable(starts.join(' '));
        EXPECT_EQ(status, 0);
    }
    // An option the program does not know, or an argument that is no address it can add: the usage, and status 2
    // (a usage error), instead of a start that drops the argument.
    struct Wrong
    {
        QStringList line;
        QString said;
    };
    // A hand-off address of 10,038 characters, as a page's address can be made to grow.
    const QString overlong = "http://a.com/" + QString(10025, 'x');
    const QString tooLong = QStringLiteral("网址太长（10038 个字符，最多 2048 个）");
    for (const Wrong& wrong : {
             Wrong{{"--bogus"}, "无法识别的选项“--bogus”"},
             Wrong{{"-x"}, "无法识别的选项“-x”"},
             Wrong{{"http://a.com/", "--verbose"}, "无法识别的选项“--verbose”"},
             Wrong{{"-platform"}, "无法识别的选项“-platform”"},
             Wrong{{"--help=1"}, "无法识别的选项“--help=1”"},
             Wrong{{"-reverse=1"}, "无法识别的选项“-reverse=1”"},
             Wrong{{"ftp://x"}, "无法识别的参数“ftp://x”"},
             Wrong{{"-platform", "offscreen", "novel.htm"}, "无法识别的参数“novel.htm”"},
             Wrong{{"-style", "fusion", "--bogus"}, "无法识别的选项“--bogus”"},
             Wrong{{"-platform", "offscreen", "addnew", "ftp://x"}, "不是 http/https 网址“ftp://x”"},
             Wrong{{"http://a.com/", "http://b.com/"}, "无法识别的参数“http://b.com/”"},
             // A second address after addnew is refused as it is without it, never handed on with the first as one.
             Wrong{{"addnew", "http://a.com/", "http://b.com/"}, "无法识别的参数“http://b.com/”"},
             Wrong{{"pelvora-addnew:file:///etc/passwd"}, "无法识别的参数“pelvora-addnew:file:///etc/passwd”"},
             Wrong{{"addnew", "pelvora-addnew:ftp://x"}, "不是 http/https 网址“pelvora-addnew:ftp://x”"},
             // Whatever follows addnew is an address, or the line is refused: no empty dialog for it, and no start
             // that drops it.
             Wrong{{"addnew"}, "addnew 后面缺少要新增的小说的网址"},
             Wrong{{"addnew:"}, "addnew 后面缺少要新增的小说的网址"},
             Wrong{{"addnew", ""}, "addnew 后面缺少要新增的小说的网址"},
             Wrong{{"AddNew", " "}, "addnew 后面缺少要新增的小说的网址"},
             Wrong{{"addnew", "小说"}, "不是 http/https 网址“小说”"},
             Wrong{{"addnew", "ftp://x"}, "不是 http/https 网址“ftp://x”"},
             Wrong{{"addnew:ftp://x;"}, "不是 http/https 网址“ftp://x”"},
             Wrong{{"addnew", "--version"}, "不是 http/https 网址“--version”"},
             Wrong{{"AddNew", "-x"}, "不是 http/https 网址“-x”"},
             Wrong{{"addnew", overlong}, tooLong},
             Wrong{{"addnew", overlong + "||书名"}, tooLong},
             Wrong{{"addnew", "pelvora-addnew:" + overlong}, tooLong},
             Wrong{{overlong}, tooLong},
         }) {
        const QString said = CommandLine::answer(wrong.line, &status);
        EXPECT_EQ(status, 2) << qPrintable(wrong.line.join(' '));
        EXPECT_TRUE(said.startsWith("pelvora: " + wrong.said + "\n")) << qPrintable(said);
        EXPECT_TRUE(said.endsWith(CommandLine::answer({"--help"}))) << "followed by the usage";
    }
    for (const QStringList& starts : {QStringList{"pelvora-addnew:https://a.com/1/"},
                                      QStringList{"addnew", "pelvora-addnew:https%3A%2F%2Fa.com%2F1%2F"}}) {
        EXPECT_TRUE(CommandLine::answer(starts, &status).isNull()) << qPrintable(starts.join(' '));
        EXPECT_EQ(status, 0);
    }
}

TEST(CommandLine, EngineMessagesStayQuietUnlessAsked)
{
    const QByteArray savedFlags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    qunsetenv("PELVORA_ENGINE_LOG");
    EXPECT_TRUE(CommandLine::quietEngineUnlessAsked());
    EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), "--disable-gpu --log-level=3");
    EXPECT_FALSE(QLoggingCategory("js").isWarningEnabled());
    EXPECT_FALSE(QLoggingCategory("qt.webenginecontext").isInfoEnabled());

    QLoggingCategory::setFilterRules(QString());
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    qputenv("PELVORA_ENGINE_LOG", "1");
    EXPECT_FALSE(CommandLine::quietEngineUnlessAsked());
    EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), "--disable-gpu");
    EXPECT_TRUE(QLoggingCategory("js").isWarningEnabled());
    qunsetenv("PELVORA_ENGINE_LOG");
    if (savedFlags.isEmpty())
        qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    else
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", savedFlags);
}

#ifdef PELVORA_BINARY
// The real program, without a display: it prints, ends, makes no data folder and hands nothing to a running one.
TEST(CommandLine, TheProgramPrintsAndEnds)
{
    testsupport::TempDataDir dir;
    const QString fresh = dir.file("fresh");
    const QString running = dir.file("running");
    ASSERT_TRUE(QDir().mkpath(running));
    app::InstanceGuard first(running);
    ASSERT_TRUE(first.listen());
    QStringList handed;
    QObject::connect(&first, &app::InstanceGuard::handedOff, [&](const QString& text) { handed << text; });

    // Each line printed on the stream it belongs to, with its status; an unknown option gets the usage on standard
    // error and status 2.
    struct Case
    {
        QStringList line;
        int status;
    };
    for (const QString& folder : {fresh, running}) {
        for (const Case& c : {Case{{"--version"}, 0}, Case{{"--help"}, 0}, Case{{"--bogus"}, 2}, Case{{"ftp://x"}, 2},
                              Case{{"-style", "fusion", "--help"}, 0}, Case{{"-platform", "offscreen", "--version"}, 0},
                              Case{{"addnew", "ftp://x"}, 2}, Case{{"addnew"}, 2}, Case{{"addnew", ""}, 2},
                              Case{{"addnew", "小说"}, 2},
                              Case{{"http://a.com/", "http://b.com/"}, 2},
                              Case{{"addnew", "http://a.com/", "http://b.com/"}, 2},
                              Case{{"addnew", "http://a.com/" + QString(10025, 'x')}, 2}}) {
            QProcess program;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("PELVORA_HOME", folder);
            env.remove("DISPLAY");
            env.remove("QT_QPA_PLATFORM");
            program.setProcessEnvironment(env);
            program.start(testsupport::builtProgram(PELVORA_BINARY), c.line);
            ASSERT_TRUE(waitFor([&] { return program.state() == QProcess::NotRunning; }, 90000));
            EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
            const QString out = QString::fromUtf8(program.readAllStandardOutput());
            const QString err = QString::fromUtf8(program.readAllStandardError());
            EXPECT_EQ(program.exitCode(), c.status) << qPrintable(err);
            EXPECT_EQ(c.status == 0 ? out : err, CommandLine::answer(c.line));
            EXPECT_TRUE((c.status == 0 ? err : out).isEmpty()) << qPrintable(c.line.join(' ').left(80));
        }
    }
    EXPECT_FALSE(QFileInfo::exists(fresh));
    waitFor([] { return false; }, 200);
    EXPECT_TRUE(handed.isEmpty());
}
#endif
