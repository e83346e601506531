#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes SQLite's amalgamation (sqlite3.c, sqlite3.h) from Debian's own sqlite3
# source package, the same version the Linux build links, into a cache folder.
# The program's Windows build compiles it in (cmake/SqliteAmalgamation.cmake).
#
#   packaging/windows/build-sqlite.sh [cache-dir]    prints the folder made
set -euo pipefail

cache=${1:-${PROGRAMA_CUSTOS_CACHE:-$HOME/.cache/programa-custos}}
version=$(dpkg-query -W -f='${Version}' libsqlite3-dev 2>/dev/null || true)
[[ -n $version ]] || { echo "libsqlite3-dev is not installed" >&2; exit 1; }
upstream=${version%%-*}
out=$cache/sqlite-$upstream-amalgamation
if [[ -f $out/sqlite3.c && -f $out/sqlite3.h ]]; then
  echo "$out"
  exit 0
fi

src_root=$cache/src
mkdir -p "$src_root"
src=$(find "$src_root" -maxdepth 1 -type d -name "sqlite3-$upstream" | head -1)
if [[ -z $src ]]; then
  (cd "$src_root" && apt-get source "sqlite3=$version" >&2)
  src=$src_root/sqlite3-$upstream
fi

# Out of the source tree; tclsh generates the amalgamation.
build=$cache/build-sqlite-$upstream
rm -rf "$build" "$out.partial"
mkdir -p "$build" "$out.partial"
(cd "$build" && "$src/configure" --disable-tcl >&2 && make -j"${JOBS:-2}" sqlite3.c >&2)
cp "$build/sqlite3.c" "$build/sqlite3.h" "$build/sqlite3ext.h" "$out.partial/"
rm -rf "$out" && mv "$out.partial" "$out"
rm -rf "$build"
echo "$out"
