#!/usr/bin/env bash
# Runs chosen tests many times on a machine made busy on purpose, to find a test that waits for a moment a loaded
# machine may never show before CI finds it:
#   scripts/stress-tests.sh <build folder> <ctest regex> [repeat [ctest selection…]]
# (a selection such as -LE '^headless$' narrows the tests the regex picks: every window test is '.' 3 -LE '^headless$').
# Each test runs `repeat` times (default 10), one run after another, pinned to two cores (STRESS_CORES, default the
# last two) beside two busy processes pinned to the same cores. A window test (any not labelled "headless") runs on a
# display of its own while a second window test runs over and over on another display, on the same cores
# (STRESS_COMPANION, a ctest regex, names it; by default the next window test of the selection, or the same one when
# it is alone). Build nothing meanwhile: ctest asks every test program it finds changed for its tests.
# Says per test how many runs failed; the output of each failed run is kept in the log folder (STRESS_LOGS, default
# <build>/stress-logs/<time>). The exit status is 1 when any run failed.
set -uo pipefail
BUILD="${1:?usage: stress-tests.sh <build folder> <ctest regex> [repeat]}"
REGEX="${2:?usage: stress-tests.sh <build folder> <ctest regex> [repeat]}"
REPEAT="${3:-10}"
SELECT=("${@:4}")
[[ "$REPEAT" =~ ^[1-9][0-9]*$ ]] || { echo "repeat must be a count, not '$REPEAT'" >&2; exit 2; }
BUILD="$(cd "$BUILD" && pwd)" || exit 2
CORES="${STRESS_CORES:-$(($(nproc) - 2)),$(($(nproc) - 1))}"
[ "$(nproc)" -ge 2 ] || CORES=0
LOGS="${STRESS_LOGS:-$BUILD/stress-logs/$(date +%Y%m%d-%H%M%S)}"
mkdir -p "$LOGS"
export QTWEBENGINE_DISABLE_SANDBOX=1
# As for `make test`: TEST_SHUFFLE=1 shuffles the cases within each entry (each run draws its seed and prints it).
[ "${TEST_SHUFFLE:-}" = 1 ] && export GTEST_SHUFFLE=1
export OMP_THREAD_LIMIT=1

PIDS=()    # busy processes and X servers
GROUPS_=() # companion loops, each a process group of its own
RUN="" # the test run under way, a process group of its own
cleanup()
{
    [ -z "$RUN" ] || kill -- "-$RUN" 2>/dev/null
    for g in "${GROUPS_[@]}"; do kill -- "-$g" 2>/dev/null; done
    # Only a process that is still this script's child: the number of one that ended may be another's by now.
    for p in "${PIDS[@]}"; do
        [ "$(cut -d' ' -f4 "/proc/$p/stat" 2>/dev/null)" = "$$" ] && kill "$p" 2>/dev/null
    done
    wait 2>/dev/null
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The tests as ctest numbers them ("number<TAB>name"), of the regex and, with a label, of that label too.
list()
{
    (cd "$BUILD" && ctest -N -R "$REGEX" "${SELECT[@]}" "$@" 2>/dev/null) | sed -n 's/^ *Test *#\([0-9]*\): \(.*\)$/\1\t\2/p'
}
mapfile -t ALL < <(list)
# Window tests: those labelled "gui", and the ones that bring an X server of their own (labelled neither way).
mapfile -t GUI < <(list -LE '^headless$' | cut -f1)
if [ "${#ALL[@]}" -eq 0 ]; then
    echo "no test matches '$REGEX' in $BUILD" >&2
    exit 2
fi
isGui()
{
    local n
    for n in "${GUI[@]}"; do [ "$n" = "$1" ] && return 0; done
    return 1
}

# An X server of our own, in DISPLAY_STARTED: Xvfb picks a free display and names it.
startDisplay()
{
    local fifo n=""
    DISPLAY_STARTED=""
    fifo="$(mktemp -u)"
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
    PIDS+=($!)
    read -r -t 10 n <"$fifo"
    rm -f "$fifo"
    [ -n "$n" ] && DISPLAY_STARTED=":$n"
}
DISPLAY_TEST=""
DISPLAY_COMPANION=""
if [ "${#GUI[@]}" -gt 0 ]; then
    if command -v Xvfb >/dev/null 2>&1; then
        startDisplay
        DISPLAY_TEST="$DISPLAY_STARTED"
        startDisplay
        DISPLAY_COMPANION="$DISPLAY_STARTED"
    fi
    if [ -z "$DISPLAY_TEST" ] || [ -z "$DISPLAY_COMPANION" ]; then
        echo "window tests need two Xvfb displays, and they could not be started" >&2
        exit 2
    fi
fi
COMPANION_FIXED=""
if [ -n "${STRESS_COMPANION:-}" ]; then
    COMPANION_FIXED="$(cd "$BUILD" && ctest -N -LE '^headless$' -R "$STRESS_COMPANION" 2>/dev/null |
        sed -n 's/^ *Test *#\([0-9]*\): .*$/\1/p' | head -1)"
    [ -n "$COMPANION_FIXED" ] || { echo "no window test matches '$STRESS_COMPANION'" >&2; exit 2; }
