#include "app/commandline.h"

#include <QLoggingCategory>
#include <QUrl>

#include <algorithm>

namespace app {

QString CommandLine::version()
{
    return QStringLiteral(PELVORA_VERSION);
}

namespace {

QString usage()
{
    return QStringLiteral(
               "用法: pelvora [网址 | addnew 网址]\n"
               "Pelvora %1：网络小说下载阅读器。\n\n"
               "  网址, addnew 网址   打开“新增小说”对话框并填入此 http/https 网址（也可写成\n"
               "                      pelvora-addnew:网址）；程序已在同一数据文件夹上运行时，\n"
               "                      交给正在运行的程序。\n"
               "  --help, -h          显示本说明后退出。\n"
               "  --version, -v       显示版本后退出。\n"
               "  --webEngineArgs …   其后的参数交给网页引擎。\n\n"
               "环境变量:\n"
               "  PELVORA_HOME        数据文件夹（默认 $XDG_DATA_HOME/pelvora，通常为 ~/.local/share/pelvora）。\n"
               "  %2=1 在终端显示网页引擎的消息。\n")
        .arg(CommandLine::version(), CommandLine::engineLogVariable());
}

// Qt's own options, taken by the application object ("--name" is read as "-name"); those of the first list take
// a value as the next argument.
const char* const kQtOptionsWithValue[] = {
    "platform",  "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry", "geometry", "qwindowicon",
    "icon",      "qwindowtitle",       "title",         "session", "display",         "name",     "style",
    "stylesheet"};
const char* const kQtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};

// The length of the Qt option at the argument (1, or 2 with its value); 0 when it is none.
int qtOption(const QStringList& arguments, qsizetype at)
{
    QString name = arguments.at(at).mid(arguments.at(at).startsWith(QLatin1String("--")) ? 2 : 1);
    if (name.startsWith(QLatin1String("qmljsdebugger=")))
        return 1;
    const qsizetype equals = name.indexOf(QLatin1Char('='));
    const bool valueJoined = equals > 0;
    if (valueJoined)
        name.truncate(equals);
    for (const char* option : kQtOptionsWithValue) {
        if (name == QLatin1String(option))
            return valueJoined ? 1 : (at + 1 < arguments.size() ? 2 : 0);
    }
    for (const char* flag : kQtFlags) {
        if (name == QLatin1String(flag) && !valueJoined)
            return 1;
    }
    return 0;
}

} // namespace

bool CommandLine::inHandoffScheme(const QString& text)
{
    return text.trimmed().startsWith(handoffScheme() + QLatin1Char(':'), Qt::CaseInsensitive);
}

QString CommandLine::webAddressOf(const QString& argument)
{
    QString address = argument.trimmed();
    if (inHandoffScheme(address)) {
        address = address.mid(handoffScheme().size() + 1);
        // "pelvora-addnew:https%3A%2F%2F…": a bookmark that encoded the page's address.
        if (address.startsWith(QLatin1String("http%3A"), Qt::CaseInsensitive) ||
            address.startsWith(QLatin1String("https%3A"), Qt::CaseInsensitive))
            address = QUrl::fromPercentEncoding(address.toUtf8());
    }
    const bool web = address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
                     address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    const bool control = std::any_of(address.begin(), address.end(), [](QChar c) { return c.unicode() < 0x20; });
    if (!web || control || address.section(QLatin1String("://"), 1).isEmpty())
        return {};
    return address;
}

namespace {

// The word after an addnew line's address that would make a second address of it, or null: words after the address
// belong to a title ("address||title" split at its blanks), never to another address taken with the first for one.
QString secondAddressOf(const QStringList& arguments)
{
    if (arguments.size() > 2 && arguments.first().size() == 6 && !arguments.at(1).contains(QLatin1String("||")) &&
        !arguments.at(2).startsWith(QLatin1String("||")))
        return arguments.at(2);
    return {};
}

} // namespace

QString CommandLine::addNewText(const QStringList& arguments)
{
    if (arguments.isEmpty() || !arguments.first().toLower().startsWith(QLatin1String("addnew")))
        return {};
    const QString first = arguments.first();
    if (!secondAddressOf(arguments).isNull())
        return {};
    if (first.size() == 6) {
        QString address = arguments.mid(1).join(QLatin1Char(' '));
        if (address.size() >= 2 && address.startsWith(QLatin1Char('"')) && address.endsWith(QLatin1Char('"')))
            address = address.mid(1, address.size() - 2);
        // What the launcher passes for the program's scheme: the web address inside it, or nothing at all.
        if (inHandoffScheme(address))
            return webAddressOf(address);
        return address;
    }
    // One word: the 7th character and the last one are separators around the address.
    const QString line = arguments.join(QLatin1Char(' '));
    return line.size() > 8 ? line.mid(7, line.size() - 8) : QString(QLatin1String(""));
}

