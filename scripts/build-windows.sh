#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Windows program on Debian 12, tests it under Wine and makes its
# installer and portable .zip:
#   1. installs the Debian packages that are missing (and a deb-src source
#      list, for Qt's, SQLite's and libxlsxwriter's source packages);
#   2. builds Qt 6.4.2 for Windows from Debian's qt6-base source, or reuses
#      the cached build (~/.cache/programa-custos; PROGRAMA_CUSTOS_CACHE);
#   3. makes SQLite's amalgamation from Debian's sqlite3 source, a static
#      libxlsxwriter for Windows from Debian's libxlsxwriter source, and
#      OpenSSL and libpq (the shop's server) from Debian's openssl and
#      postgresql-15 sources, each cached once built;
#   4. cross-builds the program and its tests with mingw-w64 (build/windows);
#   5. runs the whole test suite under Wine, offscreen, in a Wine prefix of
#      its own with Liberation and DejaVu standing in for Arial and Verdana,
#      against a Linux PostgreSQL test server on 127.0.0.1 with TLS
#      (verify-full); then the server tests once more without TLS, and a
#      Windows and a Linux program saving side by side on that server;
#   6. gathers the program's folder, makes the installer and the .zip with
#      CPack (NSIS and ZIP), and prints the installer's path as its last
#      line.
# SKIP_TESTS=1 leaves out step 5. JOBS sets the parallel jobs (default 2).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
cache=${PROGRAMA_CUSTOS_CACHE:-$HOME/.cache/programa-custos}
export PROGRAMA_CUSTOS_CACHE=$cache
export JOBS=${JOBS:-2}
build=$root/build/windows
out=$root/out/windows
log() { printf '\n== %s\n' "$*" >&2; }

# ---- 1. packages
PKGS=(
  build-essential cmake ninja-build pkg-config dpkg-dev xz-utils
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-translations-l10n libgl-dev
  libsqlite3-dev tcl
  libxlsxwriter-dev libz-mingw-w64-dev patch
  libpq-dev postgresql openssl perl make
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  nsis zip
  wine wine64
  fonts-liberation fonts-dejavu-core
)
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
need_update=0
# Qt's, SQLite's, libxlsxwriter's, OpenSSL's and PostgreSQL's sources come
# from the suite in use.
if ! grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
  log "adding a deb-src source list for $suite"
  $SUDO tee /etc/apt/sources.list.d/programa-custos-src.sources > /dev/null <<SRC
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $suite $suite-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  need_update=1
fi
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ] || [ $need_update = 1 ]; then
  log "installing ${missing[*]:-nothing (source lists only)}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  [ ${#missing[@]} -eq 0 ] || $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# ---- 2. Qt for Windows
log "Qt 6.4.2 for Windows"
qt_start=$(date +%s)
nice -n 19 bash packaging/windows/build-qt.sh "$cache" >&2
qt=$cache/qt-6.4.2-mingw
# Qt's own texts in Portuguese, where Qt looks first (as Debian's Qt has them).
mkdir -p "$qt/translations"
cp /usr/share/qt6/translations/qtbase_pt_BR.qm "$qt/translations/"
log "Qt ready in $(( $(date +%s) - qt_start )) s"

# ---- 3. SQLite amalgamation and libxlsxwriter
sqlite_dir=$(bash packaging/windows/build-sqlite.sh "$cache")
log "libxlsxwriter for Windows"
xlsx_dir=$(bash packaging/windows/build-xlsxwriter.sh "$cache")
log "OpenSSL and libpq for Windows"
pq_start=$(date +%s)
ssl_dir=$(bash packaging/windows/build-openssl.sh "$cache")
pq_dir=$(bash packaging/windows/build-libpq.sh "$ssl_dir" "$cache")
log "OpenSSL and libpq ready in $(( $(date +%s) - pq_start )) s"

# ---- 4. the program and its tests
log "building the program for Windows"
prog_start=$(date +%s)
launcher=()
if command -v ccache > /dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
fi
"$qt/bin/qt-cmake" -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Release -DPC_WERROR=ON -DPC_BUILD_BENCH=OFF \
  -DPC_SQLITE_AMALGAMATION_DIR="$sqlite_dir" -DPC_XLSXWRITER_PREFIX="$xlsx_dir" \
  -DPC_LIBPQ_PREFIX="$pq_dir" \
  "${launcher[@]}" >&2
nice -n 5 cmake --build "$build" -j"$JOBS" >&2
log "program and tests built in $(( $(date +%s) - prog_start )) s"

