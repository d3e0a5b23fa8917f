#!/bin/bash
# The board under attack: how much memory the server takes and how fast it
# still answers others while hostile or busy clients work on it.
#
#   bench/board_attacks.sh BUILD_DIR [--store sqlite|postgresql]
#
# Starts a real vantrel-board from BUILD_DIR on a loopback port (a fresh one
# for each attack, so its peak memory is that attack's), over a SQLite file or
# a PostgreSQL cluster of its own (initdb and pg_ctl in a scratch folder, run
# as nobody when this runs as root), and runs each attack in turn:
#   site-slow   60 slow readers of a 60 MB file of --site (a KiB each 0.25 s)
#   site-ab     ab -n 200 -c 60 on that file
#   half-sent   1,000 requests whose head never ends, from 127.0.0.2..11
#   log-stall   stdout and stderr into a pipe nobody reads, 3,000 reads sent
#   uploads     60 new tracks uploaded at once (each would pass the check)
#   register    players registered from one address for 10 s
#   pg-restart  PostgreSQL restarted under the board (PostgreSQL only):
#               seconds from its return to the first lap answered 201
# While each works, a probe (GET /api/tracks from 127.0.0.1; for uploads a lap
# and a table too) is timed with curl, 7 times, 5 s at most each. The table:
# the server's peak memory (VmHWM), the probes' median time_total and how many
# were answered, and what the attack's clients saw.
#
# Bounded: every client stops at its count or after its seconds (the whole run
# takes about 3 minutes); all traffic is to 127.0.0.0/8. Everything started
# is stopped on any exit (trap). Needs curl, ab (apache2-utils) and python3;
# PostgreSQL's server programs for --store postgresql.
set -u
usage="usage: bench/board_attacks.sh BUILD_DIR [--store sqlite|postgresql]"
if [ $# -lt 1 ] || [ ! -d "$1" ]; then echo "$usage" >&2; exit 2; fi
build=$(cd "$1" && pwd)
shift
store=sqlite
while [ $# -gt 0 ]; do
  case $1 in
    --store) store=${2:-}; shift 2 || { echo "$usage" >&2; exit 2; } ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done
case $store in sqlite | postgresql) ;; *) echo "$usage" >&2; exit 2 ;; esac

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
board=$build/board/vantrel-board
clients=("python3" "$here/board_attack_clients.py")
require() {
  command -v "$1" >/dev/null || { echo "board_attacks: needs $1 (Debian's $2)" >&2; exit 2; }
}
require curl curl
require ab apache2-utils
require python3 python3
[ -x "$board" ] || { echo "board_attacks: no $board; build it first" >&2; exit 2; }
ulimit -n 8192 2>/dev/null || ulimit -n "$(ulimit -Hn)"

# shellcheck source=bench/board_serve.sh
source "$here/board_serve.sh"

peak_mib() { awk '/^VmHWM/ { printf "%d MiB", $2 / 1024 }' "/proc/$server/status" 2>/dev/null || echo "?"; }

# probe OUT [CURL ARGS...]: 7 timed requests, 0.5 s apart; a line each,
# "STATUS SECONDS" (000 for none in 5 s).
probe() {
  local out=$1
  shift
  for _ in 1 2 3 4 5 6 7; do
    curl -s -o /dev/null --interface 127.0.0.1 --max-time 5 -w '%{http_code} %{time_total}\n' "$@" >>"$out"
    sleep 0.5
  done
}

# The median answer time and how many of the probes were answered (2xx).
summary() {
  [ -s "$1" ] || { echo "no probe"; return; }
  sort -k2,2n "$1" | awk '{ t[NR] = $2; if ($1 ~ /^2/) ok++ }
       END { m = t[int((NR + 1) / 2)];
             printf "%s s (%d/%d)", (ok * 2 > NR ? sprintf("%.3f", m) : ">" sprintf("%.1f", m)), ok, NR }' 
}

rows=()
row() { rows+=("| $1 | $2 | $3 | $4 |"); }

echo "board_attacks: $("$board" --version 2>&1 | head -1) on $store; one run, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"

# --- the site's file, slow readers and ab ---
mkdir -p "$work/site"
echo '<!doctype html><title>bench</title>' >"$work/site/index.html"
head -c 60M /dev/urandom >"$work/site/big.bin"

new_db
serve "$work/a1.log" --site "$work/site"
"${clients[@]}" slow-readers "$port" /big.bin 60 20 >"$work/a1.out" 2>&1 &
attack=$!
pids+=("$attack")
sleep 2
probe "$work/a1.probe" "$url/api/tracks"
wait "$attack"
row "site-slow: 60 readers of 60 MB, 20 s" "$(peak_mib)" "$(summary "$work/a1.probe")" "$(tail -1 "$work/a1.out")"
stop_board

