#!/usr/bin/env bash
# Runs every benchmark executable in the build tree (each leaves its figures as JSON in $BUILD/bench-results), then
# the whole-program benchmarks, which end with one table: each path, its figure, its target and whether it is met.
# The whole table is measured quiet and again beside busy processes (PELVORA_BENCH_TABLE_BUSY, default 4,8: that many
# CPU-bound processes run while the benchmark executables run a second time, and while the whole-program rows run
# again), each figure with the load average the machine had as it was taken.
# A failing benchmark does not stop the others; the script fails at the end when any did. Benchmarks of windows
# run under Xvfb when it is there. Sizes: see bench/whole_program.py and the bench/*.cpp headers.
set -uo pipefail
BUILD="${1:-build}"
export QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1
RESULTS="$BUILD/bench-results"
rm -rf "$RESULTS" && mkdir -p "$RESULTS"
failed=()
busy=()

start_busy() {
  busy=()
  for _ in $(seq 1 "$1"); do
    sh -c 'while :; do :; done' &
    busy+=($!)
  done
}

stop_busy() {
  for pid in "${busy[@]}"; do
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  busy=()
}
trap stop_busy EXIT

run_executables() {
  local out="$1" label="$2"
  mkdir -p "$out"
  for b in "$BUILD"/bench/bench_*; do
    # The build tree also holds the generated-source folders of each benchmark (bench_*_autogen).
    [ -f "$b" ] && [ -x "$b" ] || continue
    name="$(basename "$b")"
    echo "== $name ($label)"
    args=(--benchmark_out="$out/$name.json" --benchmark_out_format=json)
    case "$name" in
      bench_editor_*|bench_mainwindow_select|bench_ebooks_window)
        if command -v xvfb-run >/dev/null; then
          env -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 1280x1024x24" "$b" "${args[@]}" || failed+=("$name ($label)")
        else
          "$b" "${args[@]}" || failed+=("$name ($label)")
        fi ;;
      bench_mainwindow_accessible)
        # A session bus of its own, on which the accessibility bus is started before the window comes, as a
        # desktop with a screen reader has it.
        if command -v xvfb-run >/dev/null && command -v dbus-run-session >/dev/null; then
          env -u QT_QPA_PLATFORM dbus-run-session -- sh -c 'dbus-send --session --print-reply --dest=org.a11y.Bus \
              /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null; exec xvfb-run -a -s "-screen 0 1280x1024x24" "$@"' \
            sh "$b" "${args[@]}" || failed+=("$name ($label)")
        else
          failed+=("$name ($label): needs xvfb-run and dbus-run-session")
        fi ;;
      *) "$b" "${args[@]}" || failed+=("$name ($label)") ;;
    esac
    # The load the machine had over the minute the benchmark ran.
    cut -d' ' -f1 /proc/loadavg > "$out/$name.load"
  done
}

run_executables "$RESULTS/quiet" "quiet"
for n in $(echo "${PELVORA_BENCH_TABLE_BUSY-4,8}" | tr ',' ' '); do
  [ "$n" -gt 0 ] 2>/dev/null || continue
  start_busy "$n"
  run_executables "$RESULTS/busy$n" "$n busy"
  stop_busy
done
echo "== whole program"
python3 "$(dirname "$0")/../bench/whole_program.py" "$BUILD" "$RESULTS" || failed+=("whole_program")
if [ "${#failed[@]}" -gt 0 ]; then
  echo "failed: ${failed[*]}" >&2
  exit 1
fi
