/*
 * Checks the lines of the environment report, first the ones made from given versions and system
 * facts, then the network line, which needs a real fetch. The network cases write the page to
 * fetch into the settings, start the report and turn the event loop until its finished signal
 * brings the text. Loopback servers play the site that answers, the one that fails and the one
 * that stays silent, so no outside network is needed.
 */
#include "core/messagesink.h"
#include "core/programcontext.h"
#include "core/library/settingsstore.h"
#include "core/system/osinfo.h"
#include "support/fixtureserver.h"
#include "support/tempdatadir.h"
#include "support/waitfor.h"
#include "tools/environmentreport.h"

#include <QNetworkAccessManager>
#include <QTcpServer>

#include <gtest/gtest.h>

using tools::EnvironmentReport;

TEST(EnvironmentLines, VersionsAndEngines)
{
    // Parts compare as numbers: as text "10.0" would sort before "5.5".
    EXPECT_EQ(EnvironmentReport::compareVersions(QStringLiteral("10.0"), QStringLiteral("5.5")), 1);
    // The second part decides, 0 against 5; the large third part does not count.
    EXPECT_EQ(EnvironmentReport::compareVersions(QStringLiteral("5.00.3700"), QStringLiteral("5.5")), -1);
    // A missing part counts as zero.
    EXPECT_EQ(EnvironmentReport::compareVersions(QStringLiteral("6.2"), QStringLiteral("6.2.0")), 0);
    EXPECT_EQ(EnvironmentReport::toolkitLine(QStringLiteral("6.4.2")), QStringLiteral("Qt版本号：6.4.2"));
    EXPECT_EQ(EnvironmentReport::toolkitLine(QStringLiteral("5.15.2")),
              QStringLiteral("Qt版本号：<font color=red>5.15.2</font>，版本过低，请使用Qt6.2以上"));
    // An unknown version is reported as too low, not passed over.
    EXPECT_TRUE(EnvironmentReport::toolkitLine(QString()).contains(QStringLiteral("版本过低")));
    EXPECT_EQ(EnvironmentReport::regexLine(), QStringLiteral("正则表达式：正常"));
    EXPECT_TRUE(EnvironmentReport::xmlLine().startsWith(QStringLiteral("libxml2版本号：2.")));
    EXPECT_TRUE(EnvironmentReport::librariesLine().contains(QStringLiteral("SQLite 3.")));

    testsupport::TempDataDir home;
    // The system's facts come from a file written here and a given kernel release, so the expected
    // line is the same on every machine.
    home.write(QStringLiteral("os-release"), "NAME=\"Debian\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
    const core::OsInfo info(home.file(QStringLiteral("os-release")), QStringLiteral("6.1.0-18-amd64"));
    EXPECT_TRUE(EnvironmentReport::osLine(info).startsWith(
        QStringLiteral("操作系统: Debian GNU/Linux 12 (bookworm)  6.1.0-18-amd64.")));
}

class EnvironmentNetwork : public ::testing::Test
{
protected:
    // A small time-out lets the page that never answers fail well within the 30 s that check()
    // waits.
    void SetUp() override { ctx.settings.NovelConnTimeOut = QStringLiteral("1"); }
    void testPage(const QString& url)
    {
        ASSERT_TRUE(core::WriteIniString(ctx, QStringLiteral("Main"), QStringLiteral("NetCheckUrl"), url));
    }
    // Members are built in this order: the folder must exist before the context takes its path,
    // and the report, which is given the context and the network manager, comes last and so goes
    // first.
    testsupport::TempDataDir home;
    core::ProgramContext ctx{home.path()};
    // The whole report once the check has ended.
    QString check()
    {
        QString done;
        QObject frame; // the report outlives this call: the connection goes with it
        QObject::connect(&report, &EnvironmentReport::finished, &frame, [&](const QString& text) { done = text; });
        report.start();
        // The answer must come later through the event loop; a caller can then show the interim
        // text before it.
        EXPECT_TRUE(done.isEmpty()) << "the check answered from inside start()";
        EXPECT_TRUE(testsupport::waitFor([&] { return !done.isEmpty(); }, 30000));
        return done;
    }
    QString networkLine()
    {
        const QString all = check();
        // Skips the label's five characters, the full-width colon included, and keeps what follows
        // it to the end of the report.
        return all.mid(all.indexOf(QStringLiteral("网络情况：")) + 5);
    }
    testsupport::FixtureServer server;
    QNetworkAccessManager nam;
    EnvironmentReport report{ctx, nam};
};

TEST_F(EnvironmentNetwork, FetchedPageMeansConnected)
{
    server.addBytes(QStringLiteral("/"), "<html>hello</html>");
    testPage(server.url(QStringLiteral("/")));
    EXPECT_EQ(report.testUrl(), server.url(QStringLiteral("/")));
    const QString first = check();
    EXPECT_TRUE(report.interim().endsWith(QStringLiteral("网络情况：<font color=blue>检测中，请稍候...</font>")));
    EXPECT_TRUE(first.endsWith(QStringLiteral("网络情况：网络连接正常"))) << qPrintable(first);
    EXPECT_EQ(check(), first) << "a second check gives the same report, not a longer one";
    // The program's one request: its browser User-Agent.
    EXPECT_TRUE(server.requests().first().headers.value("user-agent").contains("Chrome/"));
}

TEST_F(EnvironmentNetwork, FailuresAreRedLines)
{
    const QString red = QStringLiteral("<font color=red>网络连接不上，请连接网络或查看防火墙问题</font>");
    // Listening and closing again yields a port that was free a moment ago, so a connection to it
    // is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    testPage(QStringLiteral("http://127.0.0.1:%1/").arg(port));
    // Refused at once: the reason follows, in the words every fetch gives it.
    EXPECT_EQ(networkLine(), red + QStringLiteral("<br>错误说明:网站拒绝连接，请查看网络连接"));

    // An error status is no connection either.
    server.addStatus(QStringLiteral("/500"), 500);
    testPage(server.url(QStringLiteral("/500")));
    EXPECT_EQ(networkLine(), red + QStringLiteral("<br>错误说明:网站出错（HTTP 500）"));

    // No answer within the time-out: the red line alone.
    testsupport::FixtureResponse silent;
    silent.neverAnswer = true;
    server.add(QStringLiteral("/silent"), silent);
    testPage(server.url(QStringLiteral("/silent")));
    EXPECT_EQ(networkLine(), red);
}
