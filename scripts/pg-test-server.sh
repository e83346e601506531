#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A throw-away PostgreSQL for the server tests, in a folder of its own.
#   pg-test-server.sh start DIR   initdb + pg_ctl start; writes DIR/env with
#                                 the PC_TEST_PG_* settings the tests read
#   pg-test-server.sh stop DIR    stops it and removes DIR
#   pg-test-server.sh restart DIR fast|immediate
#                                 pg_ctl restart in that mode (the soak's
#                                 server restarts); DIR is PC_TEST_PG_DIR
# PostgreSQL refuses to run as root, so under root it runs as `postgres`.
# It listens on a Unix socket in DIR and on 127.0.0.1 at a free port, with
# TLS (a self-signed certificate made here) for the TLS cases.
set -euo pipefail
cmd="${1:-}"
dir="${2:-}"
[ -n "$cmd" ] && [ -n "$dir" ] || { echo "usage: $0 start|stop DIR | restart DIR fast|immediate" >&2; exit 2; }

bin="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n1)"
[ -x "$bin/initdb" ] || { echo "PostgreSQL not found under /usr/lib/postgresql" >&2; exit 1; }

as_server() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

case "$cmd" in
start)
  mkdir -p "$dir"
  dir="$(cd "$dir" && pwd)"
  [ "$(id -u)" -eq 0 ] && chown postgres: "$dir"
  chmod 700 "$dir"
  port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
  as_server "$bin/initdb" -D "$dir/data" -U pc_test --auth=trust -E UTF8 --locale=C.UTF-8 --no-sync >"$dir/initdb.log"
  # A self-signed certificate for 127.0.0.1 and localhost; the tests that
  # verify it use it as their root.
  if command -v openssl >/dev/null; then
    as_server openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=localhost" \
      -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" \
      -keyout "$dir/data/server.key" -out "$dir/data/server.crt" 2>/dev/null
    as_server chmod 600 "$dir/data/server.key"
    ssl="-c ssl=on"
  else
    ssl=""
  fi
  mkdir -p "$dir/sock"
  [ "$(id -u)" -eq 0 ] && chown postgres: "$dir/sock"
  # A role that must give a password over TCP, for the wrong-password case.
  cat >"$dir/data/pg_hba.conf" <<HBA
local all all trust
host all pc_secret 127.0.0.1/32 scram-sha-256
host all all 127.0.0.1/32 trust
HBA
  as_server "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "-k $dir/sock -p $port -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=200 $ssl" start >/dev/null
  as_server "$bin/psql" -h "$dir/sock" -p "$port" -U pc_test -d postgres -q -v ON_ERROR_STOP=1 \
    -c "CREATE ROLE pc_secret LOGIN SUPERUSER PASSWORD 'segredo'" >/dev/null
  chmod 755 "$dir"
  cat >"$dir/env" <<ENV
export PC_TEST_PG_HOST=$dir/sock
export PC_TEST_PG_PORT=$port
export PC_TEST_PG_USER=pc_test
export PC_TEST_PG_CERT=$( [ -n "$ssl" ] && echo "$dir/data/server.crt" )
export PC_TEST_PG_DIR=$dir
ENV
  chmod 644 "$dir/env"
  [ -n "$ssl" ] && chmod 644 "$dir/data/server.crt"
  echo "$dir/env"
  ;;
restart)
  mode="${3:-fast}"
  case "$mode" in fast|immediate) ;; *) echo "restart mode: fast or immediate" >&2; exit 2 ;; esac
  # The options given at start are kept in postmaster.opts and used again.
  as_server "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -m "$mode" -w -t 60 restart >/dev/null
  ;;
stop)
  [ -d "$dir" ] || exit 0
  if [ -f "$dir/data/postmaster.pid" ]; then
    as_server "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null || true
  fi
  rm -rf "$dir"
  ;;
*)
  echo "usage: $0 start|stop DIR | restart DIR fast|immediate" >&2; exit 2 ;;
esac
