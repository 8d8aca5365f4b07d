#include "app/displaymissing.h"

#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace app {

namespace {

QtMessageHandler qtHandler = nullptr;

void handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (qtHandler)
        qtHandler(type, context, message);
    // Qt's end when no platform plugin could be made: after its lines, ours, and an end that is no crash.
    if (type != QtFatalMsg)
        return;
    const QString said = DisplayMissing::explanation(qEnvironmentVariable("DISPLAY"),
                                                     qEnvironmentVariable("WAYLAND_DISPLAY"),
                                                     qEnvironmentVariable("QT_QPA_PLATFORM"));
    std::fputs(("\n" + said + "\n").toUtf8().constData(), stderr);
    std::fflush(stderr);
    std::_Exit(1);
}

} // namespace

void DisplayMissing::watch()
{
    qtHandler = qInstallMessageHandler(handler);
}

void DisplayMissing::done()
{
    qInstallMessageHandler(qtHandler);
    qtHandler = nullptr;
}

QString DisplayMissing::explanation(const QString& display, const QString& wayland, const QString& platform)
{
    QString said;
    if (!platform.isEmpty())
        said = QStringLiteral("Pelvora：无法按 QT_QPA_PLATFORM=“%1”打开图形界面。").arg(platform);
    else if (display.isEmpty() && wayland.isEmpty())
        said = QStringLiteral("Pelvora：没有可用的图形显示（环境变量 DISPLAY 和 WAYLAND_DISPLAY 都没有设置）。");
    else if (!display.isEmpty())
        said = QStringLiteral("Pelvora：无法连接到图形显示“%1”（DISPLAY）。").arg(display);
    else
        said = QStringLiteral("Pelvora：无法连接到图形显示“%1”（WAYLAND_DISPLAY）。").arg(wayland);
    return said + QStringLiteral("本程序需要图形桌面：请在桌面会话中启动它；远程登录时请打开 X 转发（ssh -X），"
                                 "或确认该显示正在运行且允许本用户使用。");
}

} // namespace app
