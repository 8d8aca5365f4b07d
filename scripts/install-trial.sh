#!/usr/bin/env bash
# Tries the Debian package on a clean Debian 12 as a new user meets it: a fresh root (debootstrap, made once as a
# shared base and copied for each trial) with xdg-utils, GLib's gio and a browser; apt installs the package with its
# recommends; a normal user starts the installed program under Xvfb on the default data folder, adds a first novel
# from a site on 127.0.0.1 that has no rules yet (served from outside the root: the root shares the machine's
# loopback) through the add-novel dialog, typing the site's markers into the section the dialog opens for them, and
# has its chapters stored, opens 帮助 with the desktop's viewer preferred (there is none for .chm files) and checks
# that the program's help window shows it, painted, saves and previews a system style in 自定义显示样式模板 (the
# user's copy and the preview go to the data folder; the installation's templates stay as installed), and presses
# 确定 in 参数设置 (浏览器右键菜单 ticked: the program's
# own scheme, pelvora-addnew:, then hands a link's address to the add-novel dialog). Then the browser is swapped for
# another with the program running, the program ends, every browser is removed, and the package is removed, nothing
# of it staying. After every step the desktop is asked for the handler of web addresses (gio mime, xdg-mime,
# xdg-settings) and opens one (xdg-open, plain and in a GNOME session): the browser installed then, or nothing, is
# the answer, and the program never is. 确定 is also pressed on a desktop whose browser is the user's default and on
# one without a browser. Each trial has a work folder, display and port of its own, so trials may run side by side;
# the trial's copy of the root (about 2 GB) is removed at the end, its pictures and logs stay (KEEP_ROOT=1 keeps the
# root as well). Before the package, the set-up script (scripts/install-deps.sh) runs in the clean root three times:
# with its package source out of reach, and by a user outside and then inside the sudo group without a terminal; each
# time it must say what is wrong. Needs root and the Debian mirror; installs what it runs on this machine (debootstrap, python3, ImageMagick)
# when missing. Not part of `make test`.
#   scripts/install-trial.sh <package.deb> [work folder]
set -euo pipefail
[ -n "${1:-}" ] && [ -f "$1" ] || { echo "usage: $0 <package.deb> [work folder]" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "install trial: needs root (it makes a Debian root with debootstrap and chroots into it)" >&2; exit 2; }
# What the trial itself runs on this machine: the clean root's maker, the site's server, the screenshots' colour
# count. Whatever is missing is installed first; a tool that cannot be had ends the trial here, named, and is never
# counted as a failed check of the package.
host_needs=(debootstrap:debootstrap python3:python3 identify:imagemagick chroot:coreutils flock:util-linux
  mount:mount realpath:coreutils)
host_missing=()
for need in "${host_needs[@]}"; do
  command -v "${need%%:*}" >/dev/null 2>&1 || host_missing+=("${need#*:}")
