/*
 * Checks whether anything names a display, and stands in for Qt's message handler while the
 * application object is made. Between watch() and done(), handler() copies non-fatal messages into
 * a list guarded by a mutex, while a fatal one prints the explanation and ends the process. done()
 * puts the earlier handler back and replays the list in its original order, so it has to follow
 * watch().
 */
#include "app/displaymissing.h"

#include <QMutex>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace app {

namespace {

// QMessageLogContext only points to its strings, so they are copied here to stay readable until
// done() replays them.
struct Held
{
    QtMsgType type;
    QByteArray category, file, function;
    int line;
    QString message;
};

QtMessageHandler qtHandler = nullptr;
QMutex heldLock;
std::vector<Held> held;

void handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Qt's end when no platform plugin could be made: the program's words instead of the plugin's lines and Qt's
    // abort; what Qt said before it (that it could not connect, which plugins there are) is dropped with it.
    if (type == QtFatalMsg) {
        DisplayMissing::say();
        // Ends the process at once, without static destructors or atexit handlers, before Qt can
        // reach its own abort.
        std::_Exit(1);
    }
    const QMutexLocker lock(&heldLock);
    held.push_back({type, context.category, context.file, context.function, context.line, message});
}

} // namespace

bool DisplayMissing::nothingToShowOn(const QStringList& arguments)
{
    // A variable that is set but empty counts as not set.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (!qEnvironmentVariableIsEmpty(name))
            return false;
    // What follows --webEngineArgs or -- is not looked at: "--webEngineArgs -platform=x" with all
    // three variables empty still gives true.
    for (const QString& argument : arguments) {
        if (argument == QLatin1String("--webEngineArgs") || argument == QLatin1String("--"))
            break;
        if (argument == QLatin1String("-platform") || argument == QLatin1String("--platform") ||
            argument.startsWith(QLatin1String("-platform=")) || argument.startsWith(QLatin1String("--platform=")))
            return false;
    }
    return true;
}

void DisplayMissing::say()
{
    const QString said = explanation(qEnvironmentVariable("DISPLAY"), qEnvironmentVariable("WAYLAND_DISPLAY"),
                                     qEnvironmentVariable("QT_QPA_PLATFORM"));
    std::fputs((said + QLatin1Char('\n')).toUtf8().constData(), stderr);
    std::fflush(stderr);
}

void DisplayMissing::watch()
{
    qtHandler = qInstallMessageHandler(handler);
}

void DisplayMissing::done()
{
    qInstallMessageHandler(qtHandler);
    std::vector<Held> said;
    {
        // Only the swap happens under the lock; the replay below runs without it, so no other
        // handler is called while it is held.
        const QMutexLocker lock(&heldLock);
        said.swap(held);
    }
    for (const Held& h : said) {
        const QMessageLogContext context(h.file.isEmpty() ? nullptr : h.file.constData(), h.line,
                                         h.function.isEmpty() ? nullptr : h.function.constData(),
                                         h.category.isEmpty() ? nullptr : h.category.constData());
        if (qtHandler)
            qtHandler(h.type, context, h.message);
        else
            qt_message_output(h.type, context, h.message);
    }
    qtHandler = nullptr;
}

QString DisplayMissing::explanation(const QString& display, const QString& wayland, const QString& platform)
{
    QString said;
    // The platform goes first, then DISPLAY before WAYLAND_DISPLAY: with ":0" and "wayland-0" and
    // no platform, the text names ":0".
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
