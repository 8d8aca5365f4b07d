#!/usr/bin/env bash
# Checks what `cmake --install` and the Debian package put on a system: every file in its standard place under the
# prefix, the launcher and the software-centre description valid, the icons at their sizes, and the package holding
# the same files with the dependencies the program needs at run time. Run after `make package` (make package-test).
set -euo pipefail
BUILD="${1:-build}"
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
STAGE="$(mktemp -d)"
PIDS=()
# Ends the processes this script started that still run: a number whose process ended may be another's by now (a test
# of a run beside this one), so only one that is still this script's child is signalled.
end_started() {
  for p in "${PIDS[@]}"; do
    [ "$(cut -d' ' -f4 "/proc/$p/stat" 2>/dev/null)" = "$$" ] && kill "$p" 2>/dev/null || true
  done
  PIDS=()
}
cleanup() {
  end_started
  chmod -R u+w "$STAGE" 2>/dev/null || true
  rm -rf "$STAGE"
}
trap cleanup EXIT
failures=0
fail() { echo "package-test: $*" >&2; failures=$((failures + 1)); }
pass() { echo "package-test: ok: $*"; }

# ---- The install into a staging folder ----
DESTDIR="$STAGE/root" cmake --install "$BUILD" --prefix /usr >/dev/null
R="$STAGE/root/usr"
APP=org.pelvora.Pelvora

[ -x "$R/bin/pelvora" ] || fail "no executable bin/pelvora"
# The recognition helper, where the installed program looks for it.
[ -x "$R/libexec/pelvora/pelvora-ocr" ] || fail "no executable libexec/pelvora/pelvora-ocr"
for f in share/pelvora/pim.dat share/pelvora/Pelvora.chm share/doc/pelvora/copyright share/man/man1/pelvora.1.gz \
         share/doc/pelvora/changelog.Debian.gz "share/applications/$APP.desktop" \
         "share/metainfo/$APP.metainfo.xml" "share/icons/hicolor/scalable/apps/$APP.svg"; do
  [ -s "$R/$f" ] || fail "missing or empty: $f"
done
# Every shipped template, as the source tree holds it.
while IFS= read -r f; do
  cmp -s "$ROOT/model/$f" "$R/share/pelvora/model/$f" || fail "template not installed as shipped: model/$f"
done < <(cd "$ROOT/model" && find . -type f ! -name CMakeLists.txt ! -name '*.cpp' ! -name schema.sql \
           ! -path './help/*' | sed 's|^\./||')
# The PNG icons, each at the size its folder names (width and height from the PNG header).
for size in 16 22 24 32 48 64 128 256; do
  png="$R/share/icons/hicolor/${size}x${size}/apps/$APP.png"
  if [ ! -s "$png" ]; then fail "missing icon ${size}x${size}"; continue; fi
  dims="$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4 "x" $7*256+$8}')"
  [ "$dims" = "${size}x${size}" ] || fail "icon ${size}x${size} is $dims"
done
# The launcher starts the installed program with the address it is given.
grep -qx 'Exec=pelvora %u' "$R/share/applications/$APP.desktop" || fail "launcher does not run 'pelvora %u'"
# It never claims web addresses: on a desktop without an explicit default the first entry claiming a type becomes its
# handler, and web links would land in the add-novel dialog (and fail once the package is removed).
if grep -q '^MimeType=.*x-scheme-handler' "$R/share/applications/$APP.desktop"; then
  fail "launcher claims web addresses"
fi
desktop-file-validate "$R/share/applications/$APP.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$R/share/metainfo/$APP.metainfo.xml" >/dev/null || fail "appstreamcli validate"
# The staged help file is a compiled help file.
[ "$(head -c4 "$R/share/pelvora/Pelvora.chm" 2>/dev/null)" = "ITSF" ] || fail "Pelvora.chm is not a compiled help file"

# ---- 自定义显示样式模板 from the install, as a user who may not write it ----
# The installed program on a display of its own, run as a user who may not write the installation (nobody, when this
# runs as root; else the install is made read-only), with a data folder of that user's: the template editor's 保存 and
# 浏览 must work and land in the data folder, and the installation must stay as installed (scripts/template-trial.sh).
template_check() {
  local missing=() user=() n="" main="" fifo
  for tool in Xvfb xdotool setpriv; do command -v "$tool" >/dev/null || missing+=("$tool"); done
  if [ "${#missing[@]}" -gt 0 ]; then fail "the template editor's check needs ${missing[*]}"; return; fi
  local home="$STAGE/user"
  mkdir -p "$home/runtime" "$home/data"
  chmod 0700 "$home/runtime"
  if [ "$(id -u)" -eq 0 ]; then
    # nobody reaches the install through the staging folder, and owns only its own folders.
    chmod 0755 "$STAGE"
    chown -R nobody:nogroup "$home"
    user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
  else
    chmod -R a-w "$R"
  fi
  fifo="$(mktemp -u)"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1000x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  PIDS+=($!)
  read -r -t 10 n <"$fifo" || true
  rm -f "$fifo"
  if [ -z "$n" ]; then fail "the template editor's check: Xvfb did not start"; return; fi
  as_user() {
    "${user[@]}" env -i PATH=/usr/bin:/bin HOME="$home" LANG=C.UTF-8 XDG_RUNTIME_DIR="$home/runtime" DISPLAY=":$n" \
      PELVORA_HOME="$home/data" QTWEBENGINE_DISABLE_SANDBOX=1 "$@"
  }
  xdo() { as_user xdotool "$@"; }
  as_user "$R/bin/pelvora" >"$STAGE/pelvora.log" 2>&1 &
  PIDS+=($!)
  for _ in $(seq 1 60); do
    main="$(xdo search --onlyvisible --name '^Pelvora' 2>/dev/null | head -n 1 || true)"
    [ -n "$main" ] && break
    sleep 1
  done
  if [ -z "$main" ]; then fail "the template editor's check: the installed program showed no window ($(tail -n 3 "$STAGE/pelvora.log"))"; return; fi
  sleep 2
  # shellcheck source=scripts/template-trial.sh
  source "$ROOT/scripts/template-trial.sh"
  TEMPLATE_DATA="$home/data" TEMPLATE_MODEL="$R/share/pelvora/model" template_trial "$main"
  end_started
  [ "$(id -u)" -eq 0 ] || chmod -R u+w "$R"
}
template_check

