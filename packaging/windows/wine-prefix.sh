#!/usr/bin/env bash
# Makes (once) the Wine prefix the Windows tests and trials run in, named by
# WINEPREFIX, with the faces Windows has and a fresh prefix lacks: Arial and
# Times New Roman (Liberation, same metrics) and Verdana (DejaVu Sans, the
# face Debian's own build uses for it). They are copied into the prefix's Fonts folder and named by Wine's
# font replacements, so the windows and listings find them by their Windows
# names instead of falling back to a serif face.
set -euo pipefail
: "${WINEPREFIX:?WINEPREFIX must be set}"
export WINEARCH=${WINEARCH:-win64} WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
stamp=$WINEPREFIX/.programa-custos-fonts
[[ -f $stamp ]] && exit 0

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
wineserver -w
touch "$stamp"
