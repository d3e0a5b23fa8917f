#!/bin/bash
# What the board must go on holding, checked against a real vantrel-board:
#
#   bench/board_proof_checks.sh BUILD_DIR [--store sqlite|postgresql] [CHECK...]
#
# CHECK is any of (all by default):
#   sqlmap     Debian's sqlmap against every parameter of the API (the
#              table's limit and offset, a lap's id, a new player's name, a
#              lap's track and keys, the token; a track's picture is not text
#              sqlmap can send): it must find no injection
#   kill       laps sent on 4 connections while the server is killed with
#              SIGKILL: every lap it answered (with its id) is there, with its
#              frames, once it is started again on the same store (with
#              --laps-kept high, where the board has it, so none is let go)
#   mutations  150 mutated key scripts (lines dropped, doubled, swapped, frame
#              numbers and keys changed, bytes flipped, cut short): the board's
#              verdict on each (its lap's frames, or refused) is that of
#              `vantrel-replay --laps` on the same script
# Each prints one line of what it saw; the status is 1 when any fails.
# Bounded: sqlmap 5 minutes a parameter at most, the laps 8 s; all traffic
# to 127.0.0.1. Needs curl and python3, sqlmap for its check, PostgreSQL's
# server programs for --store postgresql. The fuzzers are tools/fuzz.sh.
# shellcheck disable=SC2317,SC2054 # the checks are called by name; sqlmap takes codes with commas
set -u
usage="usage: bench/board_proof_checks.sh BUILD_DIR [--store sqlite|postgresql] [sqlmap|kill|mutations]..."
if [ $# -lt 1 ] || [ ! -d "$1" ]; then echo "$usage" >&2; exit 2; fi
build=$(cd "$1" && pwd)
shift
store=sqlite
checks=()
while [ $# -gt 0 ]; do
  case $1 in
    --store) store=${2:-}; shift 2 || { echo "$usage" >&2; exit 2; } ;;
    sqlmap | kill | mutations) checks+=("$1"); shift ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done
