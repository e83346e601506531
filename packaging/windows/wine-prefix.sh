#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes (once) the Wine prefix the Windows tests and trials run in, named by
# WINEPREFIX, with the faces Windows has and a fresh prefix lacks: Arial and
# Times New Roman (Liberation, same metrics) and Verdana (DejaVu Sans, the
# face Debian's own build uses for it). They are copied into the prefix's Fonts folder and named by Wine's
# font replacements, so the windows and listings find them by their Windows
# names instead of falling back to a serif face.
#
# With --tests the prefix is the test suite's: its programs run offscreen,
# with the fonts above, and Qt Test writes to stdout. Wine hands Windows
# programs no QT_* variable of the Unix environment, so these are set in the
# prefix's own environment (HKCU\Environment).
set -euo pipefail
: "${WINEPREFIX:?WINEPREFIX must be set}"
export WINEARCH=${WINEARCH:-win64} WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
stamp=$WINEPREFIX/.programa-custos-fonts
if [[ -f $stamp ]]; then
  [[ ${1:-} != --tests || -f $WINEPREFIX/.programa-custos-tests ]] && exit 0
fi

# A server kept running (wineserver -p) would make the waits below endless.
wineserver -k 2> /dev/null || true
wineboot --init > /dev/null 2>&1 || true
wineserver -w

fonts=$WINEPREFIX/drive_c/windows/Fonts
mkdir -p "$fonts"
cp /usr/share/fonts/truetype/liberation/Liberation{Sans,Serif,Mono}-*.ttf "$fonts/"
cp /usr/share/fonts/truetype/dejavu/DejaVuSans*.ttf "$fonts/"

key='HKCU\Software\Wine\Fonts\Replacements'
for pair in "Arial=Liberation Sans" "Times New Roman=Liberation Serif" "Courier New=Liberation Mono" \
            "Verdana=DejaVu Sans"; do
  wine reg add "$key" /v "${pair%%=*}" /t REG_SZ /d "${pair#*=}" /f > /dev/null 2>&1
done
if [[ ${1:-} == --tests ]]; then
  env_key='HKCU\Environment'
  for pair in 'QT_QPA_PLATFORM=offscreen' 'QT_QPA_FONTDIR=C:\windows\Fonts' 'QT_FORCE_STDERR_LOGGING=1'; do
    wine reg add "$env_key" /v "${pair%%=*}" /t REG_SZ /d "${pair#*=}" /f > /dev/null 2>&1
  done
  touch "$WINEPREFIX/.programa-custos-tests"
fi
wineserver -w
touch "$stamp"
