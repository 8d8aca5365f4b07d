// The program's first step, before any library's initialiser: the executable's .preinit_array entry that writes a
// Chinese locale into the environment the libraries read as they are loaded (SystemLocale::takeChinese). Linked into
// the program and into the executables that start as it does (the locale probe, the small-screen tests), never into
// a library: a process that does not call makeQtChinese() first thing would keep the written locale.
#pragma once

namespace app {

class LocaleFirst
{
public:
    // First thing in main(): SystemLocale::makeQtChinese() on what the first step wrote. True when Qt's system
    // locale is Chinese.
    static bool makeQtChinese();
};

} // namespace app
