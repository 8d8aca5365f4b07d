// Waiting inside a run without freezing the window or spinning: the event loop runs (a task's thread goes back to
// it; elsewhere a local loop turns and the yield hook is called), and every turn the condition is tested.
#pragma once

#include <functional>

namespace core {
class ProgramContext;
}

namespace update {

// Returns once `done` is true; tested at once and then every `turnMs` milliseconds.
void waitTurns(core::ProgramContext& ctx, const std::function<bool()>& done, int turnMs = 20);

} // namespace update
