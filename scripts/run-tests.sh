#!/usr/bin/env bash
# Runs every test with CTest. Each suite of a test program is one CTest entry whose cases share a process; a case
# that needs a process of its own has an entry of its own (tests/testentries.cmake). Widget tests run on a pool of
# Xvfb displays, one entry per display at a time (ctest hands them out through a resource file); headless tests run
# beside them.
# TEST_JOBS (default: every core, and at least 4) limits how many entries run at once: a widget test spends most of
# its time waiting for its web engine and its timers, so on a small machine several run side by side. TEST_DISPLAYS
# how many displays the widget tests share (default: three quarters of the jobs, 1 to 4). Arguments after the build folder go to
# ctest (-R NAME runs some tests only). TEST_SHUFFLE=1 runs the tests in a random order and shuffles the cases within
# each entry (GoogleTest's seed from GTEST_RANDOM_SEED, else drawn and printed by each program), to show any test
# whose outcome rests on the order it runs in. PELVORA_TEST_EACH=1 runs every case in a process of its own, under its
# plain name (Suite.Case), to tell whether a failure rests on what an earlier case of its suite left behind.
set -euo pipefail
BUILD="${1:-build}"
JOBS="${TEST_JOBS:-$(nproc)}"
[ -n "${TEST_JOBS:-}" ] || [ "$JOBS" -ge 4 ] || JOBS=4
DISPLAYS="${TEST_DISPLAYS:-$((JOBS * 3 / 4))}"
[ "$DISPLAYS" -ge 1 ] || DISPLAYS=1
[ "$DISPLAYS" -le 4 ] || DISPLAYS=4
export QTWEBENGINE_DISABLE_SANDBOX=1
XVFB_PIDS=()
cleanup() { for p in "${XVFB_PIDS[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

ids=()
if command -v Xvfb >/dev/null 2>&1; then
  # Xvfb picks a free display itself (-displayfd), so runs side by side never share one.
  while [ "${#ids[@]}" -lt "$DISPLAYS" ]; do
    fifo="$(mktemp -u)"
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
    XVFB_PIDS+=($!)
    n=""
    read -r -t 10 n <"$fifo" || true
    rm -f "$fifo"
    [ -n "$n" ] || break
    ids+=("$n")
  done
fi
if [ "${#ids[@]}" -gt 0 ]; then
  export DISPLAY=":${ids[0]}"
else
  # No X server: widget tests run offscreen, where each process is a display of its own.
  export QT_QPA_PLATFORM=offscreen
  unset DISPLAY
  ids=($(seq 1 "$DISPLAYS"))
fi

cd "$BUILD"
resources="$(pwd)/test-displays.json"
{
  printf '{"version":{"major":1,"minor":0},"local":[{"display":['
  sep=""
  for id in "${ids[@]}"; do printf '%s{"id":"%s","slots":1}' "$sep" "$id"; sep=","; done
  printf ']}]}\n'
} > "$resources"
order=()
if [ "${TEST_SHUFFLE:-}" = 1 ]; then
  export GTEST_SHUFFLE=1
  order=(--schedule-random)
fi
ctest --output-on-failure -j "$JOBS" --resource-spec-file "$resources" "${order[@]}" "${@:2}"
