// Qt's own dates, sizes and names (a file dialog's columns and captions) follow the system locale, not the texts the
// program shows, so under a locale that is not Chinese (LANG=C.UTF-8 among them) they came out in English inside the
// Chinese window. Qt is told the locale is Chinese; the C library and the programs the program starts keep the
// user's. Qt reads the locale once, and the web engine's libraries make it read it as they are loaded, before main()
// runs. So the program's first step, before any library's initialiser (localefirst.cpp), writes a Chinese locale
// into the environment the libraries read, and main() puts the user's variables back first thing: one start of the
// image, whatever the locale.
#pragma once

#include <string_view>

namespace app {

class SystemLocale
{
public:
    // The locale name Qt takes for its own texts, read as Qt reads it (each argument the variable's value, null when
    // it is not set): LC_ALL, else LC_MESSAGES, else LANG, "C" when none is; where that is neither "C" nor "POSIX",
    // the first language LANGUAGE names wins when it says more than that name or something else
    // (LANG=zh_CN.UTF-8 with LANGUAGE=en_US:en is en_US; with LANGUAGE=zh it stays zh_CN.UTF-8).
    static std::string_view qtLocale(const char* lcAll, const char* lcMessages, const char* lang,
                                     const char* language);
    // True when that locale is not a Chinese one.
    static bool needsChinese(std::string_view name);

    // What the first step wrote into the environment's array: each slot it changed, with the entry ("NAME=value")
    // it holds now and the user's entry it held. Written before the libraries' initialisers, so it holds nothing
    // that needs constructing.
    struct Taken
    {
        struct Swap
        {
            char* now = nullptr;
            char* user = nullptr;
        };
        Swap swaps[2] = {};
        int count = 0;
        bool wanted = false; // Qt would not have taken a Chinese locale from the user's variables
    };

    // The first step, on the environment's own array (the one the C library adopts as the process's environment
    // while the libraries are initialised; it cannot grow then, so slots are rewritten): where Qt would not take a
    // Chinese locale for its texts (qtLocale) or for its dates and numbers (LC_ALL, else LC_TIME and the like, else
    // LANG), one slot becomes LC_ALL=zh_CN.UTF-8 (LC_ALL's own, else LANG's or another locale variable's,
    // else one of the shell's bookkeeping variables, which no library reads) and LANGUAGE's, when set, LANGUAGE=zh_CN.
    // Calls nothing that needs the C library or the sanitizers set up.
    static void takeChinese(char** environment, Taken& taken);

    // First thing in main(): Qt keeps the Chinese locale it read (read now if no library made it read yet) and the
    // user's variables go back as they were, for the C library and every program the program starts; Qt's default
    // locale is Chinese. Where the first step found no slot to write in, Qt takes Chinese where it has not looked
    // yet. True when Qt's system locale is Chinese.
    static bool makeQtChinese(const Taken& taken);
};

} // namespace app
