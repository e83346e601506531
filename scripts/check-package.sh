#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the Debian package as a user meets it:
#   bash scripts/check-package.sh <file>.deb
# its menu entry and software-centre metadata validate; apt installs it; the
# installed program starts for a new account and keeps running until it is
# ended; the menu entry's command opens "Cálculo de Custos", which creates the
# account's calc.db; and removing the package leaves that calc.db alone.
# Needs root or sudo, since it installs and removes the package.
set -euo pipefail
deb="$(realpath "$1")"
id=br.com.tavrelun.programa_custos
pkg=programa-custos

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive

work="$(mktemp -d)"
pid=""
installed=0
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  # A failed check takes away the package it put on the machine.
  if [ "$installed" = 1 ]; then $SUDO apt-get purge -y -qq "$pkg" >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "check-package: $*" >&2; exit 1; }

# ---- what the package holds
dpkg-deb -x "$deb" "$work/root"
share="$work/root/usr/share"
desktop-file-validate "$share/applications/$id.desktop"
appstreamcli validate --pedantic --no-net "$share/metainfo/$id.metainfo.xml"
for f in usr/bin/$pkg usr/share/icons/hicolor/scalable/apps/$id.svg usr/share/doc/$pkg/copyright; do
  [ -f "$work/root/$f" ] || fail "missing $f"
done
for size in 16 22 24 32 48 64 128 256 512; do
  png="$share/icons/hicolor/${size}x${size}/apps/$id.png"
  [ -f "$png" ] || fail "missing ${size}x${size} icon"
  file "$png" | grep -q "PNG image data, $size x $size" || fail "wrong ${size}x${size} icon: $(file -b "$png")"
done
grep -qx "Icon=$id" "$share/applications/$id.desktop" || fail "desktop entry names another icon"
version="$(dpkg-deb -f "$deb" Version)"
grep -q "<release version=\"$version\"" "$share/metainfo/$id.metainfo.xml" ||
  fail "metadata's release is not the package's version $version"
# One licence, named alike in the metadata and the copyright file; and no
# web page promised, since there is none to show.
grep -q "<project_license>GPL-3.0-or-later</project_license>" "$share/metainfo/$id.metainfo.xml" ||
  fail "the metadata does not name the licence GPL-3.0-or-later"
grep -qx "License: GPL-3+" "$share/doc/$pkg/copyright" || fail "the copyright file does not name GPL-3+"
grep -q "/usr/share/common-licenses/GPL-3" "$share/doc/$pkg/copyright" ||
  fail "the copyright file does not point to the licence's text"
! grep -Eq "<url|<screenshot" "$share/metainfo/$id.metainfo.xml" || fail "the metadata names a web page"
[ -z "$(dpkg-deb -f "$deb" Homepage)" ] || fail "the package names a home page"
dpkg-deb -f "$deb" Depends | grep -q "fonts-liberation" || fail "Depends lacks the fonts"
dpkg-deb -f "$deb" Depends | grep -q "libqt6widgets6" || fail "Depends lacks the computed libraries"

# ---- install with apt, as the README says
if dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
  $SUDO apt-get purge -y -qq "$pkg" >/dev/null
fi
installed=1
$SUDO apt-get install -y -qq "$deb" >/dev/null
[ -x /usr/bin/$pkg ] || fail "/usr/bin/$pkg not installed"
desktop-file-validate "/usr/share/applications/$id.desktop"
appstreamcli validate --pedantic --no-net "/usr/share/metainfo/$id.metainfo.xml" >/dev/null

# ---- a new account: empty HOME, no XDG settings
home="$work/home"
mkdir -p "$home"
fresh_env=(env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_RUNTIME_DIR HOME="$home"
  LANG=C.UTF-8 QT_LOGGING_RULES="qt.qpa.*=false")

# Starts offscreen and keeps running until it is ended.
"${fresh_env[@]}" QT_QPA_PLATFORM=offscreen /usr/bin/$pkg >"$work/run.log" 2>&1 &
pid=$!
sleep 5
kill -0 "$pid" 2>/dev/null || { cat "$work/run.log" >&2; fail "the installed program ended by itself"; }
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=""
# Killed by the signal (143), or ended by it in order (0).
[ "$status" -eq 143 ] || [ "$status" -eq 0 ] ||
  { cat "$work/run.log" >&2; fail "the program did not end well on SIGTERM (status $status)"; }
[ ! -e "$home/.local/share/tavrelun" ] || fail "the start alone made the data folder"

# The menu entry's command on a display; "Cálculo de Custos" (53,89 210x75 in
# the window) opens the cost window, whose first opening makes calc.db.
exec_line="$(sed -n 's/^Exec=//p' "/usr/share/applications/$id.desktop")"
db="$home/.local/share/tavrelun/calc.db"
cat >"$work/open-cost-window.sh" <<EOF
set -eu
$exec_line >"$work/x.log" 2>&1 &
app=\$!
win=\$(timeout 30 xdotool search --sync --onlyvisible --name '^Programa de Custos\$' | head -n1)
[ -n "\$win" ]
xdotool mousemove --window "\$win" 158 126 click 1
for _ in \$(seq 60); do [ -s "$db" ] && break; sleep 0.5; done
sleep 1
kill -0 \$app
kill \$app
EOF
"${fresh_env[@]}" xvfb-run -a -s "-screen 0 1280x1024x24" bash "$work/open-cost-window.sh" ||
  { cat "$work/x.log" >&2; fail "the menu entry's command did not run the program on a display"; }
[ "$(sqlite3 "$db" 'select count(*) from calc')" = 0 ] || fail "the first opening made no empty calc.db"

# ---- removing the package leaves the account's data where it is
sum="$(md5sum <"$db")"
$SUDO apt-get purge -y -qq "$pkg" >/dev/null
installed=0
! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || fail "$pkg still installed"
for f in /usr/bin/$pkg /usr/share/applications/$id.desktop /usr/share/metainfo/$id.metainfo.xml \
  /usr/share/icons/hicolor/scalable/apps/$id.svg /usr/share/icons/hicolor/48x48/apps/$id.png; do
  [ ! -e "$f" ] || fail "$f left behind"
done
[ "$(md5sum <"$db")" = "$sum" ] || fail "removing the package changed calc.db"
echo "check-package: $(basename "$deb") installs, starts, makes calc.db and removes cleanly"
