#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Qt 6.4.2 for Windows (mingw-w64) from Debian's own qt6-base source
# package, once, into a cache folder outside any checkout. Debian's host Qt
# (same version) supplies moc, rcc and uic.
#
#   packaging/windows/build-qt.sh [cache-dir]
#
# Prints nothing new and returns at once when the cached build matches.
set -euo pipefail

QT_VERSION=6.4.2
here=$(cd "$(dirname "$0")" && pwd)
cache=${1:-${PROGRAMA_CUSTOS_CACHE:-$HOME/.cache/programa-custos}}
prefix=$cache/qt-$QT_VERSION-mingw
src_root=$cache/src
build=$cache/build-qt-$QT_VERSION-mingw
jobs=${JOBS:-2}

# Qt's installed toolchain chain-loads this one by absolute path, so it
# lives in the cache next to Qt rather than in a checkout that may move.
toolchain=$cache/mingw-w64-x86_64.cmake
mkdir -p "$cache" "$src_root"
cp "$here/mingw-w64-x86_64.cmake" "$toolchain"

configure_args=(
  -G Ninja
  -DCMAKE_TOOLCHAIN_FILE="$toolchain"
  -DQT_HOST_PATH=/usr
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_INSTALL_PREFIX="$prefix"
  -DBUILD_SHARED_LIBS=ON
  -DQT_BUILD_EXAMPLES=OFF
  -DQT_BUILD_TESTS=OFF
  -DQT_BUILD_BENCHMARKS=OFF
  # The program uses Core, Gui, Widgets, PrintSupport and Test only.
  -DFEATURE_sql=OFF
  -DFEATURE_network=OFF
  -DFEATURE_dbus=OFF
  -DFEATURE_concurrent=OFF
  -DFEATURE_xml=OFF
  # Their sources are not in Debian's tarball.
  -DFEATURE_accessibility=OFF
  -DFEATURE_tabletevent=OFF
  # Nothing of the host's libraries can go into a Windows build.
  -DFEATURE_system_zlib=OFF
  -DFEATURE_system_pcre2=OFF
  -DFEATURE_system_freetype=OFF
  -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_system_png=OFF
  -DFEATURE_system_jpeg=OFF
  -DFEATURE_system_doubleconversion=OFF
)

# The stamp keys the cache by version, configure and toolchain: any change
# rebuilds, anything else reuses.
stamp_text="qt=$QT_VERSION
$(printf '%s\n' "${configure_args[@]}")
$(sha256sum < "$here/mingw-w64-x86_64.cmake")
$(x86_64-w64-mingw32-g++-posix --version | head -1)"
if [[ -f $prefix/.programa-custos-stamp ]] &&
   [[ $(cat "$prefix/.programa-custos-stamp") == "$stamp_text" ]]; then
  echo "Qt $QT_VERSION para Windows: usando o cache em $prefix"
  exit 0
fi

src=$(find "$src_root" -maxdepth 1 -type d -name "qt6-base-$QT_VERSION*" | head -1)
if [[ -z $src ]]; then
  (cd "$src_root" && apt-get source "qt6-base=$QT_VERSION*" ||
                     apt-get source qt6-base)
  src=$(find "$src_root" -maxdepth 1 -type d -name "qt6-base-$QT_VERSION*" | head -1)
fi
[[ -n $src ]] || { echo "qt6-base $QT_VERSION source not found" >&2; exit 1; }

rm -rf "$build" "$prefix"
mkdir -p "$build"
cmake -S "$src" -B "$build" "${configure_args[@]}"
nice -n 19 cmake --build "$build" -j"$jobs"
cmake --install "$build"
printf '%s' "$stamp_text" > "$prefix/.programa-custos-stamp"
rm -rf "$build"
echo "Qt $QT_VERSION para Windows instalado em $prefix"
