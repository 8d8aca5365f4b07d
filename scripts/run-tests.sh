#!/usr/bin/env bash
# Runs every test with CTest. Widget tests run on a pool of Xvfb displays, one test per display at a time (ctest
# hands them out through a resource file); headless tests run beside them.
# TEST_JOBS (default: every core) limits how many tests run at once; TEST_DISPLAYS
# how many displays the widget tests share (default: a third of the jobs, 1 to 4).
set -euo pipefail
BUILD="${1:-build}"
JOBS="${TEST_JOBS:-$(nproc)}"
DISPLAYS="${TEST_DISPLAYS:-$((JOBS / 3))}"
[ "$DISPLAYS" -ge 1 ] || DISPLAYS=1
[ "$DISPLAYS" -le 4 ] || DISPLAYS=4
export QTWEBENGINE_DISABLE_SANDBOX=1
# Picture to text runs one thread: OpenMP workers that spin beside a busy machine make it many times slower.
export OMP_THREAD_LIMIT=1
XVFB_PIDS=()
cleanup() { for p in "${XVFB_PIDS[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

ids=()
if command -v Xvfb >/dev/null 2>&1; then
  for n in $(seq 90 160); do
    [ "${#ids[@]}" -lt "$DISPLAYS" ] || break
    if [ ! -e "/tmp/.X${n}-lock" ] && [ ! -e "/tmp/.X11-unix/X${n}" ]; then
      Xvfb ":${n}" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
      XVFB_PIDS+=($!)
      for _ in $(seq 1 50); do
        [ -e "/tmp/.X11-unix/X${n}" ] && break
        sleep 0.1
      done
      if [ -e "/tmp/.X11-unix/X${n}" ]; then ids+=("$n"); fi
    fi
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
ctest --output-on-failure -j "$JOBS" --resource-spec-file "$resources"