new_db
serve "$work/a2.log" --site "$work/site"
timeout 120 ab -q -n 200 -c 60 -s 30 "$url/big.bin" >"$work/a2.out" 2>&1 &
attack=$!
pids+=("$attack")
sleep 1
probe "$work/a2.probe" "$url/api/tracks"
wait "$attack"
ab_status=$?
ab_seen=$(awk '/^Complete requests/ { c = $3 } /^Total of/ { c = $3 } /^Failed requests/ { f = $3 } /^Time taken/ { t = $5 }
               END { if (c == "") print "no summary"; else printf "%s complete, %s failed, in %s s", c, f, t }' "$work/a2.out")
[ "$ab_status" = 124 ] && ab_seen="cut at 120 s; $ab_seen"
row "site-ab: ab -n 200 -c 60 of 60 MB" "$(peak_mib)" "$(summary "$work/a2.probe")" "$ab_seen"
stop_board

# --- half-sent requests from ten addresses ---
new_db
serve "$work/b.log"
"${clients[@]}" half-sent "$port" 1000 20 "$(seq -s, -f '127.0.0.%g' 2 11)" >"$work/b.out" 2>&1 &
attack=$!
pids+=("$attack")
sleep 4
probe "$work/b.probe" "$url/api/tracks"
wait "$attack"
row "half-sent: 1,000 heads from 10 addresses, 20 s" "$(peak_mib)" "$(summary "$work/b.probe")" "$(tail -1 "$work/b.out")"
stop_board

# --- a log nobody reads ---
# The pipe's one reader holds it open and never reads from it.
mkfifo "$work/log.pipe"
# shellcheck disable=SC2217
sleep 300 <"$work/log.pipe" &
reader=$!
pids+=("$reader")
new_db
serve "$work/log.pipe"
timeout 20 ab -q -n 3000 -c 8 -s 5 "$url/api/tracks" >"$work/c.out" 2>&1
c_status=$?
probe "$work/c.probe" "$url/api/tracks"
c_seen=$(awk '/^Complete requests/ { c = $3 } /^Total of/ { c = $3 } END { printf "%s of 3,000 reads answered", (c == "" ? "?" : c) }' "$work/c.out")
[ "$c_status" = 124 ] && c_seen="$c_seen (ab cut at 20 s)"
row "log-stall: output into a pipe nobody reads" "$(peak_mib)" "$(summary "$work/c.probe")" "$c_seen"
{
  kill -9 "$server"
  wait "$server"
  kill "$reader"
} 2>/dev/null
server=

# --- uploads ---
# One player's track added first; meanwhile a lap on it and its table are
# probed (the lap of track 1 drives it too: only a texel of plain ground
# differs), while another player uploads 60 new tracks.
"${clients[@]}" track-variants "$root/assets/track1.pcx" 61 "$work/tracks"
mv "$work/tracks/variant60.pcx" "$work/own.pcx"
new_db
serve "$work/d.log"
token=$(register Uploader)
racer=$(register Racer)
key=$(curl -s --max-time 60 -H "Authorization: Bearer $racer" -H 'Content-Type: image/x-pcx' \
  --data-binary "@$work/own.pcx" "$url/api/tracks?name=Own" |
  python3 -c 'import json, sys; print(json.load(sys.stdin)["id"])')
lap_body "$key" "$root/tests/runs/lap.keys" "$work/lap.json"
timeout 150 "${clients[@]}" uploads "$port" "$token" "$work"/tracks/*.pcx >"$work/d.out" 2>&1 &
attack=$!
pids+=("$attack")
sleep 1
probe "$work/d.lap" -H 'Content-Type: application/json' -H "Authorization: Bearer $racer" \
  --data-binary "@$work/lap.json" "$url/api/laps" &
lap_probe=$!
pids+=("$lap_probe")
probe "$work/d.read" "$url/api/tracks/$key/laps"
wait "$lap_probe"
wait "$attack"
d_seen=$(tail -1 "$work/d.out")
[ -n "$d_seen" ] || d_seen="no answer"
row "uploads: 60 new tracks at once (probe: a lap on a player's track)" "$(peak_mib)" "$(summary "$work/d.lap")" "$d_seen"
row "uploads: (probe: that track's table)" "" "$(summary "$work/d.read")" ""
stop_board

# --- registrations from one address ---
new_db
serve "$work/e.log"
"${clients[@]}" registrations "$port" 200000 10 >"$work/e.out" 2>&1 &
attack=$!
pids+=("$attack")
sleep 1
probe "$work/e.probe" "$url/api/tracks"
wait "$attack"
row "register: one address, 10 s" "$(peak_mib)" "$(summary "$work/e.probe")" "$(tail -1 "$work/e.out")"
stop_board

# --- PostgreSQL restarted under the board ---
if [ "$store" = postgresql ]; then
  new_db
  serve "$work/f.log" --laps-per-player 1000000 --laps-per-address 1000000
  racer=$(register Racer)
  key=$(track_key 1)
  lap_body "$key" "$root/tests/runs/lap.keys" "$work/lap.json"
  lap() {
    curl -s -o /dev/null --max-time 5 -w '%{http_code}' -H 'Content-Type: application/json' \
      -H "Authorization: Bearer $racer" --data-binary "@$work/lap.json" "$url/api/laps"
  }
  before=$(lap)
  "${as[@]}" "$pg_ctl" -D "$work/pg" -m fast stop >/dev/null
  down=$(lap)
  pg_start
  back=$(date +%s.%N)
  first=
  for _ in $(seq 120); do
    status=$(lap)
    case $status in 2*) first=$(date +%s.%N); break ;; esac
    sleep 0.25
  done
  probe "$work/f.probe" "$url/api/tracks"
  if [ -n "$first" ]; then
    f_seen=$(awk -v a="$back" -v b="$first" 'BEGIN { printf "first lap answered %.2f s after PostgreSQL was back", b - a }')
  else
    f_seen="no lap answered in 30 s after PostgreSQL was back (last $status)"
  fi
  row "pg-restart: lap $before before, $down while down" "$(peak_mib)" "$(summary "$work/f.probe")" "$f_seen"
  stop_board
else
  row "pg-restart" "" "" "PostgreSQL only"
fi

echo
echo "| attack | peak memory | probe: median (answered) | what the attack saw |"
echo "|---|---|---|---|"
printf '%s\n' "${rows[@]}"
