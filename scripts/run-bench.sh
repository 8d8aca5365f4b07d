#!/usr/bin/env bash
# Runs every benchmark executable in the build tree, then the whole-program download benchmark. A failing
# benchmark does not stop the others; the script fails at the end when any did.
set -uo pipefail
BUILD="${1:-build}"
export QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1
failed=()
for b in "$BUILD"/bench/bench_*; do
  # The build tree also holds the generated-source folders of each benchmark (bench_*_autogen).
  [ -f "$b" ] && [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" || failed+=("$(basename "$b")")
done
echo "== whole program download"
python3 "$(dirname "$0")/../bench/window_download.py" --build "$BUILD" || failed+=("window_download")
if [ "${#failed[@]}" -gt 0 ]; then
  echo "failed: ${failed[*]}" >&2
  exit 1
fi
