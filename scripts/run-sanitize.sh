#!/usr/bin/env bash
# Builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer in a build folder of their own and runs them;
# any sanitizer report fails the test that made it, and so the run. By default the tests that need no window run
# (SANITIZE_WIDGETS=1 adds the widget tests, which take several times as long). Arguments after the build folder go
# to ctest, as for scripts/run-tests.sh.
set -euo pipefail
BUILD="${1:-build-sanitize}"
JOBS="${JOBS:-$(( $(nproc) + 2 ))}"  # two more than cores, as make build runs (Makefile)
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
# clang (installed with the test packages) compiles the instrumented tests in half the time GCC takes; the program's
# build stays GCC's, so both compilers' sanitizers and warnings meet the code. A folder configured earlier keeps the
# compiler it has.
compilers=()
if command -v clang++ >/dev/null 2>&1 && command -v clang >/dev/null 2>&1; then
  compilers=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
fi
if [ ! -f "$BUILD/build.ninja" ] || [ ! -f "$BUILD/tests/CTestTestfile.cmake" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELVORA_SANITIZE=ON \
    -DPELVORA_BUILD_BENCH=OFF "${compilers[@]}"
fi
# The sanitizers' options are built into every test executable (src/core/sanitizerdefaults.h): a leak, a memory
# error or undefined behaviour ends the test with a failing status.
if [ "${SANITIZE_WIDGETS:-0}" = 1 ]; then
  cmake --build "$BUILD" -j "$JOBS"
  bash "$ROOT/scripts/run-tests.sh" "$BUILD" "${@:2}"
else
  cmake --build "$BUILD" -j "$JOBS" --target pelvora_headless_tests
  # The widget executables are not built here (ctest lists each as <name>_NOT_BUILT).
  bash "$ROOT/scripts/run-tests.sh" "$BUILD" -LE gui -E '_NOT_BUILT$' "${@:2}"
fi
