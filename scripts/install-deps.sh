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
  libtesseract-dev tesseract-ocr-chi-sim fp-utils libchm-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  libfontconfig-dev fonts-wqy-zenhei qt6-translations-l10n xdg-utils
)
# The test framework and benchmark library, a display for the widget tests, the desktop's own tools the tests ask
# (gio, xdg-mime, xdg-open, desktop-file-validate), the e-book extractor, the OCR command the benchmarks compare
# 图片→文字 with, the HTTP client and the key presses of the benchmarks, a session bus with the accessibility bus
# for the benchmark of a screen reader's bridge, what checks the package, the locale sources from which the tests
# make zh_CN.UTF-8 where it is not generated, LLVM's linker, which links the many test programs faster, and clang
# with its sanitizer runtimes, which builds the sanitizer run's tests in half the time GCC takes (and the fuzz targets).
TESTS=(
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth imagemagick libglib2.0-bin desktop-file-utils libchm-bin tesseract-ocr curl xdotool dbus at-spi2-core
  appstream dpkg-dev file locales lld clang libclang-rt-14-dev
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

# Packages are installed by root: through sudo, which asks for the user's password. What the script will do is said
# first: a user sudo does not let in (or a system without sudo, or no terminal for sudo to ask on) hears that and what
# to do instead, never that the packages are being installed; a failure of apt itself (a package source that cannot be
# reached, a package it cannot find, another package manager holding apt's lock) is said as what it is, with apt's own
# line.
su_line() {
  echo "  su -c 'apt-get update && apt-get install --no-install-recommends ${missing[*]}'"
}
no_rights() {
  cat >&2 <<EOF_RIGHTS
Installing these packages needs root's rights (${1}):
  ${missing[*]}
Ask whoever administers this machine to install them, or, with root's password, run
$(su_line)
then run this command again: it builds and runs as you, no root needed for the rest.${2:-}
EOF_RIGHTS
  exit 1
}
# Whether sudo may let the user in at all, known before sudo is asked: sudo asks for the password first and only then
# says it refuses, and without a terminal it cannot even ask. Debian's sudo lets in root and the members of the group
# sudo (admin and wheel on systems derived from others); a rule of the user's own that needs no password shows itself
# to sudo -n.
sudo_group() {
  id -nG 2>/dev/null | tr ' ' '\n' | grep -qxE 'sudo|admin|wheel'
}
no_terminal() {
  cat >&2 <<EOF_TERMINAL
Installing these packages needs root's rights, and sudo needs a terminal to ask for $(id -un)'s password: this
command was started without one (from a launcher, an IDE, or with its input taken away). The packages:
  ${missing[*]}
Run the command again in a terminal (sudo asks for the password there), or install them first, as root:
$(su_line)
EOF_TERMINAL
  exit 1
}
apt_failed() {
  cat >&2 <<EOF_APT

$1 failed (exit status $2). $3
The packages still missing:
  ${missing[*]}
Run this command again once apt works (\`apt-get update\` and \`apt-get install\` as root show what it needs).
EOF_APT
  exit 1
}
SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null 2>&1 || no_rights "sudo is not installed"
  # Ask for the leave first, so that a refusal is told apart from what apt says later. A user outside the group sudo
  # lets in is told so at once, terminal or not, before any password is asked for. Without a terminal sudo cannot ask
  # for a password (it reads it from the terminal, never from this command's input): said so, unless sudo lets the
  # user in without one.
  if ! sudo -n true 2>/dev/null; then
    if ! sudo_group; then
      no_rights "$(id -un) is not in the group sudo, whose members Debian's sudo lets in" "
(Where this machine's sudo has been set up to let $(id -un) in all the same, install them with
  sudo apt-get install --no-install-recommends ${missing[*]}
and run this command again.)"
    fi
    if ! { : </dev/tty; } 2>/dev/null; then
      no_terminal
    fi
    echo "These packages are missing: ${missing[*]}"
    echo "They are installed with apt-get as root, through sudo, which asks for $(id -un)'s password:"
    sudo -v || no_rights "sudo did not let $(id -un) in"
  fi
  SUDO=(sudo)
fi
echo "Installing: ${missing[*]}"
# apt speaks English here, so that its lines can be read: a source it could not reach is named by its own line. What it
# says goes to the terminal as it says it.
apt_log="$(mktemp)"
trap 'rm -f "$apt_log"' EXIT
# The lines in which apt says a package source could not be reached (it warns and goes on with the lists it has).
unreachable() {
  grep -E '^(W|E|Err):.*(Failed to fetch|Could not (connect|resolve)|Unable to connect|Temporary failure resolving|Connection failed|Network is unreachable)' "$apt_log" | head -n 3 || true
}
source_failed() {
  apt_failed "$1" "$2" "The package source could not be reached; apt said:
$3
Is the network up, and is the mirror in /etc/apt/sources.list (or /etc/apt/sources.list.d/) reachable from here?"
}
# Another package manager (apt in another terminal, Synaptic, the desktop's updater, unattended-upgrades) that holds
# apt's lock: apt names the lock, and, run as root, the process that holds it ("E: Could not get lock <file>. It is
# held by process <n> (<name>)"); where it does not, fuser finds the process. Said as such, and ends the script.
lock_held() {
  local line lock holder pid
  line="$(grep -m 1 -E '^E: Could not get lock ' "$apt_log" || true)"
  [ -n "$line" ] || return 0
  lock="${line#E: Could not get lock }"
  lock="${lock%% *}"
  lock="${lock%.}"
  holder="$(sed -n -E 's/.*It is held by process ([0-9]+) \((.*)\).*/, process \1 (\2)/p' <<<"$line")"
  if [ -z "$holder" ] && command -v fuser >/dev/null 2>&1; then
    pid="$("${SUDO[@]}" fuser "$lock" 2>/dev/null | tr -s ' ' '\n' | grep -m 1 -E '^[0-9]+$' || true)"
    [ -z "$pid" ] || holder=", process $pid ($(ps -o comm= -p "$pid" 2>/dev/null || true))"
  fi
  cat >&2 <<EOF_LOCK

$1 failed (exit status $2): apt's lock $lock is held by another package manager${holder:- (a process this
script could not name)}.
The packages still missing:
  ${missing[*]}
Run this command again once that program has ended (an update or an install may take some minutes).
EOF_LOCK
  exit 1
}
status=0
"${SUDO[@]}" env LC_ALL=C apt-get update -qq 2>&1 | tee "$apt_log" >&2 || status=$?
unreached="$(unreachable)"
if [ "$status" -ne 0 ]; then
  lock_held "apt-get update" "$status"
  [ -z "$unreached" ] || source_failed "apt-get update" "$status" "$unreached"
  apt_failed "apt-get update" "$status" "See apt's words above: the package sources listed in /etc/apt/sources.list could not all be read."
fi
status=0
"${SUDO[@]}" env LC_ALL=C DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" \
  2>&1 | tee "$apt_log" >&2 || status=$?
if [ "$status" -ne 0 ]; then
  lock_held "apt-get install" "$status"
  # A source that could not be reached, by apt-get update's words or by the install's own: that is the cause, not a
  # missing package.
  [ -n "$unreached" ] || unreached="$(unreachable)"
  [ -z "$unreached" ] || source_failed "apt-get install" "$status" "$unreached"
  apt_failed "apt-get install" "$status" \
    "See apt's words above: a package could not be found, downloaded or installed (a Debian 12 \"bookworm\" source with its main section is needed)."
fi
