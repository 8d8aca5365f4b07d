// Qt's own dates, sizes and names (a file dialog's columns and captions) follow the system locale, not the texts the
// program shows, so under a locale that is not Chinese (LANG=C.UTF-8 among them) they came out in English inside the
// Chinese window. Qt is told the locale is Chinese; the C library and the programs the program starts keep the
// user's. Qt reads the locale once, and the web engine's libraries make it read it as they are loaded, before main()
// runs: so where the locale is not Chinese the program starts itself again (the same process, exec) with the
// variables set, and puts them back as they were first thing in main().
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
    // First thing in main(): where the environment's locale is not Chinese, Qt takes its system locale from
    // zh_CN.UTF-8 (set for Qt's first look at the locale, which it keeps, and put back at once); the program image is
    // started again through `argv` for that when it can be, else Qt takes it where it has not looked yet. True when
    // Qt was made Chinese.
    static bool makeQtChinese(char** argv);
};

} // namespace app
