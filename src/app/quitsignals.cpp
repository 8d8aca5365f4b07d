#include "app/quitsignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

namespace app {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP};

// The one thing a signal handler may reach: the write end of the pipe of the live QuitSignals (a signal is the
// process's, whatever object asked for it).
std::atomic<int> writeEnd{-1};
struct sigaction earlier[std::size(kSignals)];

void handle(int signal)
{
    const int saved = errno;
    const int fd = writeEnd.load();
    const unsigned char byte = static_cast<unsigned char>(signal);
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
    errno = saved;
}

} // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent)
{
    if (writeEnd.load() >= 0 || ::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &QuitSignals::drain);
    writeEnd.store(pipe_[1]);
    struct sigaction action = {};
    action.sa_handler = handle;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &action, &earlier[i]);
}

QuitSignals::~QuitSignals()
{
    if (!notifier_)
        return;
    delete notifier_;
    if (kept_) {
        // The handler stays, and so does the pipe it writes to: nothing reads it any more, and a byte written there
        // (the pipe does not block) is all a late signal does. The pipe goes with the process.
        return;
    }
    for (size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &earlier[i], nullptr);
    writeEnd.store(-1);
    ::close(pipe_[0]);
    ::close(pipe_[1]);
}

void QuitSignals::drain()
{
    unsigned char bytes[64];
    for (;;) {
        const ssize_t n = ::read(pipe_[0], bytes, sizeof bytes);
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n; ++i)
            emit received(bytes[i]);
    }
}

} // namespace app
