#!/bin/bash
# How the board grows with servers: Debian's nginx in front of 1, 2 and 4
# `vantrel-board serve` processes on one PostgreSQL cluster (a scratch folder
# of its own, run as nobody when this runs as root, its default durable
# commits), everything on loopback. For each count, laps verified and stored
# a second and tables read a second through the proxy, from the repo's load
# program (build/bench/board_load); then, for the goal beside SQLite, one
# server's table reads straight, on PostgreSQL and on SQLite, each after a
# few thousand laps only, so that neither database is still busy with a
# burst of commits while the tables are read. Bounded: each
# stage stops at its count or after its seconds.
# Usage: bench/board_scale.sh BUILD_DIR [SECONDS] [CONNECTIONS] [COUNTS]
#   COUNTS: the numbers of servers, "1 2 4" by default; BOARD_SCALE_SERVE:
#   options more for every serve (say "--db-connections 10").
set -eu
build=$(cd "$1" && pwd)
seconds=${2:-10}
connections=${3:-64}
counts=${4:-"1 2 4"}
board=$build/board/vantrel-board
load=$build/bench/board_load
nginx=$(command -v nginx || echo /usr/sbin/nginx)
[ -x "$nginx" ] || { echo "board_scale: no nginx (tools/install-deps.sh installs it)" >&2; exit 1; }
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[ -n "$bin" ] || { echo "board_scale: no PostgreSQL server programs" >&2; exit 1; }
work=$(mktemp -d)
servers=()
proxy=
as=()
cleanup() {
  stop_all
  "${as[@]}" "$bin/pg_ctl" -D "$work/pg" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$work"
}
stop_all() {
  [ -z "$proxy" ] || { kill "$proxy" 2>/dev/null || true; wait "$proxy" 2>/dev/null || true; }
  proxy=
  for s in "${servers[@]}"; do kill "$s" 2>/dev/null || true; done
  for s in "${servers[@]}"; do wait "$s" 2>/dev/null || true; done
  servers=()
}
trap cleanup EXIT

# Whether something listens on the loopback port: asked in a shell of its
# own, since a subshell whose redirection fails may run this one's trap.
port_open() { bash -c "exec 3<>/dev/tcp/127.0.0.1/$1" 2>/dev/null; }