# ---- The package ----
DEB="$(ls -t "$BUILD"/pelvora_*.deb 2>/dev/null | head -n1 || true)"
if [ -z "$DEB" ]; then
  fail "no package in $BUILD (make package)"
else
  # The same files as the install (directories aside).
  (cd "$STAGE/root" && find . -type f -o -type l | sort) >"$STAGE/installed"
  dpkg-deb -c "$DEB" | awk '$1 !~ /^d/ {print $6}' | sort >"$STAGE/packaged"
  diff -u "$STAGE/installed" "$STAGE/packaged" >&2 || fail "the package's files differ from the install"
  [ "$(dpkg-deb -f "$DEB" Package)" = pelvora ] || fail "package name"
  # The package names of a field, one a line, without their versions (alternatives kept as "a | b").
  field() { dpkg-deb -f "$DEB" "$1" | tr ',' '\n' | sed 's/^ *//; s/ *$//; s/ ([^)]*)//g'; }
  depends="$(field Depends)"
  # What it starts or loads at run time, a Chinese font, and (through shlibdeps) the libraries it links.
  for p in tesseract-ocr-chi-sim qt6-translations-l10n libqt6webenginecore6-bin \
           gstreamer1.0-plugins-base gstreamer1.0-plugins-good 'fonts-noto-cjk | fonts-wqy-zenhei' \
           libqt6core6 libqt6widgets6 libqt6webenginecore6 libqt6webenginewidgets6 libqt6multimedia6 \
           libsqlite3-0 libxml2 libgumbo1 libpcre2-16-0 libchm1 libtesseract5 libc6 libstdc++6; do
    grep -qxF "$p" <<<"$depends" || fail "Depends lacks $p"
  done
  # The e-book compiler brings a whole compiler along: recommended, never required.
  if grep -q '^fp-utils' <<<"$depends"; then fail "Depends holds fp-utils"; fi
  for p in fp-utils xdg-utils; do
    grep -qxF "$p" <<<"$(field Recommends)" || fail "Recommends lacks $p"
  done
  dpkg-deb --fsys-tarfile "$DEB" | tar -xO ./usr/share/doc/pelvora/copyright | grep -q '^Format: ' ||
    fail "no machine-readable /usr/share/doc/pelvora/copyright"
  # The description: the summary once, then the long text, each of its lines indented by exactly one space.
  description="$(dpkg-deb -f "$DEB" Description)"
  summary="$(head -n 1 <<<"$description")"
  [ -n "$summary" ] || fail "no summary in the description"
  body="$(tail -n +2 <<<"$description")"
  [ -n "$body" ] || fail "no long description"
  if grep -qvE '^ [^ ]' <<<"$body"; then fail "long description lines not indented by one space"; fi
  if grep -qF -- "$summary" <<<"$body"; then fail "the long description repeats the summary"; fi
  # The package's history, where Debian keeps it, a valid compressed file naming this version.
  dpkg-deb --fsys-tarfile "$DEB" | tar -xO ./usr/share/doc/pelvora/changelog.Debian.gz >"$STAGE/changelog.gz" 2>/dev/null ||
    fail "no /usr/share/doc/pelvora/changelog.Debian.gz"
  if gzip -t "$STAGE/changelog.gz" 2>/dev/null; then
    [ "$(gzip -dc "$STAGE/changelog.gz" | head -n 1 | sed -n 's/^pelvora (\([^)]*\)).*/\1/p')" = "$(dpkg-deb -f "$DEB" Version)" ] ||
      fail "changelog.Debian.gz does not name the package's version first"
  else
    fail "changelog.Debian.gz is not a gzip file"
  fi
  # The program is stripped in the package.
  dpkg-deb --fsys-tarfile "$DEB" | tar -xO ./usr/bin/pelvora >"$STAGE/pelvora.packaged"
  if readelf -S "$STAGE/pelvora.packaged" | grep -q '\.debug_info'; then fail "packaged program keeps debug info"; fi
fi

# Debian's own checks of the package, where lintian is installed: no error, and no warning.
if [ -n "$DEB" ] && command -v lintian >/dev/null; then
  lintian_out="$(lintian --allow-root --no-tag-display-limit "$DEB" 2>&1 || true)"
  if grep -qE '^[EW]: ' <<<"$lintian_out"; then
    grep -E '^[EW]: ' <<<"$lintian_out" >&2
    fail "lintian found errors or warnings"
  fi
fi

if [ "$failures" -ne 0 ]; then
  echo "package-test: $failures check(s) failed" >&2
  exit 1
fi
echo "package-test: install and package checked ($(basename "${DEB:-none}"))"
