// Work of one kind over the items of a long list (the chapter pages of an export, a build or an import) runs on
// every core, running ahead of the caller, who takes the results one by one in the list's order: the caller's own
// steps (status, stop, the database) stay in order on its thread, and the pages are never waited for in batches.
#pragma once

#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace core {

template <typename T> class OrderedWork
{
public:
    // Starts work(i) for every i in [0, count) on up to `threads` threads (0: one per core). The work is a function of
    // its item alone: it runs on several threads at once.
    OrderedWork(qsizetype count, std::function<T(qsizetype)> work, int threads = 0)
        : work_(std::move(work)), results_(size_t(count)), ready_(size_t(count), false)
    {
        if (threads <= 0)
            threads = int(qMax(1u, std::thread::hardware_concurrency()));
        threads = int(qMin<qsizetype>(threads, count));
        for (int t = 0; t < threads; ++t)
            pool_.emplace_back([this] { run(); });
    }
    // Stops the work not yet begun and waits for the work under way.
    ~OrderedWork()
    {
        stop_ = true;
        for (std::thread& t : pool_)
            t.join();
    }
    OrderedWork(const OrderedWork&) = delete;
    OrderedWork& operator=(const OrderedWork&) = delete;

    qsizetype count() const { return qsizetype(results_.size()); }
    // Waits for the result of item i and hands it over (once).
    T take(qsizetype i)
    {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return bool(ready_[size_t(i)]); });
        T result = std::move(*results_[size_t(i)]);
        results_[size_t(i)].reset();
        return result;
    }

private:
    void run()
    {
        for (qsizetype i = next_++; i < count() && !stop_; i = next_++) {
            T result = work_(i);
            {
                std::lock_guard lock(mutex_);
                results_[size_t(i)].emplace(std::move(result));
                ready_[size_t(i)] = true;
            }
            done_.notify_all();
        }
    }

    std::function<T(qsizetype)> work_;
    std::vector<std::optional<T>> results_;
    std::vector<char> ready_;
    std::atomic<qsizetype> next_{0};
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable done_;
    std::vector<std::thread> pool_;
};

} // namespace core
