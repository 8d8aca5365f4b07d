#include "app/commandline.h"

#include <QLoggingCategory>

namespace app {

QString CommandLine::version()
{
    return QStringLiteral(PELVORA_VERSION);
}

QString CommandLine::answer(const QStringList& arguments)
{
    if (arguments.isEmpty())
        return {};
    const QString& first = arguments.first();
    if (first == QLatin1String("--version") || first == QLatin1String("-v"))
        return QStringLiteral("Pelvora ") + version() + QLatin1Char('\n');
    if (first != QLatin1String("--help") && first != QLatin1String("-h"))
        return {};
    return QStringLiteral("用法: pelvora [网址 | addnew 网址]\n"
                          "Pelvora %1：网络小说下载阅读器。\n\n"
                          "  网址, addnew 网址   打开“新增小说”对话框并填入此 http/https 网址；\n"
                          "                      程序已在同一数据文件夹上运行时，交给正在运行的程序。\n"
                          "  --help, -h          显示本说明后退出。\n"
                          "  --version, -v       显示版本后退出。\n\n"
                          "环境变量:\n"
                          "  PELVORA_HOME        数据文件夹（默认 $XDG_DATA_HOME/pelvora，通常为 ~/.local/share/pelvora）。\n"
                          "  %2=1 在终端显示网页引擎的消息。\n")
        .arg(version(), engineLogVariable());
}

bool CommandLine::quietEngineUnlessAsked()
{
    const QByteArray asked = qgetenv(engineLogVariable().toLatin1().constData());
    if (!asked.isEmpty() && asked != "0")
        return false;
    // Chromium's own log: fatal messages only. Its helper processes take the level from the same flags.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--log-level"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags.isEmpty() ? QByteArray() : flags + ' ') + "--log-level=3");
    // The pages' script console and the engine's report of its graphics at start-up.
    QLoggingCategory::setFilterRules(QStringLiteral("js=false\nqt.webenginecontext=false"));
    return true;
}

} // namespace app
