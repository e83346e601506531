#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds libpq, PostgreSQL's client library, for 64-bit Windows from Debian's
# own postgresql-15 source package with the mingw-w64 toolchain, linked to
# the OpenSSL that build-openssl.sh made, so that the server mode speaks TLS
# on Windows as on Linux. Only src/interfaces/libpq is built (it builds the
# few pieces of src/port and src/common it needs itself).
#
#   packaging/windows/build-libpq.sh <openssl-prefix> [cache-dir]
#                                                    prints the prefix made
#
# The prefix holds bin/libpq.dll, lib/libpq.dll.a and the client headers
# (libpq-fe.h, postgres_ext.h, pg_config_ext.h). It is named by both
# versions, so a new release of either is built anew.
set -euo pipefail

ssl=$1
cache=${2:-${PROGRAMA_CUSTOS_CACHE:-$HOME/.cache/programa-custos}}
[[ -f $ssl/include/openssl/ssl.h ]] || { echo "no OpenSSL for Windows at $ssl" >&2; exit 1; }
version=$(apt-cache showsrc postgresql-15 2>/dev/null | awk '/^Version:/ {print $2}' | sort -V | tail -n1)
[[ -n $version ]] || { echo "no postgresql-15 source package (deb-src list missing?)" >&2; exit 1; }
upstream=${version#*:}
upstream=${upstream%%-*}
out=$cache/libpq-$upstream-mingw-$(basename "$ssl")
if [[ -f $out/bin/libpq.dll && -f $out/lib/libpq.dll.a && -f $out/include/libpq-fe.h ]]; then
  echo "$out"
  exit 0
fi

src_root=$cache/src
mkdir -p "$src_root"
src=$src_root/postgresql-15-$upstream
if [[ ! -f $src/configure ]]; then
  (cd "$src_root" && apt-get source --download-only "postgresql-15=$version" >&2 \
    && dpkg-source -x --skip-debianization "postgresql-15_${upstream}"*.dsc "postgresql-15-$upstream" >&2)
fi

work=$cache/build-libpq-$upstream
rm -rf "$work" "$out.partial"
mkdir -p "$work"
start=$(date +%s)
(
  cd "$work"
  # A build tree beside the source, which stays as Debian ships it.
  "$src/configure" --host=x86_64-w64-mingw32 CC=x86_64-w64-mingw32-gcc-posix \
    --without-readline --without-zlib --without-icu --with-openssl \
    CPPFLAGS="-I$ssl/include" LDFLAGS="-L$ssl/lib" > configure.log 2>&1 \
    || { tail -n 30 configure.log >&2; exit 1; }
  nice make -C src/interfaces/libpq -j"${JOBS:-2}" >&2
)
mkdir -p "$out.partial/bin" "$out.partial/lib" "$out.partial/include"
cp "$work/src/interfaces/libpq/libpq.dll" "$out.partial/bin/"
cp "$work/src/interfaces/libpq/libpq.a" "$out.partial/lib/libpq.dll.a"
cp "$src/src/interfaces/libpq/libpq-fe.h" "$src/src/interfaces/libpq/libpq-events.h" \
  "$src/src/include/postgres_ext.h" "$work/src/include/pg_config_ext.h" "$out.partial/include/"
# libpq must take its TLS from OpenSSL's DLLs, not carry it nor miss it.
# (The imports are read whole first: grep -q leaving early would fail the
# pipe under pipefail.)
imports=$(x86_64-w64-mingw32-objdump -p "$out.partial/bin/libpq.dll")
grep -qi 'DLL Name: libssl-3-x64.dll' <<< "$imports" \
  || { echo "libpq.dll was built without OpenSSL" >&2; exit 1; }
rm -rf "$out" && mv "$out.partial" "$out"
rm -rf "$work"
echo "libpq $upstream for Windows built in $(( $(date +%s) - start )) s" >&2
echo "$out"
