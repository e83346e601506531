#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages the build, the tests (pdftotext reads saved
# listings back) and the screenshots need.
# Only what is missing is installed; root uses apt-get directly, others sudo.
set -euo pipefail

PKGS=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 qt6-qpa-plugins libgl-dev
  libsqlite3-dev sqlite3
  libbenchmark-dev
  fonts-liberation fonts-dejavu-core
  # faces fontconfig falls back to for text beyond Latin, in the preview and
  # the PDF alike: CJK, and emoji in outlines a PDF can embed
  fonts-wqy-microhei fonts-symbola
  # PostScript outlines, for the PDF's handling of faces it cannot embed
  fonts-urw-base35
  xvfb xauth x11-utils
  qt6-translations-l10n
  # the Debian package: making it, checking its metadata, driving it installed
  dpkg-dev file desktop-file-utils appstream xdotool
  poppler-utils
  # saved PDFs checked and drawn by readers nobody here wrote
  qpdf mupdf-tools
  # spreadsheets: written with libxlsxwriter, read back by a reader nobody here wrote
  libxlsxwriter-dev python3-openpyxl
  # the shop's server: libpq to talk to it, a real PostgreSQL for the tests
  libpq-dev postgresql
  # the peer pg_bench measures opening against: a QtSql QPSQL model (the
  # benchmark alone links QtSql; the program does not)
  libqt6sql6-psql
  # the test server's self-signed certificate
  openssl
  # pt_BR.UTF-8, for the tests that run libpq and the system in Portuguese
  locales
)
if [ "${WITH_FUZZ:-0}" = 1 ]; then PKGS+=(clang libclang-rt-dev); fi

missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
have_ptbr() { locale -a 2>/dev/null | grep -qix 'pt_BR.utf8'; }
if [ ${#missing[@]} -eq 0 ]; then
  have_ptbr || $SUDO localedef -i pt_BR -f UTF-8 pt_BR.UTF-8
  exit 0
fi

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
have_ptbr || $SUDO localedef -i pt_BR -f UTF-8 pt_BR.UTF-8
