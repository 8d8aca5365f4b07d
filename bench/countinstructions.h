// Marks the stretch a benchmark measures for callgrind: run under `valgrind --tool=callgrind`, the costs of every
// thread are set to zero where a CountInstructions is made and written out (a part file of its own) where it ends,
// so a before/after comparison leaves out the benchmark's own setting up. Outside callgrind it costs nothing.
#pragma once

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define PELVORA_CALLGRIND_ZERO() CALLGRIND_ZERO_STATS
#define PELVORA_CALLGRIND_DUMP() CALLGRIND_DUMP_STATS
#else
#define PELVORA_CALLGRIND_ZERO() ((void)0)
#define PELVORA_CALLGRIND_DUMP() ((void)0)
#endif

class CountInstructions
{
public:
    CountInstructions() { PELVORA_CALLGRIND_ZERO(); }
    ~CountInstructions() { PELVORA_CALLGRIND_DUMP(); }
    CountInstructions(const CountInstructions&) = delete;
    CountInstructions& operator=(const CountInstructions&) = delete;
};
