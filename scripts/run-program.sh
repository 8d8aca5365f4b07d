#!/usr/bin/env bash
# Starts the program from the build tree on its default data folder.
set -euo pipefail
BUILD="${1:-build}"
export QTWEBENGINE_DISABLE_SANDBOX=1
exec "$BUILD/src/mainwindow/pelvora" "${@:2}"
