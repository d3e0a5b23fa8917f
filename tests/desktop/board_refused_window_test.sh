#!/usr/bin/env bash
# The game in a window with a board, on a virtual X server, against a real
# vantrel-board on a loopback port: a best lap kept before board = was set
# (by the runner, --keep-best) reaches the board's table at the first start
# with a board, and only once; under a name the board has already (Paige,
# taken in the page) the window says so beside the map, the lap stays in the
# outbox, marked, and it goes once player = names another (on another
# machine, with a lap of its own). No driving: each
# start offers the kept best at once.
. "$(dirname "$0")/../lib.sh"
game=$build/vantrel
board=$build/board/vantrel-board
runner=$build/tools/vantrel-replay
game_pid="" xvfb_pid="" board_pid=""

[ -x "$game" ] || skip "no window game built"
[ -x "$board" ] || skip "no board built"
require curl convert xwd
. "$source/tests/xvfb.sh"
cd "$work" || exit 1

"$board" serve --db "$work/board.sqlite" --listen 127.0.0.1:0 >board.out 2>board.log &
board_pid=$!
for _ in $(seq 100); do grep -q "listening on" board.out && break; sleep 0.1; done
url=$(sed -n 's|.*listening on \(http://127.0.0.1:[0-9]*\)/.*|\1|p' board.out)
[ -n "$url" ] || fail_now "the board did not start: $(cat board.log)"
track=$(curl -sf "$url/api/tracks" | sed 's/},{/}\n{/g' | grep '"number":1' | sed 's/.*"id":"\([0-9a-f]*\)".*/\1/')
[ ${#track} = 64 ] || fail_now "the board names no track 1"
laps_on_board() { curl -sf "$url/api/tracks/$track/laps"; }

settings() {
  mkdir -p "$XDG_CONFIG_HOME/vantrel" &&
    printf '%s\n' 'window = 800x600' 'scaling = whole' "$@" >"$XDG_CONFIG_HOME/vantrel/vantrel.conf"
}
start_game() {
  "$game" 2>game.err &
  game_pid=$!
  wait_for_window game.err
}
end_game() {
  hold Escape 0.15
  for _ in $(seq 50); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$game_pid" 2>/dev/null && fail_now "the game was still running 5 s after Esc"
  wait "$game_pid" || fail_now "the game ended with $?: $(cat game.err)"
  game_pid=""
}
outbox_laps() { ls "$XDG_DATA_HOME"/vantrel/outbox/*.lap.json 2>/dev/null | wc -l; }

# ---- A best kept before the board was set --------------------------------
"$runner" --keys "$source/tests/runs/lap.keys" --keep-best --frames 1100 >/dev/null 2>runner.err ||
  fail_now "the runner kept no best: $(cat runner.err)"
ls "$XDG_DATA_HOME"/vantrel/best-*.keys >/dev/null 2>&1 || fail_now "no best lap kept"

settings "board = $url" "player = Kay"
start_game
for _ in $(seq 300); do laps_on_board | grep -q '"player":"Kay"' && break; sleep 0.1; done
laps_on_board | grep -q '"frames":959,.*"player":"Kay"' ||
  fail_now "the kept best is not on the table: $(laps_on_board); the game said: $(cat game.err)"
end_game
# Once: the next start offers it no more.
start_game
end_game
[ "$(outbox_laps)" = 0 ] || fail_now "the kept best waits to be sent again"
status=$(curl -s -o /dev/null -w '%{http_code}' "$url/api/laps/2")
[ "$status" = 404 ] || fail_now "the kept best was sent twice (lap 2: $status)"

# ---- A taken name: said in the window, the lap kept -----------------------
curl -sf -H 'Content-Type: application/json' -d '{"name":"Paige"}' "$url/api/players" >/dev/null ||
  fail_now "cannot register Paige"
# Paige drives on another machine, a lap of her own: the brake tapped once
# (a board knows a lap by the way the car goes, and Kay's is on it).
export XDG_DATA_HOME=$work/paige
awk '!t && $1 !~ /^#/ && $1 + 0 > 60 { print "60 +down"; print "61 -down"; t = 1 } { print }' \
  "$source/tests/runs/lap.keys" >paige.keys
"$runner" --keys paige.keys --keep-best --frames 1100 >/dev/null 2>runner.err ||
  fail_now "the runner kept no best of Paige's: $(cat runner.err)"
settings "board = $url" "player = Paige"
start_game
# The words beside the map: white ink in the screen's rows 64 to 87, columns
# 8 to 239, left of the map and under the first screen's keys, read back from the window (the layer over the
# picture is the window's, not the game's screenshots'). Whole pixels at
# 800 x 600: screen pixel (x, y) is the 2 x 3 block at (80 + 2x, 3y).
words_in() {
  xwd -id "$window" -silent | convert xwd:- -crop "464x72+96+192" \
    -fill black -fuzz 10% +opaque white -fill white -opaque white \
    -format '%[fx:round(mean*w*h)]' info:
}
said=""
for _ in $(seq 100); do
  if [ "$(words_in)" -gt 200 ]; then
    said=yes
    break
  fi
  sleep 0.1
done
end_game
[ -n "$said" ] || fail_now "the window never showed the board's words: $(cat game.err)"
grep -q "took no name Paige: the name Paige is taken, or one that looks like it; if the name is yours, vantrel-board login" game.err ||
  fail_now "stderr did not say the name is taken: $(cat game.err)"
[ "$(outbox_laps)" = 1 ] || fail_now "the refused lap is not kept in the outbox"
grep -q '"held_name":true' "$XDG_DATA_HOME"/vantrel/outbox/*.lap.json ||
  fail_now "the lap kept is not marked: $(cat "$XDG_DATA_HOME"/vantrel/outbox/*.lap.json | head -c 300)"

# ---- The name mended: the lap goes ---------------------------------------
settings "board = $url" "player = Paige Two"
start_game
for _ in $(seq 300); do laps_on_board | grep -q '"player":"Paige Two"' && break; sleep 0.1; done
laps_on_board | grep -q '"frames":959,.*"player":"Paige Two"' ||
  fail_now "the kept lap did not go under the mended name: $(laps_on_board); $(cat game.err)"
end_game
[ "$(outbox_laps)" = 0 ] || fail_now "the lap sent is still in the outbox"