namespace {

// Why an address handed in is not taken (null when it is): not a web address, or longer than any the program takes.
QString addressFault(const QString& address)
{
    if (CommandLine::webAddressOf(address).isNull())
        return QStringLiteral("不是 http/https 网址“%1”").arg(address.left(200));
    if (address.trimmed().size() > CommandLine::kMaxAddressLength)
        return QStringLiteral("网址太长（%1 个字符，最多 %2 个）")
            .arg(address.trimmed().size())
            .arg(CommandLine::kMaxAddressLength);
    return {};
}

} // namespace

QString CommandLine::answer(const QStringList& arguments, int* status)
{
    if (status)
        *status = 0;
    if (arguments.isEmpty())
        return {};
    const auto refuse = [status](const QString& said) {
        if (status)
            *status = 2;
        return QStringLiteral("pelvora: ") + said + QStringLiteral("\n\n") + usage();
    };
    // Qt's own options come first on a command line ("pelvora -style fusion --help"): what the program is asked
    // begins after them.
    qsizetype start = 0;
    while (start < arguments.size() && arguments.at(start).startsWith(QLatin1Char('-')) &&
           arguments.at(start) != QLatin1String("--webEngineArgs") && arguments.at(start) != QLatin1String("--")) {
        const int taken = qtOption(arguments, start);
        if (taken == 0)
            break;
        start += taken;
    }
    if (start > 0)
        return answer(arguments.mid(start), status);
    const QString& first = arguments.first();
    if (first == QLatin1String("--version") || first == QLatin1String("-v"))
        return QStringLiteral("Pelvora ") + version() + QLatin1Char('\n');
    if (first == QLatin1String("--help") || first == QLatin1String("-h"))
        return usage();
    // Whatever follows addnew is the address (and the page's title after "||"), dashes and all: a web address, or the
    // line is refused, as an addnew with nothing after it is (it would start the program as if it had not been
    // given); the program's scheme carries nothing but a web address.
    if (first.toLower().startsWith(QLatin1String("addnew"))) {
        if (const QString second = secondAddressOf(arguments); !second.isNull())
            return refuse(QStringLiteral("无法识别的参数“%1”").arg(second));
        const QString handed = addNewText(arguments);
        const QString after = arguments.mid(1).join(QLatin1Char(' '));
        if (handed.trimmed().isEmpty() && after.trimmed().isEmpty())
            return refuse(QStringLiteral("addnew 后面缺少要新增的小说的网址"));
        if (handed.isNull())
            return refuse(QStringLiteral("不是 http/https 网址“%1”").arg(after));
        if (const QString fault = addressFault(handed.section(QStringLiteral("||"), 0, 0)); !fault.isEmpty())
            return refuse(fault);
        return {};
    }
    qsizetype addresses = 0;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("--webEngineArgs") || argument == QLatin1String("--"))
            break;
        if (!argument.startsWith(QLatin1Char('-'))) {
            // One address to add, nothing else: another word would start the program as if none were given.
            if (webAddressOf(argument).isNull() || ++addresses > 1)
                return refuse(QStringLiteral("无法识别的参数“%1”").arg(argument));
            if (const QString fault = addressFault(webAddressOf(argument)); !fault.isEmpty())
                return refuse(fault);
            continue;
        }
        if (const int taken = qtOption(arguments, i); taken > 0) {
            i += taken - 1;
            continue;
        }
        return refuse(QStringLiteral("无法识别的选项“%1”").arg(argument));
    }
    return {};
}

namespace {

QtMessageHandler beforeQuiet = nullptr;

// The web engine's one line of its own on the terminal when its sandbox is off (as root the program turns it off):
// "Sandboxing disabled by user.", told on Qt's default channel, which the program's own messages share.
void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtInfoMsg && message == QLatin1String("Sandboxing disabled by user."))
        return;
    if (beforeQuiet)
        beforeQuiet(type, context, message);
}

} // namespace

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
    static bool installed = false;
    if (!installed) {
        installed = true;
        beforeQuiet = qInstallMessageHandler(quietHandler);
    }
    return true;
}

} // namespace app
