// Pure work over a large text (parsing a contents page of tens of thousands of links) runs on a worker thread while
// the window thread keeps turning, so the window never freezes for it. The work must touch nothing the window
// thread may use meanwhile: it takes copies and hands back its results when it is done.
#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

namespace core {

// Work started on a worker thread now and collected later, while the window thread goes on with what neither reads
// what the work writes nor writes what it reads. Without an application object the work runs in the constructor.
class AsideWork
{
public:
    explicit AsideWork(const std::function<void()>& work);
    // Waits for the work (without turning the window) when finish() was not called.
    ~AsideWork();
    AsideWork(const AsideWork&) = delete;
    AsideWork& operator=(const AsideWork&) = delete;
    // Returns when the work is done, calling `yield` every few milliseconds meanwhile (none: just waits). In a task
    // with a yield, the task waits without holding the thread until the work's end takes it up.
    void finish(const std::function<void()>& yield);
    // True once the work has ended (at once when it ran in the constructor).
    bool done() const;
    // Returns when the work is done, from any thread; the worker itself is let go by finish() or the destructor, on
    // the thread that started it.
    void wait() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

// Runs `work` on a worker thread and returns when it is done; meanwhile `yield` is called every few milliseconds (in
// a task, the task waits without holding the thread instead). Without an application object or a yield, the work
// runs right here.
void runAside(const std::function<void()>& work, const std::function<void()>& yield);
// The same for work over a text of `textSize` characters: a short text is done right here, sooner than a thread
// could start.
void runAside(const std::function<void()>& work, const std::function<void()>& yield, qsizetype textSize);
// The same, with `meanwhile` run here while the worker runs (after `work` when the work runs right here): for work
// of the window thread that neither reads what `work` writes nor writes what it reads.
void runAside(const std::function<void()>& work, const std::function<void()>& meanwhile,
              const std::function<void()>& yield, qsizetype textSize);

// Runs `work(from, to)` over the ranges of [0, count) on several worker threads at once and returns when all are
// done, calling `yield` meanwhile: for work on each item of a long list that reads only its own item and writes
// only its own slot (a list written by index must be detached before). A short list, or no application object, is
// done right here, yielding between pieces; without a yield, in one range.
void runAsideInRanges(qsizetype count, const std::function<void(qsizetype from, qsizetype to)>& work,
                      const std::function<void()>& yield);

// The same for a thread that has no window to turn (a worker's own work): returns when all ranges are done. A short
// list is done right here.
void runInRanges(qsizetype count, const std::function<void(qsizetype from, qsizetype to)>& work);
// The same in pieces of `piece` items, each handed to whichever thread is free next, on a thread for each core: for
// many small items that are mostly the kernel's work (reading a novel's pages), where one range per thread would
// leave the others waiting on the slowest, and a thread that waits for a processor on a busy machine holds back only
// its own piece.
void runInPieces(qsizetype count, qsizetype piece, const std::function<void(qsizetype from, qsizetype to)>& work);

} // namespace core
