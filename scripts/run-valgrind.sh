#!/usr/bin/env bash
# Runs updates under valgrind's memory checker: the odd-answer update with four slots over http and https (answers
# malformed, cut short, refused, redirected in loops, behind interim answers; pictures the same), and the main window
# closed in the middle of a four-slot run over https whose answers fail in mixed ways. An invalid read or write, a use
# of freed memory, a bad free or a jump on an uninitialised value fails the run; the few reports that belong to
# system libraries are listed with their reasons in scripts/valgrind.supp. Not part of `make test`: it takes
# minutes. Usage: scripts/run-valgrind.sh [build-folder]   (default: build; built RelWithDebInfo as `make` builds it)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
JOBS="${JOBS:-3}"

if ! command -v valgrind >/dev/null 2>&1; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends valgrind
fi
[ -f "$BUILD/build.ninja" ] || cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD" -j "$JOBS" --target test_runs test_mainwindow_ui

export QTWEBENGINE_DISABLE_SANDBOX=1
# PCRE2 machine code (ours and Qt's) has no unwind information and reads its subject 16 bytes at a time: the
# interpreters match instead, every read of them checked.
export PELVORA_REGEX_NO_JIT=1 QT_ENABLE_REGEXP_JIT=0
XVFB_PID=""
cleanup() { [ -z "$XVFB_PID" ] || kill "$XVFB_PID" 2>/dev/null || true; }
trap cleanup EXIT
if command -v Xvfb >/dev/null 2>&1; then
  fifo="$(mktemp -u)"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  XVFB_PID=$!
  n=""
  read -r -t 10 n <"$fifo" || true
  rm -f "$fifo"
  if [ -n "$n" ]; then export DISPLAY=":$n"; else export QT_QPA_PLATFORM=offscreen; unset DISPLAY; fi
else
  export QT_QPA_PLATFORM=offscreen
  unset DISPLAY
fi

LOGS="$BUILD/valgrind"
mkdir -p "$LOGS"
status=0
# name, test program, gtest filter
run() {
  local name="$1" program="$2" filter="$3" log="$LOGS/$1.log" started=$SECONDS
  echo "== $name ($filter)"
  # Errors only: leaks are the sanitizer build's to find. --error-exitcode tells a report from a failed test.
  if valgrind --tool=memcheck --error-exitcode=99 --leak-check=no --track-origins=yes --num-callers=40 \
      --suppressions="$ROOT/scripts/valgrind.supp" --gen-suppressions=all --log-file="$log" \
      "$BUILD/tests/$program" --gtest_filter="$filter" >"$LOGS/$name.out" 2>&1; then
    echo "   clean, $((SECONDS - started)) s"
  else
    local rc=$?
    status=1
    if [ "$rc" -eq 99 ]; then
      echo "   valgrind reported errors, $((SECONDS - started)) s: $log"
      grep -E "^==[0-9]+== (Invalid|Conditional|Use of|Mismatched|Source and destination|Syscall param)" "$log" |
        sort | uniq -c | head -20
    else
      echo "   the test failed (exit $rc), $((SECONDS - started)) s: $LOGS/$name.out"
      tail -30 "$LOGS/$name.out"
    fi
  fi
  grep -E "ERROR SUMMARY" "$log" | tail -1 | sed 's/^==[0-9]*== /   /'
}

run odd-answers-four-slots chapters/test_runs 'Slots/FailuresTest.EveryOddAnswerIsReadAlikeWithOneSlotOrSeveral/FourSlots'
run window-closed-mid-run mainwindow/test_mainwindow_ui \
  'UpdateRun.AWindowClosedDuringAParallelRunOverHttpsWithMixedFailuresClosesOnceItHasEnded'
exit $status