done
if [ "${#host_missing[@]}" -gt 0 ]; then
  echo "install trial: installing what it needs on this machine: ${host_missing[*]}"
  if ! { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${host_missing[@]}"; }; then
    echo "install trial: could not install ${host_missing[*]} (apt's words above); install them and try again" >&2
    exit 2
  fi
  for need in "${host_needs[@]}"; do
    command -v "${need%%:*}" >/dev/null 2>&1 || { echo "install trial: ${need%%:*} is still missing after installing ${need#*:}" >&2; exit 2; }
  done
fi
DEB="$(realpath "$1")"
SCRIPTS="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ -n "${2:-}" ]; then
  WORK="$(realpath -m "$2")"
  mkdir -p "$WORK"
else
  WORK="$(mktemp -d /tmp/pelvora-install-trial.XXXXXX)"
fi
echo "install trial in $WORK"
# The clean root and the downloaded packages are kept between trials, shared under a lock.
CACHE="${TRIAL_CACHE:-/var/cache/pelvora-install-trial}"
BASE="$CACHE/base"
ROOT="$WORK/root"
MIRROR="${MIRROR:-http://deb.debian.org/debian}"
USER_NAME=reader
USER_HOME="/home/$USER_NAME"
DATA="$USER_HOME/.local/share/pelvora"
mkdir -p "$CACHE/apt-cache"
{
  flock 9
  if [ ! -x "$BASE/usr/bin/apt-get" ]; then
    rm -rf "$BASE" "$BASE.new"
    debootstrap --variant=minbase bookworm "$BASE.new" "$MIRROR"
    printf 'deb %s bookworm main\ndeb %s bookworm-updates main\ndeb %s bookworm-security main\n' \
      "$MIRROR" "$MIRROR" "http://deb.debian.org/debian-security" >"$BASE.new/etc/apt/sources.list"
    mv "$BASE.new" "$BASE"
  fi
  # Every trial starts from the untouched base.
  rm -rf "$ROOT"
  cp -a "$BASE" "$ROOT"
} 9>"$CACHE/lock"

mounted=()
SITE_PID=""
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
cleanup() {
  if [ -n "$SITE_PID" ]; then kill "$SITE_PID" 2>/dev/null || true; fi
  for f in pelvora.pid xvfb.pid; do
    if [ -s "$ROOT/tmp/$f" ]; then kill "$(cat "$ROOT/tmp/$f")" 2>/dev/null || true; rm -f "$ROOT/tmp/$f"; fi
  done
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount "${mounted[$i]}" 2>/dev/null || umount -l "${mounted[$i]}" || true; done
  # The copy of the root goes (its pictures and logs are in the work folder), never while anything is mounted in it.
  if [ "${KEEP_ROOT:-0}" != 1 ] && [ -d "$ROOT" ]; then
    if grep -qF " $ROOT/" /proc/mounts; then
      echo "install trial: $ROOT still has mounts; left in place"
    else
      rm -rf --one-file-system "$ROOT"
    fi
  fi
}
trap cleanup EXIT
mount -t proc proc "$ROOT/proc" && mounted+=("$ROOT/proc")
mount --bind /dev "$ROOT/dev" && mounted+=("$ROOT/dev")
mount -t devpts devpts "$ROOT/dev/pts" -o newinstance,ptmxmode=0666 && mounted+=("$ROOT/dev/pts")
mount -t tmpfs tmpfs "$ROOT/dev/shm" && mounted+=("$ROOT/dev/shm")
mount -t sysfs sysfs "$ROOT/sys" && mounted+=("$ROOT/sys")
cp /etc/resolv.conf "$ROOT/etc/resolv.conf"
in_root() { chroot "$ROOT" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }
# Packages downloaded by earlier trials are offered to apt; what this one downloads is kept for the next.
cp -n "$CACHE/apt-cache/"*.deb "$ROOT/var/cache/apt/archives/" 2>/dev/null || true
keep_downloads() { { flock 9; cp -n "$ROOT/var/cache/apt/archives/"*.deb "$CACHE/apt-cache/" 2>/dev/null || true; } 9>"$CACHE/lock"; }
DISPLAY_NO=""
# The normal user, in a session of their own: their home, runtime folder and the trial's display.
as_user() {
  chroot --userspec="$USER_NAME:$USER_NAME" "$ROOT" env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$USER_HOME" \
    USER="$USER_NAME" LANG=C.UTF-8 XDG_RUNTIME_DIR="/tmp/runtime-$USER_NAME" DISPLAY=":$DISPLAY_NO" "$@"
}
xdo() { as_user xdotool "$@"; }
# wait_window, and the template editor's trial (template_trial).
# shellcheck source=scripts/template-trial.sh
source "$(dirname "$(realpath "$0")")/template-trial.sh"
# A picture of a window (or of the whole screen), kept in the work folder.
shot() {
  local target=-root
  [ -n "${2:-}" ] && target="-id $2"
  as_user sh -c "xwd $target -silent >/tmp/shot.xwd" && cp "$ROOT/tmp/shot.xwd" "$WORK/$1.xwd" || true
}

# ---- A novel site on the loopback, with no rules in the program: a contents page and three chapters ----
SITE="$WORK/site"
rm -rf "$SITE" && mkdir -p "$SITE/n1"
{
  echo '<html><head><meta charset="utf-8"><title>试读小说</title></head><body><div class=nav>首页 排行</div>'
  echo '<!--LIST START--><table>'
  for i in 1 2 3; do echo "<tr><td><a href=\"/n1/c$i.htm\">第${i}章 回家</a></td></tr>"; done
  echo '</table><!--LIST END--><div class=foot>广告</div></body></html>'
} >"$SITE/n1/list.htm"
for i in 1 2 3; do
  echo "<html><head><meta charset=\"utf-8\"></head><body><div class=nav>首页</div><h1>第${i}章</h1><div id=content>第${i}章的正文，故事在这里继续。</div><div class=foot>广告</div></body></html>" \
    >"$SITE/n1/c$i.htm"
done
# The server takes a free port and says which.
python3 - "$SITE" "$WORK/site.port" >"$WORK/site.log" 2>&1 <<'PY' &
import functools, http.server, os, sys
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
with open(sys.argv[2] + ".new", "w") as f:
    f.write(str(server.server_address[1]))
os.rename(sys.argv[2] + ".new", sys.argv[2])
server.serve_forever()
PY
SITE_PID=$!
for _ in $(seq 1 50); do [ -s "$WORK/site.port" ] && break; sleep 0.1; done
PORT="$(cat "$WORK/site.port")"

# ---- The set-up script (scripts/install-deps.sh, what `make run` starts with) with the package source out of reach:
# it says that the source could not be reached, with apt's own line, not that a package could not be found ----
cp "$SCRIPTS/install-deps.sh" "$ROOT/tmp/install-deps.sh"
closed_port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
cp "$ROOT/etc/apt/sources.list" "$WORK/sources.list.saved"
echo "deb http://127.0.0.1:$closed_port/debian bookworm main" >"$ROOT/etc/apt/sources.list"
find "$ROOT/var/lib/apt/lists" -maxdepth 1 -type f ! -name lock -delete
status=0
in_root bash /tmp/install-deps.sh --program >"$WORK/deps-unreachable.log" 2>&1 || status=$?
if [ "$status" -eq 1 ] && grep -q 'The package source could not be reached; apt said:' "$WORK/deps-unreachable.log" &&
  grep -q "Failed to fetch http://127.0.0.1:$closed_port/" "$WORK/deps-unreachable.log" &&
  ! grep -q 'a package could not be found' "$WORK/deps-unreachable.log"; then
  pass "set-up script, package source out of reach: says so with apt's line (status $status)"
else
  fail "set-up script, package source out of reach: status $status, '$(tail -n 6 "$WORK/deps-unreachable.log" | tr '\n' ' ')'"
fi
cp "$WORK/sources.list.saved" "$ROOT/etc/apt/sources.list"

# ---- The clean desktop: xdg-utils and GLib's tools, no browser; the trial's own tools; the user ----
in_root apt-get update -qq
# The desktop's own answers (gio, update-desktop-database), then a display, keys and clicks, screenshots and a
# database shell for the trial itself.
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  xdg-utils libglib2.0-bin desktop-file-utils xvfb xauth xdotool x11-apps sqlite3 sudo >/dev/null
keep_downloads
in_root useradd -m -s /bin/sh "$USER_NAME"

# ---- The set-up script started without a terminal by a user outside the sudo group: it says first that sudo does not
# let the user in, not that sudo needs a terminal ----
# The set-up script run by the user without a terminal, its words in the log; its exit status in `status`.
deps_without_terminal() {
  status=0
  chroot --userspec="$USER_NAME:$USER_NAME" "$ROOT" env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$USER_HOME" \
    USER="$USER_NAME" LANG=C.UTF-8 setsid bash /tmp/install-deps.sh --program </dev/null >"$1" 2>&1 || status=$?
}
# It ended with status 1 saying $2 and not $3 (the log $1), never that it was installing; $4 names the case.
deps_said() {
  if [ "$status" -eq 1 ] && grep -q "$2" "$1" && ! grep -q "$3" "$1" && ! grep -q '^Installing:' "$1"; then
    pass "set-up script $4 (status $status)"
  else
    fail "set-up script $4: status $status, '$(tail -n 6 "$1" | tr '\n' ' ')'"
  fi
}
deps_without_terminal "$WORK/deps-nogroup.log"
deps_said "$WORK/deps-nogroup.log" "$USER_NAME is not in the group sudo" 'needs a terminal' \
  "outside the sudo group: says so before anything else"

# ---- The set-up script started without a terminal (a launcher, an IDE: `setsid make run </dev/null`) by a user in
# the sudo group: it says that sudo needs a terminal to ask for the password, not that sudo did not let the user in ----
in_root usermod -aG sudo "$USER_NAME"
echo "$USER_NAME:trial-password" | in_root chpasswd
deps_without_terminal "$WORK/deps-noterminal.log"
deps_said "$WORK/deps-noterminal.log" "sudo needs a terminal to ask for $USER_NAME's password" 'did not let' \
  "without a terminal: says that sudo needs one to ask for the password"
in_root install -d -m 0700 -o "$USER_NAME" -g "$USER_NAME" "/tmp/runtime-$USER_NAME"
# The display: the first one free on this machine (the root shares its abstract sockets), named by Xvfb itself.
in_root sh -c "Xvfb -displayfd 3 -screen 0 1280x1000x24 -nolisten tcp 3>/tmp/xvfb.display >/tmp/xvfb.log 2>&1 & echo \$! >/tmp/xvfb.pid"
for _ in $(seq 1 100); do [ -s "$ROOT/tmp/xvfb.display" ] && break; sleep 0.1; done
DISPLAY_NO="$(tr -d '\n' <"$ROOT/tmp/xvfb.display")"
[ -n "$DISPLAY_NO" ] || { echo "Xvfb did not start"; cat "$ROOT/tmp/xvfb.log"; exit 1; }
echo "display :$DISPLAY_NO, site on port $PORT"

# ---- Web addresses, asked with the desktop's own tools ----
# Browsers of the trial's own: each notes the address it is given.
for b in trial-browser other-browser third-browser; do
  printf '#!/bin/sh\necho "%s $1" >>/tmp/browser-got\n' "$b" >"$ROOT/usr/local/bin/$b"
  chmod 0755 "$ROOT/usr/local/bin/$b"
done
APPS=/usr/share/applications
# A browser installed by the system, as its package leaves it: its entry claiming web addresses and the folder's
# mimeinfo.cache (update-desktop-database); or removed the same way.
install_browser() {
  mkdir -p "$ROOT$APPS"
  printf '[Desktop Entry]\nType=Application\nName=%s\nExec=%s %%u\n%s\n' "$1" "$1" \
    'MimeType=text/html;x-scheme-handler/http;x-scheme-handler/https;' >"$ROOT$APPS/$1.desktop"
  in_root update-desktop-database "$APPS"
}
remove_browser() {
  rm -f "$ROOT$APPS/$1.desktop"
  in_root update-desktop-database "$APPS"
}
# The user's defaults for web addresses: none (the rest of their list stays), or the browser, as `xdg-mime default`
# sets it.
user_default() {
  local list="$ROOT$USER_HOME/.config/mimeapps.list"
  if [ -f "$list" ]; then
    awk '/^\[/ { group = $0 } !(group == "[Default Applications]" && $0 ~ /^x-scheme-handler\/https?=/)' "$list" >"$list.new"
    cat "$list.new" >"$list" && rm -f "$list.new"
  fi
  if [ -n "$1" ]; then
    as_user xdg-mime default "$1.desktop" x-scheme-handler/http x-scheme-handler/https
  fi
}
program_running() { [ -s "$ROOT/tmp/pelvora.pid" ] && kill -0 "$(cat "$ROOT/tmp/pelvora.pid")" 2>/dev/null; }
# The program's processes in this trial's root alone: every trial's user has the same number, and the roots share
# the machine's processes, so a trial beside this one must not count.
programs_in_root() {
  local pid root_of mine
  mine="$(readlink -f "$ROOT")"
  for pid in $(pgrep -x pelvora || true); do
    root_of="$(readlink -f "/proc/$pid/root" 2>/dev/null || true)"
    [ "$root_of" = "$mine" ] && echo "$pid"
  done
  return 0
}
# Asks GLib, xdg-mime and xdg-settings for the handler of web addresses and has xdg-open (plain, and in a GNOME
# session, where it asks GLib) open one: the browser when there is one, nothing when there is none, the program never
# (no add-novel dialog, no program started for it).
check_web() {
  local stage="$1" want="${2:+$2.desktop}" gio http answer browser handler status got url
  gio="$(as_user gio mime x-scheme-handler/https 2>/dev/null | sed -n '1s/^Default application for .*: //p' || true)"
  http="$(as_user gio mime x-scheme-handler/http 2>/dev/null | sed -n '1s/^Default application for .*: //p' || true)"
  answer="$(as_user xdg-mime query default x-scheme-handler/https 2>/dev/null || true)"
  browser="$(as_user xdg-settings get default-web-browser 2>/dev/null || true)"
  handler="$(as_user xdg-settings get default-url-scheme-handler https 2>/dev/null || true)"
  local said="gio → '${gio}' (http '${http}'), xdg-mime → '${answer}', xdg-settings → '${browser}' / '${handler}'"
  local ok=1
  [ "$gio" = "$want" ] && [ "$http" = "$want" ] && [ "$answer" = "$want" ] && [ "$browser" = "$want" ] &&
    [ "$handler" = "$want" ] || ok=0
  local before_pid=""
  program_running && before_pid="$(cat "$ROOT/tmp/pelvora.pid")"
  for session in plain GNOME; do
    url="https://novels.example/$(echo "$stage-$session" | tr -cs 'a-zA-Z0-9\n' '-')"
    rm -f "$ROOT/tmp/browser-got"
    status=0
    if [ "$session" = GNOME ]; then
      as_user env XDG_CURRENT_DESKTOP=GNOME timeout 20 xdg-open "$url" >/dev/null 2>&1 || status=$?
    else
      as_user timeout 20 xdg-open "$url" >/dev/null 2>&1 || status=$?
    fi
    for _ in $(seq 1 30); do [ -s "$ROOT/tmp/browser-got" ] || [ -z "$want" ] && break; sleep 0.1; done
    got="$(cat "$ROOT/tmp/browser-got" 2>/dev/null || true)"
    if [ -z "$want" ]; then
      said="$said, $session xdg-open → status $status"
      [ "$status" -ne 0 ] && [ -z "$got" ] || ok=0
    else
      said="$said, $session xdg-open → status $status, '${got%% *}' got '${got##*/}'"
      [ "$status" -eq 0 ] && [ "$got" = "${want%.desktop} $url" ] || ok=0
    fi
  done
  sleep 1
  if [ -n "$(xdo search --onlyvisible --name '^新增小说$' 2>/dev/null | head -n 1 || true)" ]; then
    ok=0
    said="$said, and 新增小说 opened"
  fi
  # A program that was not running must not have been started for a web address.
  if [ -z "$before_pid" ] && [ -n "$(programs_in_root)" ]; then
    ok=0
    said="$said, and the program started"
  fi
  if [ "$ok" -eq 1 ]; then pass "$stage: $said"; else fail "$stage: $said"; fi
}
# The program's own scheme, which the hand-off launcher answers once 确定 wrote it: GLib and xdg-mime name the
# launcher, and xdg-open (plain and GNOME) hands the address inside to the running program's add-novel dialog.
check_scheme() {
  local stage="$1" gio answer dialog session
  gio="$(as_user gio mime x-scheme-handler/pelvora-addnew 2>/dev/null | sed -n '1s/^Default application for .*: //p' || true)"
  answer="$(as_user xdg-mime query default x-scheme-handler/pelvora-addnew 2>/dev/null || true)"
  if [ "$gio" = pelvora-addnew.desktop ] && [ "$answer" = pelvora-addnew.desktop ]; then
    pass "$stage: the program's scheme is the launcher's (gio, xdg-mime)"
  else
    fail "$stage: the program's scheme: gio → '$gio', xdg-mime → '$answer'"
  fi
  for session in plain GNOME; do
    if [ "$session" = GNOME ]; then
      as_user env XDG_CURRENT_DESKTOP=GNOME timeout 20 xdg-open "pelvora-addnew:http://127.0.0.1:$PORT/n1/list.htm" >/dev/null 2>&1 || true
    else
      as_user timeout 20 xdg-open "pelvora-addnew:http://127.0.0.1:$PORT/n1/list.htm" >/dev/null 2>&1 || true
    fi
    dialog="$(wait_window '^新增小说$' 20)"
    if [ -n "$dialog" ]; then
      pass "$stage: xdg-open pelvora-addnew:… ($session) opened 新增小说"
      xdo windowfocus --sync "$dialog" key Escape || true
      for _ in $(seq 1 20); do [ -z "$(xdo search --onlyvisible --name '^新增小说$' 2>/dev/null || true)" ] && break; sleep 0.5; done
    else
      fail "$stage: xdg-open pelvora-addnew:… ($session) opened no 新增小说"
    fi
  done
}
# 辅助 › 参数设置, then 确定, with 浏览器右键菜单 ticked (the default).
press_options_ok() {
  xdo windowfocus --sync "$main"
  sleep 0.5
  xdo key alt+i
  sleep 1
  xdo key p
  local options
  options="$(wait_window '^设置$' 20)"
  if [ -z "$options" ]; then fail "参数设置 did not open"; return; fi
  xdo windowfocus --sync "$options" key Return
  for _ in $(seq 1 20); do [ -z "$(xdo search --onlyvisible --name '^设置$' 2>/dev/null || true)" ] && break; sleep 0.5; done
}
entry="$ROOT$USER_HOME/.local/share/applications/pelvora-addnew.desktop"
list="$ROOT$USER_HOME/.config/mimeapps.list"
# Nothing the desktop reads names the program for web addresses.
check_files() {
  local claims
  claims="$(grep -Hs -E '^x-scheme-handler/https?=.*pelvora' "$list" "$ROOT$USER_HOME/.local/share/applications/mimeinfo.cache" || true)"
  claims="$claims$(grep -Hs -E '^MimeType=.*x-scheme-handler/https?;' "$entry" || true)"
  if [ -z "$claims" ]; then pass "$1: no file names the program for web addresses"; else fail "$1: $claims"; fi
}

install_browser trial-browser
check_web "before the package" trial-browser

# ---- Install, recommends included ----
cp "$DEB" "$ROOT/tmp/"
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y "/tmp/$(basename "$DEB")" >"$WORK/apt-install.log" 2>&1 ||
  { tail -n 20 "$WORK/apt-install.log"; exit 1; }
keep_downloads
in_root dpkg -s pelvora | grep -E '^(Status|Version)'
for p in fp-utils xdg-utils; do
  if in_root dpkg -s "$p" >/dev/null 2>&1; then pass "recommended $p installed"; else fail "recommended $p missing"; fi
done
if in_root sh -c 'dpkg -s fonts-noto-cjk >/dev/null 2>&1 || dpkg -s fonts-wqy-zenhei >/dev/null 2>&1'; then
  pass "a Chinese font installed"
else
  fail "no Chinese font installed"
fi
for f in /usr/bin/pelvora /usr/share/pelvora/Pelvora.chm /usr/share/doc/pelvora/copyright \
         /usr/share/doc/pelvora/changelog.Debian.gz /usr/share/applications/org.pelvora.Pelvora.desktop; do
  in_root test -e "$f" || fail "not installed: $f"
done
check_web "installed" trial-browser

# ---- The command line ----
for f in --version --help; do
  out="$(as_user pelvora "$f" 2>&1 | head -n 1)"
  [ -n "$out" ] && pass "pelvora $f: $out" || fail "pelvora $f printed nothing"
done
for f in --bogus ftp://x; do
  status=0
  out="$(as_user pelvora "$f" 2>&1 >/dev/null | head -n 1)" || status=$?
  [ "$status" -eq 2 ] && pass "pelvora $f: status 2, '$out'" || fail "pelvora $f ended with $status"
done
as_user test ! -e "$DATA" || fail "--version/--help/--bogus/ftp://x made the data folder"

# ---- The user starts the program and adds a first novel from a site without rules ----
# The user prefers the desktop's viewer for the help (总是用系统程序打开帮助); this desktop has none for .chm files.
as_user mkdir -p "$DATA"
printf '[Main]\nHelpInDesktopViewer=1\n' >"$ROOT$DATA/book.ini"
in_root chown -R "$USER_NAME:$USER_NAME" "$USER_HOME"
as_user sh -c "nohup pelvora >/tmp/pelvora.log 2>&1 & echo \$! >/tmp/pelvora.pid"
main="$(wait_window '^Pelvora' 60)"
[ -n "$main" ] || { fail "the main window did not show"; cat "$ROOT/tmp/pelvora.log"; exit 1; }
pass "the main window shows (run as $USER_NAME)"
sleep 3
check_web "first start" trial-browser
# What a browser's "open with" hands over: the address and the page's title.
as_user pelvora addnew "http://127.0.0.1:$PORT/n1/list.htm||试读小说" >/dev/null 2>&1 || true
dialog="$(wait_window '^新增小说$' 30)"
[ -n "$dialog" ] || { fail "the add-novel dialog did not open"; exit 1; }
sleep 1
shot addnovel "$dialog"
# No window manager runs: the dialog is given the keyboard directly. The site has no rules: the dialog says so and
# opens its markers, and the user types them in, field by field (目录开始标志, 目录结束标志, 章节开始标志,
# 章节结束标志). The name field has the keyboard; Tab goes on to 搜索, 目录页网址, 选择分类, then the markers.
xdo windowfocus --sync "$dialog"
xdo key --delay 50 Tab Tab Tab
for field in '<!--LIST START-->' '<!--LIST END-->' '<div id=content>' '</div>'; do
  xdo key --delay 50 Tab ctrl+a
  xdo type --delay 20 "$field"
done
shot addnovel-markers "$dialog"
xdo key Return
stored=0
for _ in $(seq 1 120); do
  stored="$(as_user sqlite3 "$DATA/pim.mdb" "select count(*) from book_novelcontent c join book_novel n on n.NovelID=c.NovelID where n.NovelName='试读小说' and c.WordNums>0" 2>/dev/null || echo 0)"
  [ "$stored" -ge 3 ] && break
  sleep 1
done
if [ "$stored" -ge 3 ]; then pass "first novel of a site without rules added through the dialog, $stored chapters stored"; else fail "only $stored chapters stored"; fi
markers="$(as_user sqlite3 "$DATA/pim.mdb" "select ListStart||' '||ListEnd||' '||ContentStart||' '||ContentEnd from book_novel where NovelName='试读小说'" 2>/dev/null || true)"
echo "   the novel's markers: $markers"
pages="$(as_user sh -c "for f in $DATA/chm/*/[0-9]*.htm; do iconv -f GB18030 -t UTF-8 \"\$f\"; done" 2>/dev/null || true)"
if grep -qF '第1章的正文' <<<"$pages" && ! grep -qF '广告' <<<"$pages"; then
  pass "stored chapter text cut by the markers typed in"
else
  fail "stored chapters lack the text or keep the page around it"
fi
shot window

# ---- Help: xdg-open finds no viewer for it, so the program's own window shows it, painted ----
# F1, the window given the keyboard directly (no window manager gives it).
xdo windowfocus --sync "$main" key F1 || true
help="$(wait_window 'Pelvora 帮助' 20)"
if [ -z "$help" ]; then fail "the help window did not open"; else
  sleep 2
  eval "$(xdo getwindowgeometry --shell "$help")"
  # The window's own pixels: without a window manager no colour map is installed for it, and a picture of the
  # whole screen shows it black whatever it holds.
  shot help "$help"
  colours="$(identify -format '%k' "$WORK/help.xwd" 2>"$WORK/identify.log" || true)"
  if ! [[ "$colours" =~ ^[0-9]+$ ]]; then
    fail "help window: no picture of it to count its colours ($(head -n 1 "$WORK/identify.log" 2>/dev/null))"
  elif [ "$Y" -ge 0 ] && [ $((Y + HEIGHT)) -le 1000 ] && [ "$colours" -ge 32 ]; then
    pass "no desktop viewer for the help: its own window shows it, inside the screen (${WIDTH}x${HEIGHT}+${X}+${Y}) and painted ($colours colours)"
  else
    fail "help window ${WIDTH}x${HEIGHT}+${X}+${Y} with $colours colours"
  fi
  xdo windowfocus --sync "$help" key Escape 2>/dev/null || true
fi

# ---- 辅助 › 自定义显示样式模板 as the user, who may not write the installation: 保存 and 浏览 go to the data folder ----
TEMPLATE_DATA="$ROOT$DATA" TEMPLATE_MODEL="$ROOT/usr/share/pelvora/model" template_trial "$main"

# ---- 参数设置 › 确定 with 浏览器右键菜单 ticked, on three desktops: the browser as the user's default, no browser,
# and the browser found through mimeinfo.cache alone ----
for desk in default none cache; do
  case "$desk" in
    default) user_default trial-browser; want=trial-browser ;;
    none) user_default ""; remove_browser trial-browser; want="" ;;
    cache) install_browser trial-browser; want=trial-browser ;;
  esac
  press_options_ok
  if [ -f "$entry" ] && grep -qx 'NoDisplay=true' "$entry" && grep -qx 'MimeType=x-scheme-handler/pelvora-addnew;' "$entry"; then
    pass "确定 ($desk): the hidden hand-off entry, claiming the program's scheme alone"
  else
    fail "确定 ($desk): the hand-off entry is missing or claims another type: $(grep '^MimeType' "$entry" 2>/dev/null)"
  fi
  check_files "确定 ($desk)"
  check_web "确定 ($desk)" "$want"
done
check_scheme "确定"

# ---- The browser swapped for another with the program running, then the program ended ----
remove_browser trial-browser
install_browser other-browser
check_web "browser swapped, the program running" other-browser
as_user sh -c 'kill $(cat /tmp/pelvora.pid)' || true
for _ in $(seq 1 20); do program_running || break; sleep 0.5; done
rm -f "$ROOT/tmp/pelvora.pid"
check_web "the program ended" other-browser

# ---- Every browser removed, the program not running ----
remove_browser other-browser
check_web "every browser removed" ""
check_files "every browser removed"

# ---- Remove ----
in_root env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq pelvora >/dev/null
if in_root sh -c 'dpkg -s pelvora 2>/dev/null | grep -q "^Status: install ok installed"'; then fail "still installed"; fi
for p in /usr/bin/pelvora /usr/share/pelvora /usr/share/applications/org.pelvora.Pelvora.desktop /usr/share/doc/pelvora \
         /usr/share/metainfo/org.pelvora.Pelvora.metainfo.xml /usr/share/icons/hicolor/scalable/apps/org.pelvora.Pelvora.svg; do
  if in_root test -e "$p"; then fail "left behind: $p"; fi
done
check_web "program removed, no browser" ""
install_browser third-browser
check_web "program removed, a browser installed again" third-browser

# ---- What the package leaves in the user's home (the hand-off entry and its default, 浏览器右键菜单 still ticked),
# cleared as the README says: then the program's scheme is nobody's again ----
status=0
said="$(as_user timeout 20 xdg-open "pelvora-addnew:http://127.0.0.1:$PORT/n1/list.htm" 2>&1 >/dev/null)" || status=$?
echo "   xdg-open pelvora-addnew:… once the package is gone: status $status, '$(echo "$said" | tail -n 1)'"
as_user sh -c 'rm -f ~/.local/share/applications/pelvora-addnew.desktop
  [ ! -f ~/.config/mimeapps.list ] || sed -i "/^x-scheme-handler\/pelvora-addnew=/d" ~/.config/mimeapps.list'
status=0
said="$(as_user timeout 20 xdg-open "pelvora-addnew:http://127.0.0.1:$PORT/n1/list.htm" 2>&1 >/dev/null)" || status=$?
answer="$(as_user xdg-mime query default x-scheme-handler/pelvora-addnew 2>/dev/null || true)"
if [ -z "$answer" ] && [ "$status" -ne 0 ] && ! grep -q 'Permission denied' <<<"$said"; then
  pass "cleared as the README says: the program's scheme is nobody's (xdg-open status $status)"
else
  fail "cleared as the README says: xdg-mime → '$answer', xdg-open status $status, '$said'"
fi
in_root sh -c 'kill $(cat /tmp/xvfb.pid) || true'

if [ "$failures" -ne 0 ]; then
  echo "install trial: $failures check(s) failed (pictures and logs in $WORK)"
  tail -n 20 "$ROOT/tmp/pelvora.log" || true
  exit 1
fi
echo "install trial passed: installed with recommends, added a first novel of a site without rules through the dialog and stored $stored chapters as $USER_NAME, help painted, a system style saved and previewed in the data folder (the installed templates as installed), the program's scheme handed a link to 新增小说, and web addresses stayed the browser's (or nobody's) through install, first start, 确定 on three desktops, a browser swapped, the program ended, every browser removed and the package removed"
