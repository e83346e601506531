#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, starts a throw-away PostgreSQL for the server
# tests, builds everything and runs every test: the
# normal build (warnings as errors), then the Debian package (one Release
# build, installed with apt, started, removed; SKIP_PACKAGE=1 leaves it out),
# then the same suite under AddressSanitizer and UndefinedBehaviorSanitizer,
# then a bounded run of each fuzz target (clang, about a minute each;
# FUZZ_SECONDS changes it).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${SKIP_FUZZ:-0}" != 1 ]; then export WITH_FUZZ=1; fi
bash scripts/install-deps.sh
jobs="$(nproc)"

# The server tests run against a real PostgreSQL in a folder of its own,
# stopped whatever happens.
pgdir="$(mktemp -d /tmp/pc-pg-test.XXXXXX)"
trap 'bash scripts/pg-test-server.sh stop "$pgdir"' EXIT
# shellcheck disable=SC1090
source "$(bash scripts/pg-test-server.sh start "$pgdir")"

cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPC_WERROR=ON
cmake --build build/test -j"$jobs"
ctest --test-dir build/test --output-on-failure -j"$jobs"

if [ "${SKIP_PACKAGE:-0}" != 1 ]; then
  deb="$(bash scripts/package.sh | tail -n1)"
  bash scripts/check-package.sh "$deb"
fi

if [ "${SKIP_SANITIZERS:-0}" != 1 ]; then
  cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DPC_SANITIZE=ON -DPC_BUILD_BENCH=OFF
  cmake --build build/asan -j"$jobs"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build/asan --output-on-failure -j"$jobs"
fi

if [ "${SKIP_FUZZ:-0}" != 1 ]; then
  bash scripts/fuzz.sh
fi
