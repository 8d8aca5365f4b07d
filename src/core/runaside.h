// Pure work over a large text (parsing a contents page of tens of thousands of links) runs on a worker thread while
// the window thread keeps turning, so the window never freezes for it. The work must touch nothing the window
// thread may use meanwhile: it takes copies and hands back its results when it is done.
#pragma once

#include <QtGlobal>

#include <functional>

namespace core {

// Runs `work` on a worker thread and returns when it is done; meanwhile `yield` is called every few milliseconds.
// Without an application object or a yield, the work runs right here.
void runAside(const std::function<void()>& work, const std::function<void()>& yield);
// The same for work over a text of `textSize` characters: a short text is done right here, sooner than a thread
// could start.
void runAside(const std::function<void()>& work, const std::function<void()>& yield, qsizetype textSize);
// The same, with `meanwhile` run here while the worker runs (after `work` when the work runs right here): for work
// of the window thread that neither reads what `work` writes nor writes what it reads.
void runAside(const std::function<void()>& work, const std::function<void()>& meanwhile,
              const std::function<void()>& yield, qsizetype textSize);

} // namespace core
