#include "app/systemlocale.h"

#include <QList>
#include <QLocale>

#include <iterator>
#include <unistd.h>

namespace app {

QByteArray SystemLocale::fromEnvironment()
{
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QByteArray value = qgetenv(variable);
        if (!value.isEmpty())
            return value;
    }
    return QByteArrayLiteral("C");
}

bool SystemLocale::needsChinese(const QByteArray& name)
{
    // Read without QLocale, which would take its first look at the system locale now.
    QByteArray language = name;
    for (char separator : {'_', '.', '@'}) {
        if (const qsizetype at = language.indexOf(separator); at >= 0)
            language.truncate(at);
    }
    return language != "zh";
}

namespace {

// Carries, into the program started again, what the variables were; "-" for one not set, else "+" and its value
// percent-encoded, comma-separated in the order of kVariables.
constexpr char kRestore[] = "PELVORA_LOCALE_RESTORE";
// LC_ALL outranks every other variable and LANGUAGE orders the translations Qt offers.
const char* const kVariables[] = {"LC_ALL", "LANGUAGE"};
const char* const kChinese[] = {"zh_CN.UTF-8", "zh_CN"};

QByteArray savedVariables()
{
    QList<QByteArray> parts;
    for (const char* variable : kVariables)
        parts << (qEnvironmentVariableIsSet(variable) ? '+' + qgetenv(variable).toPercentEncoding() : QByteArray("-"));
    return parts.join(',');
}

void restoreVariables(const QByteArray& saved)
{
    const QList<QByteArray> parts = saved.split(',');
    for (qsizetype i = 0; i < qsizetype(std::size(kVariables)); ++i) {
        const QByteArray part = parts.value(i);
        if (part.startsWith('+'))
            qputenv(kVariables[i], QByteArray::fromPercentEncoding(part.mid(1)));
        else
            qunsetenv(kVariables[i]);
    }
}

// Qt reads the variables now if it has not yet, and keeps what it read; then they go back as they were.
void takeChineseAndRestore(const QByteArray& saved)
{
    (void)QLocale::system().name();
    restoreVariables(saved);
    // The locale widgets and Qt's own parts take when none is named (the file types' names among them).
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China));
}

} // namespace

bool SystemLocale::makeQtChinese(char** argv)
{
    if (qEnvironmentVariableIsSet(kRestore)) {
        // Started again: the libraries have read the Chinese locale; what the program starts gets the user's.
        const QByteArray saved = qgetenv(kRestore);
        qunsetenv(kRestore);
        takeChineseAndRestore(saved);
        return true;
    }
    if (!needsChinese(fromEnvironment()))
        return false;
    const QByteArray saved = savedVariables();
    for (qsizetype i = 0; i < qsizetype(std::size(kVariables)); ++i)
        qputenv(kVariables[i], kChinese[i]);
    if (argv && argv[0]) {
        qputenv(kRestore, saved);
        ::execv("/proc/self/exe", argv);
        // Not started again (no /proc, or the image is gone): Qt takes Chinese where it has not looked yet.
        qunsetenv(kRestore);
    }
    takeChineseAndRestore(saved);
    return true;
}

} // namespace app
