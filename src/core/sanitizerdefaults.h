// Sanitizer defaults for a program or test built with PELVORA_SANITIZE; include it in exactly one file per executable.
#pragma once
#ifdef PELVORA_SANITIZE
// Qt, fontconfig and the web engine keep caches alive until exit on purpose, so leak reports would only show theirs.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0:abort_on_error=0:halt_on_error=1";
}
extern "C" const char* __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}
#endif
