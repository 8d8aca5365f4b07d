#!/usr/bin/env bash
# Tries the Debian package on a clean Debian 12: installs it with apt into a root made by debootstrap, starts the
# installed program there under Xvfb on a fresh data folder, has it store the chapters of a novel from a site on
# 127.0.0.1 (served from outside the root: the root shares the machine's loopback), opens 帮助 (F1), takes
# screenshots, then removes the package and checks nothing of it stays. Needs root, debootstrap and the Debian
# mirror; not part of `make test`.
#   scripts/install-trial.sh <package.deb> [work folder]
set -euo pipefail
DEB="$(realpath "$1")"
WORK="$(realpath -m "${2:-/tmp/pelvora-install-trial}")"
ROOT="$WORK/root"
MIRROR="${MIRROR:-http://deb.debian.org/debian}"
PORT="${PORT:-18731}"
DISPLAY_NO="${DISPLAY_NO:-177}"
mkdir -p "$WORK"

if [ ! -x "$ROOT/usr/bin/apt-get" ]; then
  debootstrap --variant=minbase bookworm "$ROOT" "$MIRROR"
  cat >"$ROOT/etc/apt/sources.list" <<EOF
deb $MIRROR bookworm main
deb $MIRROR bookworm-updates main
deb http://deb.debian.org/debian-security bookworm-security main
EOF
fi

mounted=()
SITE_PID=""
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
cp /etc/resolv.conf "$ROOT/etc/resolv.conf"
in_root() { chroot "$ROOT" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }

# ---- A novel site on the loopback: a contents page and three chapters ----
SITE="$WORK/site"
rm -rf "$SITE" && mkdir -p "$SITE/n1"
{
  echo '<html><head><meta charset="utf-8"><title>目录</title></head><body><!--LIST START--><table>'
  for i in 1 2 3; do echo "<tr><td><a href=\"/n1/c$i.htm\">第${i}章 回家</a></td></tr>"; done
  echo '</table><!--LIST END--></body></html>'
} >"$SITE/n1/list.htm"
for i in 1 2 3; do
  echo "<html><head><meta charset=\"utf-8\"></head><body><h1>第${i}章</h1><div id=content>第${i}章的正文，故事在这里继续。</div></body></html>" \
    >"$SITE/n1/c$i.htm"
done
python3 -m http.server "$PORT" --bind 127.0.0.1 --directory "$SITE" >"$WORK/site.log" 2>&1 &
SITE_PID=$!

# ---- Install ----
cp "$DEB" "$ROOT/tmp/"
in_root apt-get update -qq
# The trial's own tools: a display, a mouse, screenshots and a database shell; and the Chinese font the package
# recommends (apt installs it by default), without which the menus' positions differ from a user's.
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  xvfb xauth xdotool x11-apps sqlite3 fonts-wqy-zenhei >/dev/null
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "/tmp/$(basename "$DEB")" \
  | tail -n 3
in_root dpkg -s pelvora | grep -E '^(Status|Version)'
in_root test -x /usr/bin/pelvora
in_root test -f /usr/share/pelvora/Pelvora.chm
in_root test -f /usr/share/applications/org.pelvora.Pelvora.desktop

# ---- Start and store a chapter ----
HOME_DIR=/tmp/pelvora-home
in_root rm -rf "$HOME_DIR"
in_root mkdir -p "$HOME_DIR/chm/000001"
in_root cp /usr/share/pelvora/pim.dat "$HOME_DIR/pim.mdb"
in_root sqlite3 "$HOME_DIR/pim.mdb" "insert into book_novel(NovelID,NovelName,ListUrl,ListStart,ListEnd,ContentStart,\
ContentEnd,bIsEnd,Displayorder) values('000001','试读小说','http://127.0.0.1:$PORT/n1/list.htm','<!--LIST START-->',\
'<!--LIST END-->','<div id=content>','</div>','0',1)"
# Update every novel once the window stands.
printf '[Main]\nbIsAutoAllReNew=1\n' | in_root tee "$HOME_DIR/book.ini" >/dev/null

in_root sh -c "Xvfb :${DISPLAY_NO} -screen 0 1280x900x24 -nolisten tcp >/tmp/xvfb.log 2>&1 & echo \$! >/tmp/xvfb.pid"
sleep 2
in_root sh -c "DISPLAY=:${DISPLAY_NO} PELVORA_HOME=$HOME_DIR XDG_RUNTIME_DIR= QTWEBENGINE_DISABLE_SANDBOX=1 \
  nohup pelvora >/tmp/pelvora.log 2>&1 & echo \$! >/tmp/pelvora.pid"
stored=0
for _ in $(seq 1 120); do
  stored="$(in_root sqlite3 "$HOME_DIR/pim.mdb" "select count(*) from book_novelcontent where NovelID='000001' and WordNums>0" 2>/dev/null || echo 0)"
  [ "$stored" -ge 3 ] && break
  sleep 1
done
echo "chapters stored: $stored"
in_root sh -c "ls -l $HOME_DIR/chm/000001/"
# Stored pages are GBK when their text fits it.
pages="$(in_root sh -c "for f in $HOME_DIR/chm/000001/[0-9]*.htm; do iconv -f GB18030 -t UTF-8 \"\$f\"; done")"
grep -qF '第1章的正文' <<<"$pages" || { echo "no stored chapter text"; exit 1; }
sleep 2
in_root sh -c "DISPLAY=:${DISPLAY_NO} xwd -root -silent >/tmp/window.xwd"
cp "$ROOT/tmp/window.xwd" "$WORK/window.xwd"

# ---- Help ----
# No window manager runs, so no window takes the keyboard: 帮助 is reached through the menu bar, as a mouse would
# (帮助(H) is the last menu; 帮助 its first entry).
in_root sh -c "DISPLAY=:${DISPLAY_NO} xdotool mousemove 240 10 click 1 sleep 1 mousemove 250 32 click 1"
sleep 3
in_root sh -c "DISPLAY=:${DISPLAY_NO} xdotool search --name 'Pelvora 帮助'" >/dev/null || { echo "help window did not open"; exit 1; }
in_root sh -c "DISPLAY=:${DISPLAY_NO} xwd -root -silent >/tmp/help.xwd"
cp "$ROOT/tmp/help.xwd" "$WORK/help.xwd"
in_root sh -c 'kill $(cat /tmp/pelvora.pid)'
sleep 2
in_root sh -c 'kill $(cat /tmp/xvfb.pid) || true'
[ "$stored" -ge 3 ] || { echo "the installed program did not store the chapters"; cat "$ROOT/tmp/pelvora.log"; exit 1; }

# ---- Remove ----
in_root env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq pelvora >/dev/null
if in_root dpkg -s pelvora >/dev/null 2>&1; then echo "still installed"; exit 1; fi
for p in /usr/bin/pelvora /usr/share/pelvora /usr/share/applications/org.pelvora.Pelvora.desktop \
         /usr/share/metainfo/org.pelvora.Pelvora.metainfo.xml /usr/share/icons/hicolor/scalable/apps/org.pelvora.Pelvora.svg; do
  if in_root test -e "$p"; then echo "left behind: $p"; exit 1; fi
done
echo "install trial passed: installed, started, stored $stored chapters, opened help, removed cleanly"
