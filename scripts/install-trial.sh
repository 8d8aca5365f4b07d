#!/usr/bin/env bash
# Tries the Debian package on a clean Debian 12 as a new user meets it: a fresh root (debootstrap, kept as a base and
# copied for each trial) with xdg-utils and no browser; apt installs the package with its recommends; a normal user
# starts the installed program under Xvfb on the default data folder, adds a novel from a site on 127.0.0.1 (served
# from outside the root: the root shares the machine's loopback) through the add-novel dialog and has its chapters
# stored, opens 帮助 with the desktop's viewer preferred (there is none for .chm files) and checks that the program's
# help window shows it, painted, and presses 确定 in 参数设置 (which offers the program
# for web addresses); then the package is removed and nothing of it may stay. At every stage the desktop is asked for
# the handler of web addresses (xdg-mime) and opens one (xdg-open), without a browser and with a browser set as the
# user's default: the program is never the answer. Needs root, debootstrap and the Debian mirror; not part of
# `make test`.
#   scripts/install-trial.sh <package.deb> [work folder]
set -euo pipefail
DEB="$(realpath "$1")"
WORK="$(realpath -m "${2:-/tmp/pelvora-install-trial}")"
BASE="$WORK/base"
ROOT="$WORK/root"
MIRROR="${MIRROR:-http://deb.debian.org/debian}"
PORT="${PORT:-18731}"
DISPLAY_NO="${DISPLAY_NO:-177}"
USER_NAME=reader
USER_HOME="/home/$USER_NAME"
DATA="$USER_HOME/.local/share/pelvora"
mkdir -p "$WORK"

if [ ! -x "$BASE/usr/bin/apt-get" ]; then
  rm -rf "$BASE"
  debootstrap --variant=minbase bookworm "$BASE" "$MIRROR"
  cat >"$BASE/etc/apt/sources.list" <<EOF
deb $MIRROR bookworm main
deb $MIRROR bookworm-updates main
deb http://deb.debian.org/debian-security bookworm-security main
EOF
fi
# Every trial starts from the untouched base.
rm -rf "$ROOT"
cp -a "$BASE" "$ROOT"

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
}
trap cleanup EXIT
mount -t proc proc "$ROOT/proc" && mounted+=("$ROOT/proc")
mount --bind /dev "$ROOT/dev" && mounted+=("$ROOT/dev")
mount -t devpts devpts "$ROOT/dev/pts" -o newinstance,ptmxmode=0666 && mounted+=("$ROOT/dev/pts")
mount -t tmpfs tmpfs "$ROOT/dev/shm" && mounted+=("$ROOT/dev/shm")
mount -t sysfs sysfs "$ROOT/sys" && mounted+=("$ROOT/sys")
# Downloaded packages are kept between trials (the root itself is new each time).
mkdir -p "$WORK/apt-cache/partial"
mount --bind "$WORK/apt-cache" "$ROOT/var/cache/apt/archives" && mounted+=("$ROOT/var/cache/apt/archives")
cp /etc/resolv.conf "$ROOT/etc/resolv.conf"
in_root() { chroot "$ROOT" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }
# The normal user, in a session of their own: their home, runtime folder and the trial's display.
as_user() {
  chroot --userspec="$USER_NAME:$USER_NAME" "$ROOT" env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$USER_HOME" \
    USER="$USER_NAME" LANG=C.UTF-8 XDG_RUNTIME_DIR="/tmp/runtime-$USER_NAME" DISPLAY=":$DISPLAY_NO" "$@"
}
xdo() { as_user xdotool "$@"; }
# The id of the first shown window whose title matches, waiting up to $2 seconds; "" when none came.
wait_window() {
  local id=""
  for _ in $(seq 1 "$2"); do
    id="$(xdo search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)"
    [ -n "$id" ] && break
    sleep 1
  done
  echo "$id"
}

# ---- A novel site on the loopback: a contents page and three chapters ----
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
python3 -m http.server "$PORT" --bind 127.0.0.1 --directory "$SITE" >"$WORK/site.log" 2>&1 &
SITE_PID=$!

# ---- The clean desktop: xdg-utils, no browser; the trial's own tools; the user ----
in_root apt-get update -qq
# A display, keys and clicks, screenshots and a database shell for the trial itself.
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  xdg-utils xvfb xauth xdotool x11-apps sqlite3 >/dev/null
in_root useradd -m -s /bin/sh "$USER_NAME"
in_root install -d -m 0700 -o "$USER_NAME" -g "$USER_NAME" "/tmp/runtime-$USER_NAME"
in_root sh -c "Xvfb :${DISPLAY_NO} -screen 0 1280x1000x24 -nolisten tcp >/tmp/xvfb.log 2>&1 & echo \$! >/tmp/xvfb.pid"
for _ in $(seq 1 50); do [ -e "$ROOT/tmp/.X11-unix/X${DISPLAY_NO}" ] && break; sleep 0.1; done

