// Qt's own dates, sizes and names (a file dialog's columns and captions) follow the system locale, not the texts the
// program shows, so under a locale that is not Chinese (LANG=C.UTF-8 among them) they came out in English inside the
// Chinese window. Qt is told the locale is Chinese; the C library and the programs the program starts keep the
// user's. A library that reads the locale before main() (the web engine's do) keeps Qt's system locale the
// environment's: the file dialog's columns are made Chinese on their own (FileDialogColumns).
#pragma once

#include <QByteArray>

namespace app {

class SystemLocale
{
public:
    // The locale name the environment gives messages (LC_ALL, else LC_MESSAGES, else LANG), "C" when none.
    static QByteArray fromEnvironment();
    // True when that locale is not a Chinese one.
    static bool needsChinese(const QByteArray& name);
    // Before the application object is made: where the environment's locale is not Chinese, Qt takes its system
    // locale from zh_CN.UTF-8 (set for Qt's first look at the locale, which it keeps, and put back at once).
    // True when it did.
    static bool makeQtChinese();
};

} // namespace app