# serve DB N: starts a board on DB, logging to $work/log.N; appends to
# servers and ports.
ports=()
serve() {
  "$board" serve --db "$1" --listen 127.0.0.1:0 --trust-proxy 127.0.0.1 \
    --laps-per-player 1000000 --laps-per-address 1000000 --address-connections 10000 \
    --max-connections 10000 ${BOARD_SCALE_SERVE:-} >"$work/log.$2" 2>&1 &
  servers+=($!)
  for _ in $(seq 600); do
    port=$(sed -n 's|.*listening on http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$work/log.$2")
    if [ -n "$port" ]; then ports+=("$port"); return 0; fi
    sleep 0.05
  done
  echo "board_scale: the board did not start: $(cat "$work/log.$2")" >&2
  exit 1
}

# front: nginx on a free loopback port in front of $ports; sets front_port.
front() {
  local attempt
  for attempt in 1 2 3 4 5; do try_front && return 0; done
  echo "board_scale: nginx did not start: $(cat "$work/nginx.log")" >&2
  exit 1
}

try_front() {
  # A port below the system's range for outgoing connections, which nothing
  # listens on now (nginx cannot pick its own); another try if it is taken.
  while :; do
    front_port=$((10000 + RANDOM % 20000))
    port_open "$front_port" || break
  done
  {
    echo "daemon off; worker_processes auto; pid $work/nginx.pid; error_log $work/nginx.log warn;"
    [ "$(id -u)" != 0 ] || echo "user root root;"
    echo "events { worker_connections 4096; }"
    echo "http { access_log off; client_body_temp_path $work/body; proxy_temp_path $work/proxy;"
    echo "  fastcgi_temp_path $work/fcgi; uwsgi_temp_path $work/uwsgi; scgi_temp_path $work/scgi;"
    echo "  client_max_body_size 2m; client_body_buffer_size 2m; keepalive_requests 1000000;"
    echo "  upstream board {"
    for p in "${ports[@]}"; do echo "    server 127.0.0.1:$p;"; done
    echo "    keepalive 256; keepalive_requests 1000000; }"
    echo "  server { listen 127.0.0.1:$front_port; location / { proxy_pass http://board;"
    echo "    proxy_http_version 1.1; proxy_set_header Connection \"\"; proxy_set_header Host \$host;"
    echo "    proxy_set_header X-Forwarded-For \$proxy_add_x_forwarded_for; } } }"
  } >"$work/nginx.conf"
  "$nginx" -p "$work/" -c "$work/nginx.conf" -e "$work/nginx.log" 2>/dev/null &
  proxy=$!
  for _ in $(seq 600); do
    if port_open "$front_port"; then return 0; fi
    kill -0 "$proxy" 2>/dev/null || break
    sleep 0.05
  done
  kill "$proxy" 2>/dev/null || true
  wait "$proxy" 2>/dev/null || true
  proxy=
  return 1
}

# The machine's busy and idle time so far, in ticks.
cpu_ticks() { awk '/^cpu / { print $2 + $3 + $4 + $7 + $8, $5 + $6 }' /proc/stat; }

# busy_since BUSY IDLE: how much of the machine's cores were busy since then.
busy_since() {
  read -r busy idle < <(cpu_ticks)
  awk -v b="$((busy - $1))" -v i="$((idle - $2))" 'BEGIN { printf "%.0f%%", 100 * b / (b + i) }'
}

# measure PORT [LAPS]: laps, then table reads, each stage with the share of
# the whole machine's cores that was busy meanwhile, as "laps reads".
measure() {
  local laps reads b0 i0
  read -r b0 i0 < <(cpu_ticks)
  "$load" http --port "$1" --threads "$connections" --seconds "$seconds" --laps "${2:-400000}" \
    --reads 0 | tee "$work/load.out" >&2
  echo "  the machine's cores busy meanwhile: $(busy_since "$b0" "$i0")" >&2
  laps=$(sed -n 's/^submit: .*: \([0-9]*\) a second.*/\1/p' "$work/load.out")
  read -r b0 i0 < <(cpu_ticks)
  "$load" http --port "$1" --threads "$connections" --seconds "$seconds" --laps 0 \
    --reads 4000000 | tee "$work/load.out" >&2
  echo "  the machine's cores busy meanwhile: $(busy_since "$b0" "$i0")" >&2
  reads=$(sed -n 's/^read table: .*: \([0-9]*\) a second.*/\1/p' "$work/load.out")
  echo "$laps $reads"
}

if [ "$(id -u)" = 0 ]; then
  as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  chown nobody "$work"
fi
"${as[@]}" "$bin/initdb" -D "$work/pg" -U board --auth=trust -E UTF8 >/dev/null
"${as[@]}" "$bin/pg_ctl" -D "$work/pg" -o "-k $work -c listen_addresses= -p 5432 -c max_connections=400" \
  -w -l "$work/pg.log" start >/dev/null
url() { echo "postgresql://board@/$1?host=$work&port=5432"; }

echo "$(nproc) cores; $connections connections from board_load, $seconds s a stage"
declare -A laps reads
for n in $counts; do
  psql -q -X "$(url postgres)" -c "CREATE DATABASE scale$n" >/dev/null
  for i in $(seq "$n"); do serve "$(url "scale$n")" "$n.$i"; done
  front
  echo "nginx in front of $n:" >&2
  read -r laps[$n] reads[$n] < <(measure "$front_port")
  stop_all
  ports=()
done

echo "one server, straight, PostgreSQL:" >&2
psql -q -X "$(url postgres)" -c "CREATE DATABASE straight" >/dev/null
serve "$(url straight)" pg
read -r pg_laps pg_reads < <(measure "${ports[0]}" 4000)
stop_all
ports=()
echo "one server, straight, SQLite:" >&2
serve "$work/board.sqlite" sqlite
read -r lite_laps lite_reads < <(measure "${ports[0]}" 4000)
stop_all
ports=()

echo
printf '%-34s %12s %12s\n' "" "laps/s" "tables/s"
for n in $counts; do
  printf '%-34s %12s %12s\n' "nginx, $n server(s), PostgreSQL" "${laps[$n]}" "${reads[$n]}"
done
printf '%-34s %12s %12s\n' "one server straight, PostgreSQL" "($pg_laps)" "$pg_reads"
printf '%-34s %12s %12s\n' "one server straight, SQLite" "($lite_laps)" "$lite_reads"
first=$(echo "$counts" | awk '{print $1}')
for n in $counts; do
  [ "$n" = "$first" ] || awk -v a="${laps[$first]}" -v b="${laps[$n]}" -v n="$n" -v f="$first" \
    'BEGIN { if (a > 0) printf "laps from %s to %s servers: x%.2f\n", f, n, b / a }'
done
awk -v p="$pg_reads" -v s="$lite_reads" \
  'BEGIN { if (s > 0) printf "one server'\''s table reads, PostgreSQL against SQLite: %.0f %%\n", 100 * p / s }'
