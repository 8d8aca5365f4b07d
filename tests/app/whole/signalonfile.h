// Sends a signal to the program the moment a file or folder appears: a kill, or a signal the program ends by, that
// lands at a point of its work found by the file system rather than by polling.
#pragma once

#include <QFile>
#include <QRegularExpression>
#include <QString>

#include <atomic>
#include <csignal>
#include <functional>
#include <poll.h>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace wholetest {

// Sends `signal` to the process on the `at`th entry named as `pattern` says that appears in the folder (by default a
// chapter page, or the temporary file a page is written in), from a thread of its own, so that it lands while that
// entry is being written (or the folder just made is being filled).
class SignalOnFile
{
public:
    SignalOnFile(const QString& folder, int at, const QString& pattern = QStringLiteral("^\\.?\\d+\\.htm(\\..*)?$"),
                 int signal = SIGKILL)
        : at_(at), files_(pattern), signal_(signal)
    {
        fd_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (fd_ >= 0)
            ::inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_CREATE | IN_MOVED_TO);
    }
    ~SignalOnFile()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (fd_ >= 0)
            ::close(fd_);
    }
    SignalOnFile(const SignalOnFile&) = delete;
    SignalOnFile& operator=(const SignalOnFile&) = delete;

    bool watching() const { return fd_ >= 0; }
    // `counts` (asked on the watching thread as each entry appears) leaves out the entries that appear while it says
    // no: the work the signal is meant for has not come yet (a page written at start-up before the run's own).
    void arm(pid_t pid, std::function<bool()> counts = {})
    {
        pid_ = pid;
        counts_ = std::move(counts);
        thread_ = std::thread([this] { run(); });
    }
    bool sent() const { return sent_; }

private:
    void run()
    {
        alignas(inotify_event) char buffer[8192];
        int seen = 0;
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + e->len);
                if (e->len == 0 || !files_.match(QString::fromLocal8Bit(e->name)).hasMatch())
                    continue;
                if (counts_ && !counts_())
                    continue;
                if (++seen == at_) {
                    // 0 (no program) would signal the whole group of the test run.
                    sent_ = pid_ > 0 && ::kill(pid_, signal_) == 0;
                    return;
                }
            }
        }
    }

    int fd_ = -1;
    int at_;
    QRegularExpression files_;
    int signal_;
    pid_t pid_ = 0;
    std::function<bool()> counts_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> sent_{false};
};

} // namespace wholetest
