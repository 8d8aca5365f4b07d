#include "app/commandline.h"
#include "app/instanceguard.h"
#include "support/tempdatadir.h"
#include "support/waitfor.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <gtest/gtest.h>

using app::CommandLine;
using testsupport::waitFor;

TEST(CommandLine, OnlyTheAskingLinesAreAnswered)
{
    EXPECT_EQ(CommandLine::answer({"--version"}), "Pelvora " + CommandLine::version() + "\n");
    EXPECT_EQ(CommandLine::answer({"-v"}), CommandLine::answer({"--version"}));
    EXPECT_TRUE(CommandLine::answer({"--help"}).contains("PELVORA_ENGINE_LOG=1"));
    EXPECT_EQ(CommandLine::answer({"-h"}), CommandLine::answer({"--help"}));
    for (const QStringList& starts : {QStringList{}, QStringList{"addnew", "http://a.com/"},
                                      QStringList{"http://a.com/--help"}, QStringList{"addnew", "--version"}})
        EXPECT_TRUE(CommandLine::answer(starts).isNull()) << qPrintable(starts.join(' '));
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

    for (const QString& folder : {fresh, running}) {
        for (const QString& option : {QStringLiteral("--version"), QStringLiteral("--help")}) {
            QProcess program;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("PELVORA_HOME", folder);
            env.remove("DISPLAY");
            env.remove("QT_QPA_PLATFORM");
            program.setProcessEnvironment(env);
            program.start(PELVORA_BINARY, {option});
            ASSERT_TRUE(waitFor([&] { return program.state() == QProcess::NotRunning; }, 20000));
            EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().constData();
            EXPECT_EQ(QString::fromUtf8(program.readAllStandardOutput()), CommandLine::answer({option}));
        }
    }
    EXPECT_FALSE(QFileInfo::exists(fresh));
    waitFor([] { return false; }, 200);
    EXPECT_TRUE(handed.isEmpty());
}
#endif
