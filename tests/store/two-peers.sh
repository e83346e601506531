#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Two computers on the test server, each a pg_peer command (a command line
# each, e.g. "wine pg_peer.exe" for the Windows one): both start at once on
# a new database, each saves its record and must see the other's.
#   two-peers.sh "<peer A command>" "<peer B command>"
# Needs the test server's PC_TEST_PG_* settings (scripts/pg-test-server.sh).
set -euo pipefail
a=$1 b=$2
if [ -z "${PC_TEST_PG_HOST:-}" ]; then echo "the test server is not running: skipped"; exit 77; fi
db=peers_$$_$RANDOM
psql_() { psql -X -q -v ON_ERROR_STOP=1 -h "$PC_TEST_PG_HOST" -p "$PC_TEST_PG_PORT" -U "$PC_TEST_PG_USER" -d postgres -c "$1" > /dev/null; }
psql_ "CREATE DATABASE $db"
trap 'psql_ "DROP DATABASE IF EXISTS $db WITH (FORCE)" || true' EXIT
# Names with accents, as the shops write them.
$a "$db" "Ourivesaria São João" "Joalheria Conceição" 90 & pa=$!
$b "$db" "Joalheria Conceição" "Ourivesaria São João" 90 & pb=$!
rc=0
wait $pa || rc=1
wait $pb || rc=1
exit $rc
