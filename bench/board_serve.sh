# shellcheck shell=bash disable=SC2154 # board and store are set by the script that sources this
# Sourced by bench/board_attacks.sh and bench/board_proof_checks.sh: a real
# vantrel-board on a loopback port over a SQLite file or a PostgreSQL cluster
# of the bench's own, and what is stopped on any exit.
# Before sourcing: board (the program), store (sqlite or postgresql).
# Sets work (a scratch folder, removed at the end) and pids (killed at the end).

work=$(mktemp -d /tmp/board-bench.XXXXXX)
pids=()
server=
pg_ctl=
as=()
cleanup() {
  {
    for p in "${pids[@]}"; do kill -9 "$p"; done
    wait
  } 2>/dev/null
  [ -z "$pg_ctl" ] || "${as[@]}" "$pg_ctl" -D "$work/pg" -m immediate stop >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# PostgreSQL (started here, at the source) as nobody when this runs as root,
# since PostgreSQL will not run as root; pg_start starts it again.
if [ "$store" = postgresql ]; then
  pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
  [ -n "$pgbin" ] || { echo "$0: no PostgreSQL server programs under /usr/lib/postgresql" >&2; exit 2; }
  if [ "$(id -u)" = 0 ]; then
    as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    chown nobody "$work"
  fi
  pg_ctl=$pgbin/pg_ctl
  "${as[@]}" "$pgbin/initdb" -D "$work/pg" -U board --auth=trust -E UTF8 >/dev/null
  pg_start() {
    "${as[@]}" "$pg_ctl" -D "$work/pg" -o "-k $work -c listen_addresses= -p 5432 -c max_connections=300" \
      -w -l "$work/pg.log" start >/dev/null
  }
  pg_start
fi

# new_db: sets db to a database of its own (so one stage's players do not
# limit the next).
serial=0
new_db() {
  serial=$((serial + 1))
  if [ "$store" = sqlite ]; then
    db=$work/board$serial.sqlite
  else
    "${as[@]}" "$pgbin/createdb" -h "$work" -p 5432 -U board "bench$serial" >/dev/null
    db="postgresql://board@/bench$serial?host=$work&port=5432"
  fi
}

# serve OUT ARGS...: a board on db, its output into OUT; sets server, port
# and url, and waits (30 s at most) until it answers.
serve() {
  local out=$1
  shift
  port=$(free_port)
  url=http://127.0.0.1:$port
  "$board" serve --db "$db" --listen "127.0.0.1:$port" "$@" >"$out" 2>&1 &
  server=$!
  pids+=("$server")
  for _ in $(seq 300); do
    curl -s -o /dev/null --max-time 1 "$url/api/tracks" && return 0
    kill -0 "$server" 2>/dev/null || break
    sleep 0.1
  done
  echo "$0: the board did not start" >&2
  [ -f "$out" ] && head -5 "$out" >&2
  exit 1
}

# SIGTERM, 10 s to go, then SIGKILL.
stop_board() {
  {
    kill "$server"
    for _ in $(seq 100); do
      kill -0 "$server" || break
      sleep 0.1
    done
    kill -9 "$server"
    wait "$server"
  } 2>/dev/null
  server=
}

register() { # NAME: prints the new player's token
  curl -s --max-time 10 -H 'Content-Type: application/json' -d "{\"name\": \"$1\"}" "$url/api/players" |
    python3 -c 'import json, sys; print(json.load(sys.stdin)["token"])'
}

track_key() { # NUMBER: a built-in track's key
  curl -s --max-time 10 "$url/api/tracks" |
    python3 -c 'import json, sys; print(next(t["id"] for t in json.load(sys.stdin) if t.get("number") == '"$1"'))'
}

lap_body() { # KEY SCRIPT OUT: a lap's request body
  python3 -c 'import json, sys; print(json.dumps({"track": sys.argv[1], "keys": open(sys.argv[2]).read()}))' \
    "$1" "$2" >"$3"
}
