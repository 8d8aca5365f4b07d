#!/usr/bin/env bash
# Builds a configured folder: `scripts/build.sh FOLDER [cmake --build arguments]`. The compilers' output is kept in
# FOLDER/build-output.log. In CI (CI=true, or PELVORA_WARNINGS=error) a compiler warning fails the build once it has
# ended, so every warning of the run is listed: the program's own code builds without one under GCC and clang. The
# compiler cache replays the warnings of each object it serves, so a build from the cache is read as fully as a cold
# one. Third-party headers are system headers and never warn. Elsewhere (a user's `make run` with another compiler
# version) a warning stays a warning.
set -euo pipefail
BUILD="${1:-build}"
log="$BUILD/build-output.log"
set +e
cmake --build "$BUILD" "${@:2}" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
set -e
[ "$status" -eq 0 ] || exit "$status"
if [ "${PELVORA_WARNINGS:-}" = error ] || [ "${CI:-}" = true ]; then
  if grep -E ':[0-9]+(:[0-9]+)?: warning: ' "$log" >/dev/null; then
    echo "The build gave compiler warnings (a warning fails the build in CI):" >&2
    grep -E ':[0-9]+(:[0-9]+)?: warning: ' "$log" | sort -u >&2
    exit 1
  fi
fi
