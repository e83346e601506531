#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds OpenSSL for 64-bit Windows from Debian's own openssl source package,
# with the mingw-w64 toolchain and OpenSSL's own mingw64 target, so that the
# Windows libpq can speak TLS (sslmode=require and verify-full) as the Linux
# one does. Shared, as libpq loads it: libssl-3-x64.dll, libcrypto-3-x64.dll.
#
#   packaging/windows/build-openssl.sh [cache-dir]    prints the prefix made
#
# The prefix is named by the source's version, so a new Debian release of it
# is built anew and an unchanged one is reused.
set -euo pipefail

cache=${1:-${PROGRAMA_CUSTOS_CACHE:-$HOME/.cache/programa-custos}}
version=$(apt-cache showsrc openssl 2>/dev/null | awk '/^Version:/ {print $2}' | sort -V | tail -n1)
[[ -n $version ]] || { echo "no openssl source package (deb-src list missing?)" >&2; exit 1; }
upstream=${version#*:}
upstream=${upstream%%-*}
out=$cache/openssl-$upstream-mingw
if [[ -f $out/bin/libssl-3-x64.dll && -f $out/bin/libcrypto-3-x64.dll && -f $out/lib/libssl.dll.a ]]; then
  echo "$out"
  exit 0
fi

src_root=$cache/src
mkdir -p "$src_root"
src=$src_root/openssl-$upstream
if [[ ! -f $src/Configure ]]; then
  # The upstream source as Debian ships it, without Debian's Linux build.
  (cd "$src_root" && apt-get source --download-only "openssl=$version" >&2 \
    && dpkg-source -x --skip-debianization "openssl_${upstream}"*.dsc "openssl-$upstream" >&2)
fi

# A copy of the source: OpenSSL builds in its own tree.
work=$cache/build-openssl-$upstream
rm -rf "$work" "$out.partial"
cp -a "$src" "$work"
start=$(date +%s)
(
  cd "$work"
  ./Configure mingw64 --cross-compile-prefix=x86_64-w64-mingw32- \
    --prefix="$out.partial" --libdir=lib no-tests shared >&2
  nice make -j"${JOBS:-2}" build_libs >&2
  make install_dev install_runtime_libs >&2
)
[[ -f $out.partial/bin/libssl-3-x64.dll && -f $out.partial/bin/libcrypto-3-x64.dll ]] \
  || { echo "OpenSSL's DLLs were not made" >&2; exit 1; }
rm -rf "$out" && mv "$out.partial" "$out"
# The .pc files name the prefix they were installed to.
sed -i "s|$out.partial|$out|g" "$out"/lib/pkgconfig/*.pc 2>/dev/null || true
rm -rf "$work"
echo "OpenSSL $upstream for Windows built in $(( $(date +%s) - start )) s" >&2
echo "$out"
