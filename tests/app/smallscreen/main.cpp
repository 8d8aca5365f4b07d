// gtest main for the tests of a small screen: the application runs on an X server of its own whose one screen is
// 1024×600, the smallest a laptop of today has (or the size PELVORA_TEST_SCREEN names, "1280x1024"), without a window
// manager, under LANG=C.UTF-8. Without Xvfb the tests are skipped.
#include <QApplication>
#include <QByteArray>
#include <QList>
#include <QProcess>
#include <gtest/gtest.h>

#include <unistd.h>

#define PELVORA_SANITIZE_WEB_ENGINE
#include "core/sanitizerdefaults.h"

#include "smallscreen.h"

#include "app/localefirst.h"
#include "support/testprocess.h"

namespace {

bool startServer(QProcess& server)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return false;
    // Xvfb writes the display number it took to the pipe once it accepts clients.
    server.setProgram(QStringLiteral("Xvfb"));
    server.setArguments({QStringLiteral("-displayfd"), QString::number(fds[1]), QStringLiteral("-screen"),
                         QStringLiteral("0"),
                         QStringLiteral("%1x%2x24").arg(smallscreen::width).arg(smallscreen::height),
                         QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    server.setChildProcessModifier([fd = fds[0]] { ::close(fd); });
    server.start();
    ::close(fds[1]);
    QByteArray number;
    char c = 0;
    while (server.waitForStarted(30000) && ::read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(fds[0]);
    if (number.isEmpty())
        return false;
    qputenv("DISPLAY", ":" + number);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (testsupport::listOwnProcess(argc, argv))
        return 0;
    // The locale a bare system or a container has: Qt's own texts (the file dialog's sizes and dates) must come out
    // in Chinese all the same, as the program sets Qt up first thing (Qt Chinese whatever the locale the tests were
    // started under); the C library and what the tests start take C.UTF-8.
    app::LocaleFirst::makeQtChinese();
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
        qunsetenv(variable);
    qputenv("LANG", "C.UTF-8");
    testing::InitGoogleTest(&argc, argv);
    testsupport::watchCaseTimes();
    if (const QList<QByteArray> size = qgetenv("PELVORA_TEST_SCREEN").split('x');
        size.size() == 2 && size[0].toInt() > 0 && size[1].toInt() > 0) {
        smallscreen::width = size[0].toInt();
        smallscreen::height = size[1].toInt();
    }
    QProcess server;
    // Listing the tests needs no screen.
    if (testing::GTEST_FLAG(list_tests))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    else {
        smallscreen::serverStarted = startServer(server);
        if (!smallscreen::serverStarted)
            qputenv("QT_QPA_PLATFORM", "offscreen");
        else
            qunsetenv("QT_QPA_PLATFORM");
    }
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    if (server.state() != QProcess::NotRunning) {
        server.terminate();
        server.waitForFinished(5000);
    }
    return result;
}
