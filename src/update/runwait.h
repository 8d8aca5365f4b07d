// Waiting inside a run without freezing the window or spinning: the event loop runs, and every turn the yield hook
// is called and the condition tested.
#pragma once

#include <functional>

namespace core {
class ProgramContext;
}

namespace update {

// Returns once `done` is true; tested at once and then every `turnMs` milliseconds.
void waitTurns(core::ProgramContext& ctx, const std::function<bool()>& done, int turnMs = 20);

} // namespace update
