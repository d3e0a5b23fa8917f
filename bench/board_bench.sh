#!/bin/bash
# The board's figures: a lap verified on one core, then laps submitted and
# tables read over HTTP on loopback, against a board on SQLite and a board on
# PostgreSQL (a cluster of its own in a scratch folder, run as nobody when
# this runs as root, with its default durable commits). Bounded: each stage
# stops at its count or after its seconds.
# Usage: bench/board_bench.sh BUILD_DIR [SECONDS] [CONNECTIONS]
set -eu
build=$(cd "$1" && pwd)
seconds=${2:-10}
threads=${3:-32}
board=$build/board/vantrel-board
load=$build/bench/board_load
work=$(mktemp -d)
pg_ctl=
as=()
cleanup() {
  [ -z "${server:-}" ] || kill "$server" 2>/dev/null || true
  [ -z "$pg_ctl" ] || "${as[@]}" "$pg_ctl" -D "$work/pg" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

# serve DB: starts a board on DB; sets server and port.
serve() {
  "$board" serve --db "$1" --listen 127.0.0.1:0 --laps-per-player 1000000 \
    --laps-per-address 1000000 --address-connections 1000 >"$work/log" 2>&1 &
  server=$!
  for _ in $(seq 600); do
    port=$(sed -n 's|.*listening on http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$work/log")
    [ -z "$port" ] || return 0
    sleep 0.05
  done
  echo "board_bench: the board did not start: $(cat "$work/log")" >&2
  exit 1
}

stop() {
  kill "$server"
  wait "$server" || true
  server=
}

"$load" verify --laps 5000

echo "SQLite:"
serve "$work/board.sqlite"
"$load" http --port "$port" --threads "$threads" --seconds "$seconds"
stop

bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
if [ -z "$bin" ]; then
  echo "PostgreSQL: skipped, no server programs under /usr/lib/postgresql"
  exit 0
fi
if [ "$(id -u)" = 0 ]; then
  as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  chown nobody "$work"
fi
pg_ctl=$bin/pg_ctl
"${as[@]}" "$bin/initdb" -D "$work/pg" -U board --auth=trust -E UTF8 >/dev/null
"${as[@]}" "$pg_ctl" -D "$work/pg" -o "-k $work -c listen_addresses= -p 5432 -c max_connections=300" \
  -w -l "$work/pg.log" start >/dev/null
echo "PostgreSQL:"
serve "postgresql://board@/postgres?host=$work&port=5432"
"$load" http --port "$port" --threads "$threads" --seconds "$seconds"
stop
# A player's laps on several connections at once: the writers' rows collide.
# A database of its own, since the laps of the stage before are other
# players' now, which the board refuses.
psql -q -X "postgresql://board@/postgres?host=$work&port=5432" -c "CREATE DATABASE players" >/dev/null
serve "postgresql://board@/players?host=$work&port=5432"
echo "PostgreSQL, 8 players each on $((threads / 8)) connections:"
"$load" http --port "$port" --threads "$threads" --players 8 --reads 0 --seconds "$seconds"
stop
