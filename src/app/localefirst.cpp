#include "app/localefirst.h"

#include "app/systemlocale.h"

namespace app {

namespace {

// Written once, before the libraries' initialisers and main(); read once by main().
constinit SystemLocale::Taken taken;

// The dynamic loader calls the executable's pre-initialisers with the environment's array before any library's
// initialiser, the C library's own included, which then adopts this array as the process's environment.
__attribute__((no_sanitize("address", "undefined"))) void takeChineseFirst(int, char**, char** environment)
{
    SystemLocale::takeChinese(environment, taken);
}

__attribute__((section(".preinit_array"), used)) void (*const kFirstStep)(int, char**, char**) = takeChineseFirst;

} // namespace

bool LocaleFirst::makeQtChinese()
{
    return SystemLocale::makeQtChinese(taken);
}

} // namespace app