# ---- 5. the tests under Wine
mingw_gcc_dir=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
export WINEPREFIX=$cache/wine-prefix WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko downloads: nothing here needs them.
export WINEDLLOVERRIDES="mscoree,mshtml="
zpath() { local p=${1//\//\\}; echo "Z:$p"; }
# Qt's DLLs and the mingw-w64 runtime, for the tests (the installed program
# has its own copies beside it).
export WINEPATH="$(zpath "$qt/bin");$(zpath "$pq_dir/bin");$(zpath "$ssl_dir/bin");$(zpath "$mingw_gcc_dir");$(zpath /usr/x86_64-w64-mingw32/lib)"
if [ "${SKIP_TESTS:-0}" != 1 ]; then
  log "preparing the Wine prefix $WINEPREFIX"
  bash packaging/windows/wine-prefix.sh --tests
  # The prefix's environment (wine-prefix.sh --tests) runs the tests
  # offscreen, reading the fonts of the prefix's Fonts folder, with Qt Test
  # writing to stdout rather than to the (absent) debugger.
  # Wine's own services start with the first program and keep its output
  # open; started here, they hold /dev/null instead of ctest's pipes (which
  # ctest would otherwise wait on until each test's timeout).
  wineserver -p > /dev/null 2>&1 < /dev/null || true  # one may run already
  wine cmd /c exit > /dev/null 2>&1 < /dev/null
  # The Linux test server, which the Windows programs reach over TCP, as a
  # counter computer reaches the shop's server.
  pg_dir=$(mktemp -d /tmp/pc-pg-wine.XXXXXX)
  trap 'wineserver -k 2> /dev/null || true; bash "$root/scripts/pg-test-server.sh" stop "$pg_dir"' EXIT
  # shellcheck disable=SC1090
  source "$(bash scripts/pg-test-server.sh start "$pg_dir")"
  linux_cert=$PC_TEST_PG_CERT
  export PC_TEST_PG_HOST=127.0.0.1 PC_TEST_PG_CERT=$(zpath "$linux_cert")
  # Every server connection verifies the server against the test's own
  # certificate (libpq reads these when the program gives no sslmode).
  export PGSSLMODE=verify-full PGSSLROOTCERT=$PC_TEST_PG_CERT
  server_tests='server|frmbancodados'
  log "running the tests under Wine (server with TLS, verify-full)"
  test_start=$(date +%s)
  (cd "$build" && ctest --output-on-failure -j"$JOBS" --timeout 900) >&2
  log "tests passed under Wine in $(( $(date +%s) - test_start )) s"
  log "the server tests under Wine without TLS"
  (cd "$build" && PGSSLMODE=disable PGSSLROOTCERT= ctest --output-on-failure -j"$JOBS" --timeout 900 -R "$server_tests") >&2
  log "a Windows and a Linux computer on one server"
  linux_build=$root/build/linux-peer
  cmake -S "$root" -B "$linux_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPC_BUILD_BENCH=OFF "${launcher[@]}" >&2
  nice -n 5 cmake --build "$linux_build" -j"$JOBS" --target pg_peer >&2
  # Each side names the certificate in its own system's words.
  PGSSLROOTCERT=$linux_cert bash tests/store/two-peers.sh \
    "env PGSSLROOTCERT=$PC_TEST_PG_CERT wine $build/tests/store/pg_peer.exe" \
    "$linux_build/tests/store/pg_peer" >&2
fi

# ---- 6. the program's folder, the installer and the .zip
log "packaging"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
# The folder the install rule takes (packaging/Windows.cmake), gathered and
# checked for missing DLLs; CPack makes the installer and the .zip from it.
bash packaging/windows/deploy.sh "$build/app/programa-custos.exe" "$qt" "$build/deploy" \
  "$pq_dir/bin/libpq.dll" "$ssl_dir/bin/libssl-3-x64.dll" "$ssl_dir/bin/libcrypto-3-x64.dll" >&2
rm -rf "$build/package"
(cd "$build" && cpack -G "NSIS;ZIP") >&2
mkdir -p "$out"
installer=$out/programa-custos-$version-setup.exe
zip_file=$out/programa-custos-$version-windows-portatil.zip
mv "$build/package/$(basename "$installer")" "$installer"
mv "$build/package/$(basename "$zip_file")" "$zip_file"
log "installer $(du -h "$installer" | cut -f1), zip $(du -h "$zip_file" | cut -f1)"
echo "$installer"
