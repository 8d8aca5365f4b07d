#!/usr/bin/env bash
# Starts the program from the build tree on its default data folder. (The program itself turns the web engine's
# sandbox off only when it runs as root, where the engine refuses to start with it.)
set -euo pipefail
BUILD="${1:-build}"
exec "$BUILD/src/app/pelvora" "${@:2}"