case $store in sqlite | postgresql) ;; *) echo "$usage" >&2; exit 2 ;; esac
[ ${#checks[@]} -gt 0 ] || checks=(sqlmap kill mutations)

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
board=$build/board/vantrel-board
replay=$build/tools/vantrel-replay
clients=("python3" "$here/board_attack_clients.py")
for tool in curl python3; do
  command -v "$tool" >/dev/null || { echo "board_proof_checks: needs $tool" >&2; exit 2; }
done
if [ ! -x "$board" ] || [ ! -x "$replay" ]; then
  echo "board_proof_checks: build vantrel-board and vantrel-replay in $build first" >&2
  exit 2
fi
# shellcheck source=bench/board_serve.sh
source "$here/board_serve.sh"
unlimited=(--laps-per-player 1000000 --laps-per-address 1000000)
# A board that keeps only a player's best and latest laps keeps them all
# here, so that every lap it answered is there to be found after the kill.
if "$board" --help 2>&1 | grep -q -- --laps-kept; then unlimited+=(--laps-kept 1000000); fi
failed=0

check_sqlmap() {
  command -v sqlmap >/dev/null || { echo "sqlmap: needs Debian's sqlmap" >&2; failed=1; return; }
  new_db
  serve "$work/sqlmap.log" "${unlimited[@]}"
  local token key
  token=$(register Mapper)
  key=$(track_key 1)
  local args=(--batch --level 3 --risk 2 --flush-session --disable-coloring --output-dir "$work/sqlmap"
    --ignore-code 401,404,409,413,415,422,429)
  local found=0 ran=0 unsure=0 tests=0
  lap_body "$key" "$root/tests/runs/lap.keys" "$work/lap.json"
  curl -s -o /dev/null --max-time 10 -H 'Content-Type: application/json' -H "Authorization: Bearer $token" \
    --data-binary "@$work/lap.json" "$url/api/laps"
  run_sqlmap() { # WHAT SQLMAP-ARGS...
    local what=$1
    shift
    ran=$((ran + 1))
    timeout 300 sqlmap "${args[@]}" "$@" >"$work/sqlmap-$ran.out" 2>&1
    tests=$((tests + $(grep -c "testing '" "$work/sqlmap-$ran.out")))
    if grep -qiE 'identified the following injection|is vulnerable|appears to be .*injectable' "$work/sqlmap-$ran.out" &&
      ! grep -qi 'do not appear to be injectable' "$work/sqlmap-$ran.out"; then
      echo "sqlmap: $what: INJECTABLE (see $work/sqlmap-$ran.out)"
      found=1
    elif ! grep -qiE 'do not appear to be injectable|not injectable' "$work/sqlmap-$ran.out"; then
      echo "sqlmap: $what: no verdict: $(grep -E '(CRITICAL|ERROR)' "$work/sqlmap-$ran.out" | tail -1)"
      unsure=$((unsure + 1))
    fi
  }
  run_sqlmap "table limit, offset" -u "$url/api/tracks/$key/laps?limit=10&offset=0" -p limit,offset
  run_sqlmap "track key in the path" -u "$url/api/tracks/$key*/laps"
  run_sqlmap "lap id" -u "$url/api/laps/1*"
  run_sqlmap "lap id, keys" -u "$url/api/laps/1*/keys"
  run_sqlmap "new player's name" -u "$url/api/players" --data '{"name": "Sq*"}' \
    -H 'Content-Type: application/json'
  run_sqlmap "lap's track and keys" -u "$url/api/laps" --data "{\"track\": \"$key*\", \"keys\": \"0 +up*\"}" \
    -H 'Content-Type: application/json' -H "Authorization: Bearer $token"
  run_sqlmap "token" -u "$url/api/players/me" -H "Authorization: Bearer $token*"
  stop_board
  echo "sqlmap: $ran runs, $tests kinds of injection tried (level 3, risk 2): $([ "$found" = 0 ] && echo "nothing" || echo "SOMETHING") injectable, $unsure without a verdict"
  [ "$found" = 0 ] && [ "$unsure" = 0 ] || failed=1
}

check_kill() {
  new_db
  serve "$work/kill.log" "${unlimited[@]}"
  local racer key
  racer=$(register Racer)
  key=$(track_key 1)
  : >"$work/acked"
  "${clients[@]}" lap-variants "$key" "$root/tests/runs/lap.keys" "$work/laps"
  "${clients[@]}" laps "$port" "$racer" 8 4 "$work/acked" "$work"/laps/*.json >"$work/kill.out" 2>&1 &
  local stream=$!
  pids+=("$stream")
  # Killed once the stream has had laps answered, while it is still sending.
  for _ in $(seq 100); do
    [ "$(wc -l <"$work/acked" 2>/dev/null || echo 0)" -ge 50 ] && break
    sleep 0.05
  done
  {
    kill -9 "$server"
    wait "$server"
  } 2>/dev/null
  wait "$stream"
  serve "$work/kill2.log" "${unlimited[@]}"
  local answered lost=0
  answered=$(sort -u "$work/acked" | wc -l)
  while read -r id frames; do
    got=$(curl -s --max-time 5 "$url/api/laps/$id" | python3 -c 'import json, sys; print(json.load(sys.stdin).get("frames"))' 2>/dev/null)
    [ "$got" = "$frames" ] || { lost=$((lost + 1)); echo "kill: lap $id ($frames frames) answered, then not there ($got)"; }
  done < <(sort -u "$work/acked")
  stop_board
  echo "kill: $answered laps answered before SIGKILL, $lost of them lost ($(tail -1 "$work/kill.out"))"
  [ "$answered" -gt 0 ] && [ "$lost" = 0 ] || failed=1
}

check_mutations() {
  new_db
  serve "$work/mutations.log" "${unlimited[@]}"
  local racer key
  racer=$(register Mutant)
  key=$(track_key 1)
  "${clients[@]}" mutate-keys "$root/tests/runs/lap.keys" 100 "$work/mutants" 1
  "${clients[@]}" mutate-keys "$root/tests/runs/three-laps.keys" 50 "$work/mutants3" 2
  "${clients[@]}" verdicts "$port" "$racer" "$key" "$replay" "$work"/mutants/*.keys "$work"/mutants3/*.keys \
    >"$work/mutations.out" 2>&1
  stop_board
  sed 's/^/mutations: /' "$work/mutations.out"
  grep -q DIFFER "$work/mutations.out" && failed=1
  grep -q '^150 scripts: ' "$work/mutations.out" || failed=1
}

echo "board_proof_checks: $("$board" --version 2>&1 | head -1) on $store"
for c in "${checks[@]}"; do "check_$c"; done
exit "$failed"
