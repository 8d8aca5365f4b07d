#!/usr/bin/env bash
# Runs every test with CTest. Widget tests share one Xvfb display for the whole run.
# TEST_JOBS (default: every core) limits how many tests run at once.
set -euo pipefail
BUILD="${1:-build}"
export QTWEBENGINE_DISABLE_SANDBOX=1
XVFB_PID=""
cleanup() { if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; fi; }
trap cleanup EXIT
if command -v Xvfb >/dev/null 2>&1; then
  for n in $(seq 90 120); do
    if [ ! -e "/tmp/.X${n}-lock" ] && [ ! -e "/tmp/.X11-unix/X${n}" ]; then
      Xvfb ":${n}" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
      XVFB_PID=$!
      export DISPLAY=":${n}"
      for _ in $(seq 1 50); do
        [ -e "/tmp/.X11-unix/X${n}" ] && break
        sleep 0.1
      done
      break
    fi
  done
fi
if [ -z "${DISPLAY:-}" ]; then export QT_QPA_PLATFORM=offscreen; fi
cd "$BUILD"
ctest --output-on-failure -j "${TEST_JOBS:-$(nproc)}"
