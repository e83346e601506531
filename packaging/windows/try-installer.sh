#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Tries the installer as a user would, under Wine and Xvfb: installs it with
# /S into a fresh Wine prefix, starts the installed program, takes a picture
# of the main window, clicks "Cálculo de Custos" and takes one of the cost
# window.
#
#   packaging/windows/try-installer.sh <setup.exe> <seed calc.db> <picture folder>
#       the records are in C:\ProgramData\tavrelun\calc.db, made from the
#       seed (the program's own empty database, build/…/resources/calc.db);
#   packaging/windows/try-installer.sh --server <setup.exe> <picture folder>
#       the records are on a Linux PostgreSQL test server on 127.0.0.1,
#       which the program reaches with TLS, verify-full, as a counter
#       computer reaches the shop's server; they are written there while
#       the cost window is open, so they also show arriving live.
set -euo pipefail
server=0
if [[ ${1:-} == --server ]]; then
  server=1
  shift
  setup=$(realpath "$1") shots=$(realpath -m "$2")
else
  setup=$(realpath "$1") seed=$(realpath "$2") shots=$(realpath -m "$3")
fi
cache=${PROGRAMA_CUSTOS_CACHE:-$HOME/.cache/programa-custos}
export WINEPREFIX=${TRIAL_WINEPREFIX:-$cache/wine-trial} WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$shots"

rm -rf "$WINEPREFIX"
bash "$here/wine-prefix.sh"

wine "$setup" /S
wineserver -w
installed="$WINEPREFIX/drive_c/Program Files/Programa de Custos"
ls "$installed/programa-custos.exe" > /dev/null
ls "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Programa de Custos.lnk" > /dev/null

# Gold at R$ 690/g, 18k (750) with 30 of labour, 20-30 g pieces; margin 2.2.
records=$(cat <<'SQL'
INSERT INTO calc ("Fornecedor", "Referencia", "DataCad", "CotacaoOuro", "CotacaoPrata", "CotacaoRodio",
                  "Milesimo", "MaoObra", "PesoPeca", "PrecoPeca", "ValorAdicional", "MargemLucro")
VALUES ('Ourivesaria São Tomé', 'Anel solitário AN-1207', '2026-12-01', 690, 5.2, 410, 750, 30, 24.6, 180, 95, 2.2),
       ('Joalheria Açaí Ltda.', 'Colar veneziano CV-0315', '2026-12-03', 690, 5.2, 410, 750, 30, 28.9, 240, 120, 2.1),
       ('Irmãos Conceição', 'Pulseira cartier PC-88', '2026-12-07', 692.5, 5.25, 412, 750, 28, 21.3, 150, 60, 2.3);
UPDATE calc SET
  "CustoOuro" = ("Milesimo" + "MaoObra") * "CotacaoOuro" / 1000 * "PesoPeca" + "PrecoPeca" + "ValorAdicional",
  "CustoPrata" = "CotacaoPrata" / 1000 * "PesoPeca" + "PrecoPeca" + "ValorAdicional",
  "CustoRodio" = "CotacaoRodio" / 1000 * "PesoPeca" + "PrecoPeca" + "ValorAdicional";
UPDATE calc SET "VendaOuro" = "MargemLucro" * "CustoOuro", "VendaPrata" = "MargemLucro" * "CustoPrata",
                "VendaRodio" = "MargemLucro" * "CustoRodio";
SQL
)

if [[ $server == 1 ]]; then
  pg_dir=$(mktemp -d /tmp/pc-pg-trial.XXXXXX)
  trap 'bash "$here/../../scripts/pg-test-server.sh" stop "$pg_dir"' EXIT
  # shellcheck disable=SC1090
  source "$(bash "$here/../../scripts/pg-test-server.sh" start "$pg_dir")"
  [[ -n $PC_TEST_PG_CERT ]] || { echo "the test server has no TLS (openssl missing)" >&2; exit 1; }
  psql_() { psql -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$PC_TEST_PG_PORT" -U "$PC_TEST_PG_USER" "$@"; }
  psql_ -d postgres -c "CREATE DATABASE custos" > /dev/null
  cert="Z:${PC_TEST_PG_CERT//\//\\}"
  # The choice "Banco de dados…" writes, in the user's roaming folder.
  config="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/tavrelun"
  mkdir -p "$config"
  cat > "$config/programa-custos.ini" <<INI
[store]
kind=server

[server]
host=127.0.0.1
port=$PC_TEST_PG_PORT
dbname=custos
user=$PC_TEST_PG_USER
sslmode=verify-full
sslrootcert=${cert//\\/\\\\}
INI
else
  data="$WINEPREFIX/drive_c/ProgramData/tavrelun"
  mkdir -p "$data"
  cp "$seed" "$data/calc.db"
  sqlite3 "$data/calc.db" <<< "$records"
fi

# Wine's virtual desktop stands in for a window manager, so the program
# opens maximised as it does on Windows.
export installed shots server records
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  cd "$installed"
  wine explorer /desktop=programa,1280x1000 programa-custos.exe > "$shots/program.log" 2>&1 &
  sleep 20
  import -window root "$shots/wine-main-window.png"
  # "Cálculo de Custos": 53,89 (210x75) in the maximised window, below its
  # title bar.
  xdotool mousemove 158 145 click 1
  sleep 10
  if [[ $server == 1 ]]; then
    # The first opening made calc on the empty database; the records come
    # from "another computer" now.
    psql -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$PC_TEST_PG_PORT" -U "$PC_TEST_PG_USER" -d custos <<< "$records"
    sleep 5
    psql -X -A -t -h 127.0.0.1 -p "$PC_TEST_PG_PORT" -U "$PC_TEST_PG_USER" -d postgres \
      -c "SELECT application_name, ssl, version FROM pg_stat_ssl JOIN pg_stat_activity USING (pid) WHERE datname = '"'"'custos'"'"'" \
      > "$shots/server-connections.txt"
  fi
  import -window root "$shots/wine-cost-window.png"
  wineserver -k || true
'
echo "pictures in $shots"
