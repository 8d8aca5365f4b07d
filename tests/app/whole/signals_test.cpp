// SIGTERM and SIGHUP (a logout, a shutdown, a service manager) sent to the real program during an update: it ends as
// 退出 ends it. The run stops as 停止 stops it, what it stored is whole and nothing else is there, the lock and the
// socket go, and the program exits cleanly. A second signal while it ends (a desktop that asks twice) changes nothing.
#include "programfixture.h"

#include <atomic>
#include <csignal>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include "support/testprocess.h"

using wholetest::ProgramTest;

namespace {

class SignalTest : public ProgramTest, public ::testing::WithParamInterface<int>
{
};

} // namespace

// It starts the whole program and signals or kills it: a process of its own.
PELVORA_OWN_PROCESS("Signals/SignalTest.*");
PELVORA_OWN_PROCESS("Signals/TwoSignalsTest.*");

TEST_P(SignalTest, EndsTheProgramAsExitDoesDuringAnUpdate)
{
    constexpr int kChapters = 60;
    prepare(kChapters, 1);
    for (int k = 1; k <= kChapters; ++k)
        addChapter(k, QStringLiteral("第%1章的正文。").arg(k).repeated(50), 250); // slow answers: the run goes on
    start();
    // The run is under way: chapters came, and the lock and the socket are there.
    ASSERT_TRUE(
        testsupport::waitFor([&] { return chaptersAnswered() >= 3 || program.state() != QProcess::Running; }, 120000));
    ASSERT_EQ(program.state(), QProcess::Running);
    EXPECT_EQ(runFiles().size(), 2) << qPrintable(runFiles().join(' '));

    ASSERT_TRUE(signalProgram(GetParam()));
    ASSERT_TRUE(waitForEnd(120000)) << "the program did not end";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(runFiles().isEmpty()) << qPrintable(runFiles().join(' '));

    // Stopped: the run asked for no chapter after the signal beyond the one under way.
    const int answered = chaptersAnswered();
    EXPECT_LT(answered, kChapters);
    EXPECT_LE(site.requests().size(), answered + 3); // the contents page, the chapter in flight at most
    // Its rows are as a stopped run leaves them: a stored chapter has its page, whole; one not reached has none.
    int stored = 0;
    const QString folder = home.file("chm/" + wholetest::kNovel);
    for (const auto& r : rows()) {
        const bool page = QFile::exists(folder + QStringLiteral("/%1.htm").arg(r.id));
        EXPECT_EQ(page, r.words >= 0) << qPrintable(r.title);
        stored += r.words >= 0;
    }
    EXPECT_GE(stored, 1);
    EXPECT_LE(stored, answered);
    EXPECT_TRUE(cutPages().isEmpty()) << qPrintable(cutPages().join(' '));
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalTest, ::testing::Values(SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGHUP");
                         });

namespace {

// Signals the program again and again once its end is under way: from the moment its lock goes (it has closed its
// library and tears down its window, application and web engine) until it has exited, at once and then each
// millisecond, from a thread of its own. The signals go through a descriptor of the process, so none can reach
// another process that takes its number afterwards.
class SignalsWhileEnding
{
public:
    SignalsWhileEnding(const QString& folder, pid_t pid, int signal) : signal_(signal)
    {
        watch_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (watch_ >= 0)
            ::inotify_add_watch(watch_, QFile::encodeName(folder).constData(), IN_DELETE);
        process_ = int(::syscall(SYS_pidfd_open, pid, 0));
        if (ready())
            thread_ = std::thread([this] { run(); });
    }
    ~SignalsWhileEnding()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        for (int fd : {watch_, process_})
            if (fd >= 0)
                ::close(fd);
    }
    SignalsWhileEnding(const SignalsWhileEnding&) = delete;
    SignalsWhileEnding& operator=(const SignalsWhileEnding&) = delete;

    bool ready() const { return watch_ >= 0 && process_ >= 0; }
    // The signals that reached the process while it lived.
    int sent() const { return sent_; }

private:
    bool lockGone()
    {
        alignas(inotify_event) char buffer[4096];
        const ssize_t n = ::read(watch_, buffer, sizeof buffer);
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + e->len);
            if (e->len > 0 && QByteArray(e->name) == "pelvora.lock")
                return true;
        }
        return false;
    }
    void run()
    {
        pollfd lock{watch_, POLLIN, 0};
        while (!stop_) {
            if (::poll(&lock, 1, 100) > 0 && lockGone())
                break;
        }
        // The process's descriptor turns readable as it exits.
        pollfd ended{process_, POLLIN, 0};
        while (!stop_ && ::poll(&ended, 1, 0) == 0) {
            if (::syscall(SYS_pidfd_send_signal, process_, signal_, nullptr, 0) == 0)
                ++sent_;
            ::poll(&ended, 1, 1);
        }
    }

    int signal_;
    int watch_ = -1;
    int process_ = -1;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> sent_{0};
};

struct Twice
{
    int signal;
    bool duringRun;
};

class TwoSignalsTest : public ProgramTest, public ::testing::WithParamInterface<Twice>
{
};

} // namespace

// A second signal once the first's end is under way, sent from the moment the program has closed its library and let
// its lock go until it has exited (it tears down its window, application and web engine meanwhile): it finds the end
// under way and changes nothing. The exit status is the first's (0), never the signal's default action (143, 129).
TEST_P(TwoSignalsTest, SignalsWhileTheProgramEndsEndItAsTheFirstDid)
{
    const int sig = GetParam().signal;
    if (GetParam().duringRun) {
        constexpr int kChapters = 40;
        prepare(kChapters, 1);
        for (int k = 1; k <= kChapters; ++k)
            addChapter(k, QStringLiteral("第%1章的正文。").arg(k).repeated(50), 250); // slow answers: the run goes on
    } else {
        prepare(1, 1);
        addChapter(1, QStringLiteral("第1章的正文。"));
        openOnStoredChapter("<html><body>第1章的正文。</body></html>");
    }
    start();
    // Idle: the program's event loop runs (its lock says so). During a run: chapters came.
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            if (program.state() != QProcess::Running)
                return true;
            if (GetParam().duringRun)
                return chaptersAnswered() >= 3;
            const QList<QByteArray> lines = home.read("pelvora.lock").split('\n');
            return lines.size() > 4 && lines[4] == "ready";
        },
        120000));
    ASSERT_EQ(program.state(), QProcess::Running);
    SignalsWhileEnding again(home.path(), pid_t(program.processId()), sig);
    ASSERT_TRUE(again.ready());
    ASSERT_TRUE(signalProgram(sig));
    ASSERT_TRUE(waitForEnd(120000)) << "the program did not end";
    EXPECT_GE(again.sent(), 1) << "the program had ended before its lock went";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(runFiles().isEmpty()) << qPrintable(runFiles().join(' '));
}

INSTANTIATE_TEST_SUITE_P(Signals, TwoSignalsTest,
                         ::testing::Values(Twice{SIGTERM, false}, Twice{SIGHUP, false}, Twice{SIGTERM, true},
                                           Twice{SIGHUP, true}),
                         [](const ::testing::TestParamInfo<Twice>& info) {
                             return std::string(info.param.signal == SIGTERM ? "SIGTERM" : "SIGHUP") +
                                    (info.param.duringRun ? "DuringARun" : "Idle");
                         });
