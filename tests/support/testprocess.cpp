/*
 * Collects the patterns of cases that want a process of their own and prints them on request, and
 * ends a process whose running case overruns its limit. GoogleTest's events write the case and its
 * deadline under a mutex; a detached thread sleeps until these change or the deadline passes.
 */
#include "testprocess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

namespace {

// A static inside the function is built at the first call, so patterns can be added while other
// files' statics are still being set up, in whatever order.
std::vector<std::string>& ownProcessPatterns()
{
    static std::vector<std::string> patterns;
    return patterns;
}

// The watch outlives every static of the program (its thread may still wait as the process ends), so it is never
// destroyed.
struct CaseWatch
{
    std::mutex mutex;
    std::condition_variable changed;
    std::chrono::seconds limit{0};
    std::chrono::steady_clock::time_point deadline{};
    std::string running;
};

class CaseWatchListener : public testing::EmptyTestEventListener
{
public:
    explicit CaseWatchListener(CaseWatch* watch) : watch_(watch) {}

    void OnTestStart(const testing::TestInfo& info) override
    {
        std::lock_guard lock(watch_->mutex);
        watch_->running = std::string(info.test_suite_name()) + "." + info.name();
        watch_->deadline = std::chrono::steady_clock::now() + watch_->limit;
        watch_->changed.notify_all();
    }

    void OnTestEnd(const testing::TestInfo&) override
    {
        std::lock_guard lock(watch_->mutex);
        watch_->running.clear();
        watch_->changed.notify_all();
    }

private:
    CaseWatch* watch_;
};

[[noreturn]] void watchLoop(CaseWatch* watch)
{
    std::unique_lock lock(watch->mutex);
    for (;;) {
        if (watch->running.empty()) {
            watch->changed.wait(lock);
            continue;
        }
        const std::string running = watch->running;
        const auto deadline = watch->deadline;
        // The wait gives up the mutex, so a case may end and another start just as the time runs
        // out. Only the same name with the same deadline means an overrun; the deadline tells
        // apart two runs of one repeated case.
        if (watch->changed.wait_until(lock, deadline) == std::cv_status::timeout && watch->running == running &&
            watch->deadline == deadline) {
            // abort() need not flush stdio, so the output so far is pushed out first.
            std::fflush(stdout);
            std::fprintf(stderr, "\n%s did not end within its limit of %lld s: the process ends here.\n",
                         running.c_str(), static_cast<long long>(watch->limit.count()));
            std::fflush(stderr);
            std::abort();
        }
    }
}

} // namespace

bool markOwnProcess(const char* pattern)
{
    ownProcessPatterns().emplace_back(pattern);
    return true;
}

bool listOwnProcess(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--pelvora_list_own_process") == 0) {
            for (const std::string& pattern : ownProcessPatterns())
                std::printf("%s\n", pattern.c_str());
            return true;
        }
    }
    return false;
}

void watchCaseTimes()
{
    const char* given = std::getenv("PELVORA_TEST_CASE_TIMEOUT");
    const long seconds = given ? std::strtol(given, nullptr, 10) : 0;
    // Unset, zero, negative or non-numeric text leaves the cases unwatched.
    if (seconds <= 0 || testing::GTEST_FLAG(list_tests))
        return;
    auto* watch = new CaseWatch;
    watch->limit = std::chrono::seconds(seconds);
    testing::UnitTest::GetInstance()->listeners().Append(new CaseWatchListener(watch));
    std::thread(watchLoop, watch).detach();
}

} // namespace testsupport
