#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, makes the Release build and the Debian package,
# and prints the package's path as the last line of its output.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh >&2

build=build/release   # the same build as run.sh
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DPC_BUILD_TESTS=OFF -DPC_BUILD_BENCH=OFF \
  "${launcher[@]}" >&2
cmake --build "$build" -j"$(nproc)" >&2
rm -f "$build"/package/*.deb
(cd "$build" && cpack -G DEB) >&2

debs=("$PWD/$build"/package/*.deb)
[ -f "${debs[0]}" ] || { echo "package.sh: no .deb was made" >&2; exit 1; }
echo "${debs[0]}"
