// A test process that a signal from outside ends (SIGTERM, SIGHUP, SIGINT: another process, a script that names a
// number which is no longer its own) says on its error output which process sent it, with that process's command
// line and parent, and then ends as the signal ends it. What GoogleTest printed up to then stays: its lines go out as
// they are written, not with a buffer that the signal would drop.
#pragma once

#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace testsupport {

namespace detail {

// Only what a signal handler may call: write, open, read, close.
inline void writeText(const char* text)
{
    size_t n = 0;
    while (text[n])
        ++n;
    while (n > 0) {
        const ssize_t w = ::write(STDERR_FILENO, text, n);
        if (w <= 0)
            return;
        text += w;
        n -= size_t(w);
    }
}

inline void writeNumber(long long value)
{
    char digits[24];
    int i = sizeof digits - 1;
    digits[i] = '\0';
    const bool negative = value < 0;
    unsigned long long v = negative ? 0ULL - (unsigned long long)value : (unsigned long long)value;
    do {
        digits[--i] = char('0' + v % 10);
        v /= 10;
    } while (v && i > 1);
    if (negative)
        digits[--i] = '-';
    writeText(digits + i);
}

// The file's text with its NULs as blanks (a command line), at most a line's worth.
inline void writeProcFile(long long pid, const char* file)
{
    char path[64] = "/proc/";
    int at = 6;
    char digits[24];
    int d = 0;
    for (long long v = pid; v > 0 && d < 20; v /= 10)
        digits[d++] = char('0' + v % 10);
    while (d > 0)
        path[at++] = digits[--d];
    path[at++] = '/';
    for (const char* f = file; *f && at < 62; ++f)
        path[at++] = *f;
    path[at] = '\0';
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        writeText("(gone)");
        return;
    }
    char text[512];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) {
        writeText("(unreadable)");
        return;
    }
    for (ssize_t i = 0; i < n; ++i)
        if (text[i] == '\0' || text[i] == '\n')
            text[i] = ' ';
    text[n] = '\0';
    writeText(text);
}

inline void onEndingSignal(int signal, siginfo_t* info, void*)
{
    writeText("\n*** the test process got signal ");
    writeNumber(signal);
    if (info && info->si_code <= 0) { // sent by a process (kill, sigqueue, tgkill), not by the kernel
        writeText(" from process ");
        writeNumber(info->si_pid);
        writeText(" (uid ");
        writeNumber(info->si_uid);
        writeText("): ");
        writeProcFile(info->si_pid, "cmdline");
        writeText("; its status: ");
        writeProcFile(info->si_pid, "stat");
    }
    writeText("\n");
    // SA_RESETHAND has put the default back: the signal ends the process as it would have.
    ::raise(signal);
}

} // namespace detail

inline void reportEndingSignals()
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    struct sigaction action = {};
    action.sa_sigaction = detail::onEndingSignal;
    action.sa_flags = SA_SIGINFO | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(signal, &action, nullptr);
}

} // namespace testsupport