fi

for _ in 1 2; do
    taskset -c "$CORES" yes >/dev/null &
    PIDS+=($!)
done

# Runs a window test over and over on the second display until it is ended, as a process group of its own.
startCompanion()
{
    DISPLAY="$DISPLAY_COMPANION" setsid bash -c \
        'while :; do taskset -c "$1" ctest --test-dir "$2" -I "$3,$3" >/dev/null 2>&1; sleep 0.2; done' \
        companion "$CORES" "$BUILD" "$1" &
    GROUPS_+=($!)
}
stopCompanion()
{
    local g
    for g in "${GROUPS_[@]}"; do kill -- "-$g" 2>/dev/null; wait "$g" 2>/dev/null; done
    GROUPS_=()
}
companionFor()
{
    local i
    [ -n "$COMPANION_FIXED" ] && { echo "$COMPANION_FIXED"; return; }
    for i in "${!GUI[@]}"; do
        if [ "${GUI[$i]}" = "$1" ]; then
            echo "${GUI[$(((i + 1) % ${#GUI[@]}))]}"
            return
        fi
    done
    echo "$1"
}

echo "Stress: ${#ALL[@]} test(s) × $REPEAT on cores $CORES beside two busy processes; logs in $LOGS"
failedTests=0
summary=()
for entry in "${ALL[@]}"; do
    number="${entry%%$'\t'*}"
    name="${entry#*$'\t'}"
    name="${name%%  # *}" # a parameterised test carries its parameter as a comment
    file="$(printf '%s' "$name" | tr -c 'A-Za-z0-9_.-' '_')"
    gui=""
    if isGui "$number"; then
        gui=1
        startCompanion "$(companionFor "$number")"
    fi
    failed=0
    for run in $(seq "$REPEAT"); do
        out="$LOGS/$file.run$run.log"
        # A process group of its own, waited for in the background: a stop of this script ends it at once.
        DISPLAY="${DISPLAY_TEST:-${DISPLAY:-}}" setsid taskset -c "$CORES" \
            ctest --test-dir "$BUILD" -I "$number,$number" --output-on-failure >"$out" 2>&1 &
        RUN=$!
        wait "$RUN"
        status=$?
        RUN=""
        # ctest exits 0 also where it ran nothing: a run counts only when its closing line says it passed.
        if [ "$status" -eq 0 ] && grep -q '100% tests passed, 0 tests failed out of 1' "$out"; then
            rm -f "$out"
        else
            failed=$((failed + 1))
        fi
    done
    [ -n "$gui" ] && stopCompanion
    line="$name: $failed of $REPEAT failed"
    echo "$line"
    summary+=("$line")
    [ "$failed" -eq 0 ] || failedTests=$((failedTests + 1))
done
printf '%s\n' "${summary[@]}" >"$LOGS/summary.txt"
if [ "$failedTests" -gt 0 ]; then
    echo "Stress: $failedTests of ${#ALL[@]} test(s) failed at least once; their output is in $LOGS"
    exit 1
fi
echo "Stress: every run of ${#ALL[@]} test(s) passed"
