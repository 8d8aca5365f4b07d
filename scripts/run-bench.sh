#!/usr/bin/env bash
# Runs every benchmark executable in the build tree, then the whole-program download benchmark. A failing
# benchmark does not stop the others; the script fails at the end when any did. The editor's benchmarks need a
# display: they run under Xvfb when it is there.
set -uo pipefail
BUILD="${1:-build}"
export QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1
failed=()
for b in "$BUILD"/bench/bench_*; do
  # The build tree also holds the generated-source folders of each benchmark (bench_*_autogen).
  [ -f "$b" ] && [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  case "$(basename "$b")" in
    bench_editor_*)
      if command -v xvfb-run >/dev/null; then
        env -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 1280x1024x24" "$b" || failed+=("$(basename "$b")")
      else
        "$b" || failed+=("$(basename "$b")")
      fi ;;
    *) "$b" || failed+=("$(basename "$b")") ;;
  esac
done
echo "== whole program download"
python3 "$(dirname "$0")/../bench/window_download.py" --build "$BUILD" || failed+=("window_download")
if [ "${#failed[@]}" -gt 0 ]; then
  echo "failed: ${failed[*]}" >&2
  exit 1
fi
