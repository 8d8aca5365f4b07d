#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer in their own build folder and runs each for FUZZ_SECONDS (default
# 60: the charset target grew a page of ordinary text into one that overran the GB writer's old buffer in 8 to 18
# seconds on a busy machine) on the seed inputs in fuzz/corpus/. A crash, a sanitizer report or a failed check fails
# the run; the input that caused it is kept in the build folder. FUZZ_TARGETS names the targets to run (default: all).
set -euo pipefail
BUILD="${1:-build-fuzz}"
SECONDS_EACH="${FUZZ_SECONDS:-60}"
TARGETS="${FUZZ_TARGETS:-html links xml ini charset address expression httpanswer connection chm}"
JOBS="${JOBS:-3}"
if ! command -v clang++ >/dev/null 2>&1; then
  echo "make fuzz needs clang++ with libFuzzer (Debian: clang libclang-rt-14-dev)" >&2
  exit 1
fi
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DPELVORA_FUZZ=ON -DPELVORA_BUILD_TESTS=OFF -DPELVORA_BUILD_BENCH=OFF
fi
if ! grep -q "pelvora_fuzzers" "$BUILD/build.ninja"; then
  echo "the compiler has no libFuzzer: no fuzz targets" >&2
  exit 1
fi
fuzzers=()
for target in $TARGETS; do fuzzers+=("fuzz_$target"); done
cmake --build "$BUILD" --target "${fuzzers[@]}" -j "$JOBS"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
status=0
for target in $TARGETS; do
  corpus="$BUILD/corpus/$target"
  mkdir -p "$corpus" "$BUILD/crashes/$target"
  seeds=()
  [ -d "$ROOT/fuzz/corpus/$target" ] && seeds=("$ROOT/fuzz/corpus/$target")
  echo "== fuzz_$target (${SECONDS_EACH}s)"
  if ! "$BUILD/fuzz/fuzz_$target" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=4096 \
      -artifact_prefix="$BUILD/crashes/$target/" "$corpus" "${seeds[@]}" 2>"$BUILD/fuzz_$target.log"; then
    tail -40 "$BUILD/fuzz_$target.log" >&2
    status=1
  else
    grep -E "^(Done|#[0-9]+ +DONE)" "$BUILD/fuzz_$target.log" | tail -1 || true
  fi
done
exit $status