# A browser of the trial's own: it notes the address it is given. Switched on and off by its launcher.
cat >"$ROOT/usr/local/bin/trial-browser" <<'EOF'
#!/bin/sh
echo "$1" >>/tmp/browser-got
EOF
chmod 0755 "$ROOT/usr/local/bin/trial-browser"
browser() {
  local entry="$ROOT/usr/share/applications/trial-browser.desktop"
  if [ "$1" = on ]; then
    mkdir -p "$(dirname "$entry")"
    printf '[Desktop Entry]\nType=Application\nName=Trial Browser\nExec=trial-browser %%u\n%s\n' \
      'MimeType=text/html;x-scheme-handler/http;x-scheme-handler/https;' >"$entry"
    as_user xdg-mime default trial-browser.desktop x-scheme-handler/http x-scheme-handler/https
  else
    rm -f "$entry"
  fi
}
# Asks the desktop for the handler of web addresses and opens one, without a browser and with one set as default.
check_web() {
  local stage="$1" answer status
  browser off
  answer="$(as_user xdg-mime query default x-scheme-handler/https || true)"
  status=0; as_user timeout 20 xdg-open "https://novels.example/$stage" >/dev/null 2>&1 || status=$?
  if [ -z "$answer" ] && [ "$status" -eq 3 ]; then
    pass "$stage, no browser: no handler of web addresses; xdg-open says it has no method (3)"
  else
    fail "$stage, no browser: handler '$answer', xdg-open ended with $status"
  fi
  browser on
  rm -f "$ROOT/tmp/browser-got"
  answer="$(as_user xdg-mime query default x-scheme-handler/https || true)"
  status=0; as_user timeout 20 xdg-open "https://novels.example/$stage" >/dev/null 2>&1 || status=$?
  if [ "$answer" = trial-browser.desktop ] && [ "$status" -eq 0 ] &&
     grep -qx "https://novels.example/$stage" "$ROOT/tmp/browser-got" 2>/dev/null; then
    pass "$stage, browser set as default: xdg-open opened the address in it"
  else
    fail "$stage, browser set as default: handler '$answer', xdg-open ended with $status"
  fi
  browser off
}

check_web "before the package"

# ---- Install, recommends included ----
cp "$DEB" "$ROOT/tmp/"
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y "/tmp/$(basename "$DEB")" >"$WORK/apt-install.log" 2>&1 ||
  { tail -n 20 "$WORK/apt-install.log"; exit 1; }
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
         /usr/share/applications/org.pelvora.Pelvora.desktop; do
  in_root test -e "$f" || fail "not installed: $f"
done
check_web "installed"

# ---- The user starts the program and adds a novel through the add-novel dialog ----
for f in --version --help; do
  out="$(as_user pelvora "$f" 2>&1 | head -n 1)"
  [ -n "$out" ] && pass "pelvora $f: $out" || fail "pelvora $f printed nothing"
done
as_user test ! -e "$DATA" || fail "--version/--help made the data folder"
# The site's rules, as a user who imported them: the dialog fills the markers from them.
as_user mkdir -p "$DATA"
cat >"$ROOT$DATA/sitesign.xml" <<EOF
<?xml version="1.0" encoding="gb2312"?>
<MESSAGE><SiteSign><name>trial</name><url>http://127.0.0.1:$PORT/</url><ListStart>&lt;!--LIST START--&gt;</ListStart><ListEnd>&lt;!--LIST END--&gt;</ListEnd><ContentStart>&lt;div id=content&gt;</ContentStart><ContentEnd>&lt;/div&gt;</ContentEnd><NeedDelStr></NeedDelStr><VolumeStart></VolumeStart><VolumeEnd></VolumeEnd><BriefUrlStart></BriefUrlStart><BriefUrlEnd></BriefUrlEnd><AuthorStart></AuthorStart><AuthorEnd></AuthorEnd><BriefStart></BriefStart><BriefEnd></BriefEnd><BookImgUrlStart></BookImgUrlStart><BookImgUrlEnd></BookImgUrlEnd></SiteSign></MESSAGE>
EOF
# The user prefers the desktop's viewer for the help (总是用系统程序打开帮助); this desktop has none for .chm files.
printf '[Main]\nHelpInDesktopViewer=1\n' >"$ROOT$DATA/book.ini"
in_root chown -R "$USER_NAME:$USER_NAME" "$USER_HOME"
as_user sh -c "nohup pelvora >/tmp/pelvora.log 2>&1 & echo \$! >/tmp/pelvora.pid"
main="$(wait_window '^Pelvora' 60)"
[ -n "$main" ] || { fail "the main window did not show"; cat "$ROOT/tmp/pelvora.log"; exit 1; }
pass "the main window shows (run as $USER_NAME)"
sleep 3
# What a browser's "open with" hands over: the address and the page's title.
as_user pelvora addnew "http://127.0.0.1:$PORT/n1/list.htm||试读小说" >/dev/null 2>&1 || true
dialog="$(wait_window '^新增小说$' 30)"
[ -n "$dialog" ] || { fail "the add-novel dialog did not open"; exit 1; }
as_user sh -c "xwd -id $dialog -silent >/tmp/addnovel.xwd"
# No window manager runs: the dialog is given the keyboard directly; Enter presses its default button 确定.
xdo windowfocus --sync "$dialog" key Return
stored=0
for _ in $(seq 1 120); do
  stored="$(as_user sqlite3 "$DATA/pim.mdb" "select count(*) from book_novelcontent c join book_novel n on n.NovelID=c.NovelID where n.NovelName='试读小说' and c.WordNums>0" 2>/dev/null || echo 0)"
  [ "$stored" -ge 3 ] && break
  sleep 1
