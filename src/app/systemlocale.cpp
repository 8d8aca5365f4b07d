#include "app/systemlocale.h"

#include <QLocale>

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

bool SystemLocale::makeQtChinese()
{
    if (!needsChinese(fromEnvironment()))
        return false;
    // LC_ALL outranks every other variable and LANGUAGE orders the translations Qt offers; both go back as they were.
    const char* const variables[] = {"LC_ALL", "LANGUAGE"};
    const char* const chinese[] = {"zh_CN.UTF-8", "zh_CN"};
    QByteArray saved[2];
    bool wasSet[2];
    for (int i = 0; i < 2; ++i) {
        wasSet[i] = qEnvironmentVariableIsSet(variables[i]);
        saved[i] = qgetenv(variables[i]);
        qputenv(variables[i], chinese[i]);
    }
    (void)QLocale::system().name(); // Qt reads the variables now, once, and keeps what it read
    for (int i = 0; i < 2; ++i) {
        if (wasSet[i])
            qputenv(variables[i], saved[i]);
        else
            qunsetenv(variables[i]);
    }
    // The locale widgets and Qt's own parts take when none is named (the file types' names among them), also should
    // Qt read the system's again later.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China));
    return true;
}

} // namespace app
