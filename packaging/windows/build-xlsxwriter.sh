#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds a static libxlsxwriter for 64-bit Windows from Debian's own
# libxlsxwriter source package, the same version the Linux build links, with
# the mingw-w64 toolchain, against Debian's zlib for mingw-w64
# (libz-mingw-w64-dev). The program links it in (cmake/XlsxWriter.cmake), so
# no DLL of it ships.
#
#   packaging/windows/build-xlsxwriter.sh [cache-dir]    prints the prefix made
#
# Unlike Debian's Linux build, it uses the minizip and MD5 bundled with the
# source (there is no minizip or OpenSSL for mingw-w64 in Debian), and
# tmpfileplus for the temporary files: the C library's tmpfile() on Windows
# makes them in the root of the drive, where a user may not write. One patch
# (libxlsxwriter-mingw-utf8-paths.patch) makes it take UTF-8 folder and file
# names on Windows, as the program hands them.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
cache=${1:-${PROGRAMA_CUSTOS_CACHE:-$HOME/.cache/programa-custos}}
version=$(dpkg-query -W -f='${source:Version}' libxlsxwriter-dev 2>/dev/null || true)
[[ -n $version ]] || { echo "libxlsxwriter-dev is not installed" >&2; exit 1; }
[[ -f /usr/x86_64-w64-mingw32/lib/libz.a ]] || { echo "libz-mingw-w64-dev is not installed" >&2; exit 1; }
upstream=${version#*:}
upstream=${upstream%%-*}
patch_file=$root/packaging/windows/libxlsxwriter-mingw-utf8-paths.patch
# Named by the patch too, so a changed patch is built anew.
out=$cache/xlsxwriter-$upstream-mingw-$(sha256sum "$patch_file" | cut -c1-8)
if [[ -f $out/lib/libxlsxwriter.a && -f $out/include/xlsxwriter.h ]]; then
  echo "$out"
  exit 0
fi

src_root=$cache/src
mkdir -p "$src_root"
src=$src_root/libxlsxwriter-$upstream
if [[ ! -f $src/CMakeLists.txt ]]; then
  # The binary package's version may carry a rebuild suffix (+b1); the
  # source's does not.
  (cd "$src_root" && apt-get source "libxlsxwriter=$version" >&2)
fi

# A copy of the source, so the cached one stays as Debian ships it.
work=$cache/build-xlsxwriter-$upstream
rm -rf "$work" "$out.partial"
mkdir -p "$work"
cp -a "$src/CMakeLists.txt" "$src/include" "$src/src" "$src/third_party" "$src/dev" "$src/cmake" "$work/"
# UTF-8 names reach Windows whole, as in the library's MSVC build (the
# patch says why).
patch -d "$work" -p1 --no-backup-if-mismatch < "$patch_file" >&2

cmake -S "$work" -B "$work/build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/packaging/windows/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$out.partial" \
  -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF \
  -DUSE_SYSTEM_MINIZIP=OFF -DUSE_OPENSSL_MD5=OFF -DUSE_STANDARD_TMPFILE=OFF \
  -DZLIB_USE_STATIC_LIBS=ON >&2
nice cmake --build "$work/build" -j"${JOBS:-2}" >&2
cmake --install "$work/build" >&2
sed -i "s|$out.partial|$out|g" "$out.partial/lib/pkgconfig/xlsxwriter.pc"

# A Windows executable that writes a workbook must link: the library's
# symbols all resolve against zlib and Windows' own libraries.
cat > "$work/link-check.c" <<'C'
#include "xlsxwriter.h"
int main(void)
{
    lxw_workbook *book = workbook_new("check.xlsx");
    worksheet_write_string(workbook_add_worksheet(book, NULL), 0, 0, "0457", NULL);
    return workbook_close(book) == LXW_NO_ERROR ? 0 : 1;
}
C
x86_64-w64-mingw32-gcc-posix -o "$work/link-check.exe" "$work/link-check.c" \
  -I"$out.partial/include" "$out.partial/lib/libxlsxwriter.a" /usr/x86_64-w64-mingw32/lib/libz.a >&2

rm -rf "$out" && mv "$out.partial" "$out"
rm -rf "$work"
echo "$out"
