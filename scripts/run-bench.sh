#!/usr/bin/env bash
# Runs every benchmark executable in the build tree.
set -euo pipefail
BUILD="${1:-build}"
export QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1
for b in "$BUILD"/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b"
done
