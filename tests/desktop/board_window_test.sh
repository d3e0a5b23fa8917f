#!/usr/bin/env bash
# The game in a window with a board in its settings, on a virtual X server,
# against a real vantrel-board on a loopback port with a SQLite file of its
# own. The committed lap is played as the player's keys (--keys), at the
# game's pace. With the board up the new best lap is on the board's table
# with the frames the runner's --laps gives, and its rank joins the lap's
# line on the screen; with a board that never answers the game drives on and
# ends at Esc at once, the lap waits in the outbox, and it reaches the board
# when the game next starts, where ghost = record races the
# board's record. The token is the player's alone.
. "$(dirname "$0")/../lib.sh"
game=$build/vantrel
board=$build/board/vantrel-board
runner=$build/tools/vantrel-replay
game_pid="" xvfb_pid="" board_pid="" silent_pid=""

[ -x "$game" ] || skip "no window game built"
[ -x "$board" ] || skip "no board built"
require curl convert identify
. "$source/tests/xvfb.sh"
cd "$work" || exit 1

# The board on $port (0 at first: the system's choice), its address in $url.
start_board() {
  : >board.out
  "$board" serve --db "$work/board.sqlite" --listen "127.0.0.1:$1" >board.out 2>board.log &
  board_pid=$!
  for _ in $(seq 100); do grep -q "listening on" board.out && break; sleep 0.1; done
  url=$(sed -n 's|.*listening on \(http://127.0.0.1:[0-9]*\)/.*|\1|p' board.out)
  [ -n "$url" ] || fail_now "the board did not start: $(cat board.log)"
  port=${url##*:}
}
stop_board() {
  kill -TERM "$board_pid" && wait "$board_pid"
  board_pid=""
}
laps_on_board() {
  curl -sf "$url/api/tracks/$track/laps"
}
wait_game() {
  for _ in $(seq 50); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$game_pid" 2>/dev/null && fail_now "the game was still running 5 s after Esc"
  wait "$game_pid" || fail_now "the game ended with $?: $(cat game.err)"
  game_pid=""
}

grep -v esc "$source/tests/runs/lap.keys" >drive.keys  # the player presses Esc
frames=$("$runner" --keys drive.keys --frames 1100 --laps 2>/dev/null | sed -n 's/^lap 1: \([0-9]*\) frames.*/\1/p')
[ -n "$frames" ] || fail_now "the runner drives no lap with the committed keys"

start_board 0
track=$(curl -sf "$url/api/tracks" | sed 's/},{/}\n{/g' | grep '"number":1' | sed 's/.*"id":"\([0-9a-f]*\)".*/\1/')
[ ${#track} = 64 ] || fail_now "the board names no track 1: $(curl -s "$url/api/tracks")"
mkdir -p "$XDG_CONFIG_HOME/vantrel" pictures
export XDG_PICTURES_DIR=$work/pictures
printf 'board = %s\nplayer = Tess\n' "$url" >"$XDG_CONFIG_HOME/vantrel/vantrel.conf"

# ---- The board up: the lap on its table, the rank on the lap's line ---------
# At the PC's pace here, so that the rank stays on the line for seconds, long
# enough for screenshots taken on a loaded machine to catch it.
"$game" --keys drive.keys 2>game.err &
game_pid=$!
wait_for_window game.err
for _ in $(seq 900); do laps_on_board | grep -q '"player":"Tess"' && break; sleep 0.1; done
table=$(laps_on_board)
grep -q "\"frames\":$frames,.*\"player\":\"Tess\"" <<<"$table" ||
  fail_now "the board's table is not Tess's lap of $frames frames: $table; the game said: $(cat game.err)"
# The rank joins the lap's line ("Lap 1 52.67 s, the best  Rank 1 of 1"),
# or follows it alone where the line has no room: F12 until a screenshot shows
# it, ink past the lap's 23 characters (columns 26 to 36, 8 pixels each at
# twice the size), or "Rank 1 of 1" alone in the line's row (white ink only in
# its first 11 characters), at most 20 s.
white() {  # white pixels of the shot in the line's row from x, w wide
  convert "$1" -crop "$3x19+$2+19" -fill black -fuzz 10% +opaque white -fill white -opaque white \
    -format '%[fx:round(mean*w*h)]' info:
}
ranked=""
for i in $(seq 40); do
  hold F12 0.15
  sleep 0.35
  shot=$(ls -t pictures/vantrel-*.png 2>/dev/null | head -1)
  [ -n "$shot" ] || continue
  if [ "$(white "$shot" 400 176)" -gt 20 ] ||
    { [ "$(white "$shot" 0 176)" -gt 20 ] && [ "$(white "$shot" 200 440)" = 0 ]; }; then
    ranked=$shot
    break
  fi
  rm -f pictures/vantrel-*.png
done
hold Escape 0.15
wait_game
[ -n "$ranked" ] || fail_now "no screenshot showed the rank on the lap's line: $(cat game.err)"
# The token where vantrel-board submit keeps it too: one file for the board
# and the name, the player's alone.
tokens=("$XDG_DATA_HOME"/vantrel/board-*.token)
[ ${#tokens[@]} = 1 ] && [ -f "${tokens[0]}" ] || fail_now "not one token file: ${tokens[*]}"
[ "$(stat -c %a "${tokens[0]}")" = 600 ] ||
  fail_now "the token file is not the player's alone: $(stat -c %a "${tokens[0]}")"
grep -qx '[0-9a-f]\{32\}' "${tokens[0]}" || fail_now "no token in ${tokens[0]}: $(cat "${tokens[0]}")"
[ -z "$(ls "$XDG_DATA_HOME/vantrel/outbox" 2>/dev/null)" ] || fail_now "a lap sent is still in the outbox"

# ---- The board hangs: the lap waits in the outbox, and goes at the next start
# In the board's place a listener that takes connections and never answers:
# the lap's request hangs while the game drives on, and Esc ends the game at
# once all the same.
stop_board
python3 -c '
import socket, sys, time
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", int(sys.argv[1])))
s.listen(16)
print("listening", flush=True)
time.sleep(600)' "$port" >silent.out 2>&1 &
silent_pid=$!
for _ in $(seq 50); do grep -q listening silent.out && break; sleep 0.1; done
grep -q listening silent.out || fail_now "no silent listener on $port: $(cat silent.out)"
rm -f "$XDG_DATA_HOME"/vantrel/best-*.keys  # the same lap is a new best again
printf 'board = %s\nplayer = Uma\n' "$url" >"$XDG_CONFIG_HOME/vantrel/vantrel.conf"
# Uma's lap is her own: the brake tapped once (a board knows a lap by the
# way the car goes, and Tess's is on it), still $frames frames.
awk '!t && $1 !~ /^#/ && $1 + 0 > 60 { print "60 +down"; print "61 -down"; t = 1 } { print }' \
  drive.keys >uma.keys
# The keys are the script's and nothing here is timed, so the game's clock
# runs eight times the PC's (VANTREL_CLOCK_SPEED): the same frames, sooner.
VANTREL_CLOCK_SPEED=8 "$game" --keys uma.keys 2>game.err &
game_pid=$!
wait_for_window game.err
for _ in $(seq 900); do ls "$XDG_DATA_HOME/vantrel/outbox"/*.lap.json >/dev/null 2>&1 && break; sleep 0.1; done
ls "$XDG_DATA_HOME/vantrel/outbox"/*.lap.json >/dev/null 2>&1 || fail_now "no lap in the outbox: $(cat game.err)"
sleep 1  # the lap's request on its way, and hanging
hold Escape 0.15
wait_game  # at most 5 s after Esc, though the request hangs for 20
grep -q '"player":"Uma"' "$XDG_DATA_HOME"/vantrel/outbox/*.lap.json || fail_now "the outbox's lap is not Uma's"
kill "$silent_pid" && wait "$silent_pid" 2>/dev/null

start_board "$port"
printf 'board = %s\nplayer = Uma\nghost = record\n' "$url" >"$XDG_CONFIG_HOME/vantrel/vantrel.conf"
"$game" --track 1 2>game.err &
game_pid=$!
wait_for_window game.err
for _ in $(seq 100); do laps_on_board | grep -q '"player":"Uma"' && break; sleep 0.1; done
laps_on_board | grep -q "\"frames\":$frames,.*\"player\":\"Uma\"" ||
  fail_now "the lap in the outbox did not reach the board at the next start: $(laps_on_board); $(cat game.err)"
for _ in $(seq 50); do [ -z "$(ls "$XDG_DATA_HOME/vantrel/outbox")" ] && break; sleep 0.1; done
[ -z "$(ls "$XDG_DATA_HOME/vantrel/outbox")" ] || fail_now "the lap sent is still in the outbox"
for _ in $(seq 100); do grep -q "races the board's record" game.err && break; sleep 0.1; done
grep -qx "vantrel: the ghost races the board's record, by Tess" game.err ||
  fail_now "with ghost = record the game said: $(cat game.err)"
hold Escape 0.15
wait_game
stop_board
echo "board window test passed"
