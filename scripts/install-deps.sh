#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the program and the tests need.
# Skips apt entirely when everything is already present, so warm runs stay quick.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-webengine-dev qt6-multimedia-dev libqt6opengl6-dev
  libsqlite3-dev libxml2-dev libgumbo-dev libpcre2-dev
  libtesseract-dev tesseract-ocr-chi-sim fp-utils-3.2.2 libchm-dev libchm-bin
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  fonts-wqy-zenhei xvfb xauth imagemagick qt6-translations-l10n desktop-file-utils
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  desktop-file-utils appstream dpkg-dev
)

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
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
