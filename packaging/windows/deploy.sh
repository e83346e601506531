#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Gathers what the Windows program needs to run into one folder: the .exe,
# Qt's DLLs and plugins, the mingw-w64 runtime, Qt's pt_BR translations and
# the libraries given after the folder (libpq.dll and OpenSSL's, for the
# shop's server).
#
#   packaging/windows/deploy.sh <programa-custos.exe> <qt-prefix> <out-folder> [dll...]
#
# Then checks that every DLL each file imports is either in the folder or
# part of Windows.
set -euo pipefail
exe=$1 qt=$2 out=$3
shift 3

rm -rf "$out"
mkdir -p "$out/platforms" "$out/styles" "$out/translations"
cp "$exe" "$out/"
for lib in Core Gui Widgets PrintSupport; do
  cp "$qt/bin/Qt6$lib.dll" "$out/"
done
cp "$qt/plugins/platforms/qwindows.dll" "$out/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$out/styles/"

# The mingw-w64 runtime the program and Qt were built with.
gcc_dir=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
for dll in libstdc++-6.dll libgcc_s_seh-1.dll; do
  cp "$gcc_dir/$dll" "$out/"
done
cp /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll "$out/"
for dll in "$@"; do
  cp "$dll" "$out/"
done

# Qt's own texts (buttons of standard dialogs, the print dialog) in Portuguese.
for qm in qtbase_pt_BR.qm qt_pt_BR.qm; do
  if [[ -f /usr/share/qt6/translations/$qm ]]; then
    cp "/usr/share/qt6/translations/$qm" "$out/translations/"
  fi
done

# Qt looks for plugins and translations beside the .exe.
cat > "$out/qt.conf" <<'CONF'
[Paths]
Prefix = .
Plugins = .
Translations = translations
CONF

x86_64-w64-mingw32-strip --strip-unneeded "$out"/*.dll "$out"/*/*.dll "$out"/*.exe

# Every import must be found: deployed, or a DLL every Windows has.
system_dlls=' kernel32.dll user32.dll gdi32.dll shell32.dll ole32.dll oleaut32.dll advapi32.dll
 comdlg32.dll winspool.drv ws2_32.dll winmm.dll imm32.dll dwmapi.dll uxtheme.dll version.dll
 netapi32.dll userenv.dll mpr.dll shlwapi.dll setupapi.dll wtsapi32.dll d3d11.dll dxgi.dll
 dwrite.dll d2d1.dll opengl32.dll msvcrt.dll authz.dll comctl32.dll crypt32.dll bcrypt.dll
 d3d9.dll shcore.dll secur32.dll api-ms-win-core-synch-l1-2-0.dll api-ms-win-core-winrt-l1-1-0.dll
 api-ms-win-core-winrt-string-l1-1-0.dll'
system_dlls=" $(echo $system_dlls) "
missing=0
while IFS= read -r -d '' file; do
  for dll in $(x86_64-w64-mingw32-objdump -p "$file" | awk '/DLL Name:/ {print tolower($3)}'); do
    if [[ $system_dlls == *" $dll "* ]]; then continue; fi
    if [[ -n $(find "$out" -maxdepth 1 -iname "$dll" -print -quit) ]]; then continue; fi
    echo "deploy: $file needs $dll, which is not deployed" >&2
    missing=1
  done
done < <(find "$out" \( -name '*.exe' -o -name '*.dll' \) -print0)
exit $missing
