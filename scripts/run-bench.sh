#!/usr/bin/env bash
# Runs every benchmark executable in the build tree (each leaves its figures as JSON in $BUILD/bench-results), then
# the whole-program benchmarks, which end with one table: each path, its figure, its target and whether it is met.
# A failing benchmark does not stop the others; the script fails at the end when any did. Benchmarks of windows
# run under Xvfb when it is there. Sizes: see bench/whole_program.py and bench/mainwindow_select.cpp.
set -uo pipefail
BUILD="${1:-build}"
export QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1
RESULTS="$BUILD/bench-results"
rm -rf "$RESULTS" && mkdir -p "$RESULTS"
failed=()
for b in "$BUILD"/bench/bench_*; do
  # The build tree also holds the generated-source folders of each benchmark (bench_*_autogen).
  [ -f "$b" ] && [ -x "$b" ] || continue
  name="$(basename "$b")"
  echo "== $name"
  args=(--benchmark_out="$RESULTS/$name.json" --benchmark_out_format=json)
  case "$name" in
    bench_editor_*|bench_mainwindow_select)
      if command -v xvfb-run >/dev/null; then
        env -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 1280x1024x24" "$b" "${args[@]}" || failed+=("$name")
      else
        "$b" "${args[@]}" || failed+=("$name")
      fi ;;
    *) "$b" "${args[@]}" || failed+=("$name") ;;
  esac
done
echo "== whole program"
python3 "$(dirname "$0")/../bench/whole_program.py" "$BUILD" "$RESULTS" || failed+=("whole_program")
if [ "${#failed[@]}" -gt 0 ]; then
  echo "failed: ${failed[*]}" >&2
  exit 1
fi