done
if [ "$stored" -ge 3 ]; then pass "novel added through the dialog, $stored chapters stored"; else fail "only $stored chapters stored"; fi
pages="$(as_user sh -c "for f in $DATA/chm/*/[0-9]*.htm; do iconv -f GB18030 -t UTF-8 \"\$f\"; done" 2>/dev/null || true)"
if grep -qF '第1章的正文' <<<"$pages" && ! grep -qF '广告' <<<"$pages"; then
  pass "stored chapter text cut by the site's markers"
else
  fail "stored chapters lack the text or keep the page around it"
fi
as_user sh -c "xwd -root -silent >/tmp/window.xwd"

# ---- Help: xdg-open finds no viewer for it, so the program's own window shows it, painted ----
# F1, the window given the keyboard directly (no window manager gives it).
xdo windowfocus --sync "$main" key F1 || true
help="$(wait_window 'Pelvora 帮助' 20)"
if [ -z "$help" ]; then fail "the help window did not open"; else
  sleep 2
  eval "$(xdo getwindowgeometry --shell "$help")"
  # The window's own pixels: without a window manager no colour map is installed for it, and a picture of the
  # whole screen shows it black whatever it holds.
  as_user sh -c "xwd -id $help -silent >/tmp/help.xwd"
  cp "$ROOT/tmp/help.xwd" "$WORK/help.xwd"
  colours="$(identify -format '%k' "$WORK/help.xwd" 2>/dev/null || echo 0)"
  if [ "$Y" -ge 0 ] && [ $((Y + HEIGHT)) -le 1000 ] && [ "$colours" -ge 32 ]; then
    pass "no desktop viewer for the help: its own window shows it, inside the screen (${WIDTH}x${HEIGHT}+${X}+${Y}) and painted ($colours colours)"
  else
    fail "help window ${WIDTH}x${HEIGHT}+${X}+${Y} with $colours colours"
  fi
fi

# ---- 辅助 › 参数设置, 确定 with 浏览器右键菜单 ticked (the default) ----
xdo windowfocus --sync "$main"
sleep 0.5
xdo key alt+i
sleep 1
xdo key p
options="$(wait_window '^设置$' 20)"
if [ -z "$options" ]; then fail "参数设置 did not open"; else
  xdo windowfocus --sync "$options" key Return
  sleep 2
  entry="$ROOT$USER_HOME/.local/share/applications/pelvora-addnew.desktop"
  if [ -f "$entry" ] && grep -qx 'NoDisplay=true' "$entry" && grep -qx 'Name=Pelvora' "$entry" &&
     ! grep -q '^MimeType=' "$entry" &&
     grep -qx 'x-scheme-handler/https=pelvora-addnew.desktop;' "$ROOT$USER_HOME/.config/mimeapps.list"; then
    pass "确定 offered the program for web addresses: hidden entry named Pelvora, listed under [Added Associations]"
  else
    fail "the web-address entry or its association is not as it should be"
  fi
fi
check_web "after 参数设置 › 确定"
as_user sh -c 'kill $(cat /tmp/pelvora.pid)' || true
sleep 2

# ---- Remove ----
in_root env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq pelvora >/dev/null
if in_root sh -c 'dpkg -s pelvora 2>/dev/null | grep -q "^Status: install ok installed"'; then fail "still installed"; fi
for p in /usr/bin/pelvora /usr/share/pelvora /usr/share/applications/org.pelvora.Pelvora.desktop /usr/share/doc/pelvora \
         /usr/share/metainfo/org.pelvora.Pelvora.metainfo.xml /usr/share/icons/hicolor/scalable/apps/org.pelvora.Pelvora.svg; do
  if in_root test -e "$p"; then fail "left behind: $p"; fi
done
check_web "after apt-get remove"
in_root sh -c 'kill $(cat /tmp/xvfb.pid) || true'

if [ "$failures" -ne 0 ]; then
  echo "install trial: $failures check(s) failed"
  cat "$ROOT/tmp/pelvora.log" | tail -n 20
  exit 1
fi
echo "install trial passed: installed with recommends, added a novel through the dialog and stored $stored chapters as $USER_NAME, help painted, web addresses stayed the browser's, removed cleanly"
