// Sanitizer defaults for a program or test built with PELVORA_SANITIZE; include it in exactly one file per executable.
// An executable that runs the web engine defines PELVORA_SANITIZE_WEB_ENGINE before including it.
#pragma once
#ifdef PELVORA_SANITIZE
#ifdef PELVORA_SANITIZE_WEB_ENGINE
// Chromium inside the system web engine frees some of its objects with another size than it allocated them with.
#define PELVORA_ASAN_WEB_ENGINE_OPTIONS ":new_delete_type_mismatch=0"
#else
#define PELVORA_ASAN_WEB_ENGINE_OPTIONS ""
#endif
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=1:abort_on_error=0:halt_on_error=1" PELVORA_ASAN_WEB_ENGINE_OPTIONS;
}
#ifdef PELVORA_LSAN_SUPPRESSIONS
// Leaks of system libraries (scripts/lsan.supp) are theirs; every other leak fails the run.
extern "C" const char* __lsan_default_options()
{
    return "suppressions=" PELVORA_LSAN_SUPPRESSIONS ":print_suppressions=0";
}
#endif
// Libraries stay loaded until exit: what an unloaded library (the software GL driver is unloaded when its context
// ends) still kept would otherwise be reported as a leak with no library to tell whose it is.
extern "C" int dlclose(void*)
{
    return 0;
}
extern "C" const char* __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}
#endif
