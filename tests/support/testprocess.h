// How a test program shares its process among its cases (tests/testentries.cmake): by default a suite's cases run
// one after another in one process; a case that must not (it changes what the whole process shares, sends a signal,
// kills, or starts the whole program) says so beside its code:
//
//     PELVORA_OWN_PROCESS("KillTest.*");          // every case of the suite
//     PELVORA_OWN_PROCESS("Guard.TwoStarts*");    // some of them
//
// The pattern is a GoogleTest filter pattern (* any text, ? one character) over "Suite.Case".
#pragma once

namespace testsupport {

// Notes a pattern of cases that run in a process of their own; returns true so a static can hold it.
bool markOwnProcess(const char* pattern);

// With --pelvora_list_own_process among the arguments, prints the noted patterns one a line and returns true: the
// program then ends without running anything.
bool listOwnProcess(int argc, char** argv);

// Where PELVORA_TEST_CASE_TIMEOUT gives a number of seconds, a case that runs longer ends the process, naming the
// case: the cases of one process keep each the limit they had alone.
void watchCaseTimes();

} // namespace testsupport

#define PELVORA_OWN_PROCESS_JOIN2(a, b) a##b
#define PELVORA_OWN_PROCESS_JOIN(a, b) PELVORA_OWN_PROCESS_JOIN2(a, b)
#define PELVORA_OWN_PROCESS(pattern)                                                                                   \
    [[maybe_unused]] static const bool PELVORA_OWN_PROCESS_JOIN(pelvoraOwnProcess_, __COUNTER__) =                     \
        ::testsupport::markOwnProcess(pattern)
