#!/usr/bin/env bash
# Installs the Debian 12 packages the program needs to build and run (--program, what `make run` and `make program`
# ask for), those and dpkg-dev to build its Debian package (--package, `make package`), or those and what the tests,
# benchmarks and the package check need as well (the default, `make test`).
# Skips apt entirely when everything is already present, so warm runs stay quick.
set -euo pipefail

PROGRAM=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-webengine-dev qt6-multimedia-dev libqt6opengl6-dev
  libsqlite3-dev libxml2-dev libgumbo-dev libpcre2-dev
  libtesseract-dev tesseract-ocr-chi-sim fp-utils-3.2.2 libchm-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  libfontconfig-dev fonts-wqy-zenhei qt6-translations-l10n xdg-utils
)
# The test framework and benchmark library, a display for the widget tests, the desktop's own tools the tests ask
# (gio, xdg-mime, xdg-open, desktop-file-validate), the e-book extractor, the HTTP client and the key presses of
# the benchmarks, a session bus with the accessibility bus for the benchmark of a screen reader's bridge, and what
# checks the package.
TESTS=(
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth imagemagick libglib2.0-bin desktop-file-utils libchm-bin curl xdotool dbus at-spi2-core
  appstream dpkg-dev file
)

PACKAGES=("${PROGRAM[@]}")
case "${1:-}" in
  --program) ;;
  # CPack's Debian generator asks `file` about every installed binary; a clean Debian lacks it.
  --package) PACKAGES+=(dpkg-dev file) ;;
  *) PACKAGES+=("${TESTS[@]}") ;;
esac

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
# Packages are installed by root: through sudo, which asks for the user's password. A user sudo does not let in (or a
# system without sudo) is told what to ask for instead of being left with sudo's refusal; a failure of apt itself
# (a package source that cannot be reached, a package it cannot find) is said as what it is.
no_rights() {
  cat >&2 <<EOF_RIGHTS

Installing these packages needs root's rights (${1}):
  ${missing[*]}
Ask whoever administers this machine to install them, or, with root's password, run
  su -c 'apt-get update && apt-get install --no-install-recommends ${missing[*]}'
then run this command again: it builds and runs as you, no root needed for the rest.
EOF_RIGHTS
  exit 1
}
apt_failed() {
  cat >&2 <<EOF_APT

$1 failed (exit status $2): see apt's words above. $3
The packages still missing:
  ${missing[*]}
Run this command again once apt works (\`apt-get update\` and \`apt-get install\` as root show what it needs).
EOF_APT
  exit 1
}
SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null 2>&1 || no_rights "sudo is not installed"
  # Ask for the leave first, so that a refusal is told apart from what apt says later.
  sudo -v || no_rights "sudo did not let $(id -un) in"
  SUDO=(sudo)
fi
status=0
"${SUDO[@]}" apt-get update -qq || status=$?
[ "$status" -eq 0 ] || apt_failed "apt-get update" "$status" \
  "The package sources listed in /etc/apt/sources.list could not all be read: is the network or the mirror reachable?"
status=0
"${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" || status=$?
[ "$status" -eq 0 ] || apt_failed "apt-get install" "$status" \
  "A package could not be found, downloaded or installed (a Debian 12 \"bookworm\" source with its main section is needed)."
