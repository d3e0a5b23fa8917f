#!/usr/bin/env bash
# The racer's loop in a real window on a virtual X server, against a real
# vantrel-board on a loopback port with a SQLite file of its own, where Ann
# holds track 1's record and has added a track of her own, Lake.
# With ghost = next the game asks the board for the rank just above the
# player (Tess has none: the table's last, Ann's) and races it, named: a
# screenshot is, below the horizon where the cars are, the runner's --ghost
# picture of one of the frames with Ann's keys as the ghost, and not the
# runner's picture of that frame without it. Then without --track the menu
# lists the board's track after the built-in ones, and choosing it drives it:
# the window shows what the runner shows on the picture the game kept.
. "$(dirname "$0")/../lib.sh"
game=$build/vantrel
board=$build/board/vantrel-board
runner=$build/tools/vantrel-replay
mkassets=$build/tools/mkassets/vantrel-mkassets
game_pid="" xvfb_pid="" board_pid=""

[ -x "$game" ] || skip "no window game built"
[ -x "$board" ] || skip "no board built"
require curl convert identify xwd
. "$source/tests/xvfb.sh"
cd "$work" || exit 1

"$board" serve --db "$work/board.sqlite" --listen 127.0.0.1:0 >board.out 2>board.log &
board_pid=$!
for _ in $(seq 100); do grep -q "listening on" board.out && break; sleep 0.1; done
url=$(sed -n 's|.*listening on \(http://127.0.0.1:[0-9]*\)/.*|\1|p' board.out)
[ -n "$url" ] || fail_now "the board did not start: $(cat board.log)"
wait_game() {
  for _ in $(seq 50); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$game_pid" 2>/dev/null && fail_now "the game was still running 5 s after Esc"
  wait "$game_pid" || fail_now "the game ended with $?: $(cat game.err)"
  game_pid=""
}

# Ann's laps and her track: the Frozen Lake's road with other snow and trees.
mkdir -p src lake
cp "$source"/assets/src/*.txt src/
sed -i 's/^seed 2718 /seed 1234 /' src/track2.txt
"$mkassets" src lake >/dev/null 2>&1 || fail_now "vantrel-mkassets made no pictures"
"$board" submit "$source/tests/runs/ghost.keys" --board "$url" --track 1 --player Ann >submit.out 2>&1 ||
  fail_now "Ann's lap was not taken: $(cat submit.out)"
"$board" submit "$source/tests/runs/lap-track2.keys" --board "$url" --track lake/track2.pcx \
  --name Lake --player Ann >>submit.out 2>&1 || fail_now "Ann's track was not taken: $(cat submit.out)"
# A field of the JSON read from stdin, by a Python expression over it (j).
field() { python3 -c 'import json, sys; j = json.load(sys.stdin); print('"$1"')'; }
rows=$(curl -sf "$url/api/tracks")
one=$(field '[t["id"] for t in j if t.get("number") == 1][0]' <<<"$rows")
lake=$(field '[t["id"] for t in j if t["name"] == "Lake"][0]' <<<"$rows")
[ ${#one} = 64 ] && [ ${#lake} = 64 ] || fail_now "the board lists no track 1 or Lake: $rows"
ann=$(curl -sf "$url/api/tracks/$one/laps" | field 'j[0]["id"]')
curl -sf "$url/api/laps/$ann/keys" >ann.keys || fail_now "no keys of Ann's lap $ann"

mkdir -p "$XDG_CONFIG_HOME/vantrel" pictures
export XDG_PICTURES_DIR=$work/pictures
printf 'board = %s\nplayer = Tess\nghost = next\n' "$url" >"$XDG_CONFIG_HOME/vantrel/vantrel.conf"
lower() { convert "$1" -crop 640x240+0+240 +repage rgb:- | md5sum | cut -d' ' -f1; }

# ---- ghost = next: Ann's lap, raced -----------------------------------------
# The committed lap 300 frames late, so that the board's answer is in before
# the car leaves the line; at four times the PC's pace, the keys being the
# script's.
awk '$1 ~ /^#/ || /esc/ { next } { $1 += 300; print }' "$source/tests/runs/lap.keys" >drive.keys
pngs=() plain=()
for k in $(seq 320 700); do
  pngs+=(--png "$k:ghost-$k.png")
  plain+=(--png "$k:plain-$k.png")
done
"$runner" --keys drive.keys --frames 701 --ghost ann.keys --scale 2 --aspect "${pngs[@]}" 2>/dev/null ||
  fail_now "the runner's run with Ann's lap as the ghost failed"
"$runner" --keys drive.keys --frames 701 --scale 2 --aspect "${plain[@]}" 2>/dev/null ||
  fail_now "the runner's run without the ghost failed"
for k in $(seq 320 700); do echo "$(lower "ghost-$k.png") $k"; done >ghost.sums
for k in $(seq 320 700); do echo "$(lower "plain-$k.png") $k"; done >plain.sums

VANTREL_CLOCK_SPEED=4 "$game" --keys drive.keys 2>game.err &
game_pid=$!
wait_for_window game.err
found="" shots=0 shot=""
while [ -z "$found" ] && [ $shots -lt 80 ] && kill -0 "$game_pid" 2>/dev/null; do
  hold F12 0.1
  shots=$((shots + 1))
  for _ in $(seq 50); do [ "$(ls pictures | wc -l)" -ge $shots ] && break; sleep 0.1; done
  shot=$(ls -t pictures/vantrel-*.png 2>/dev/null | head -1)
  [ -n "$shot" ] || continue
  sum=$(lower "$shot")
  k=$(awk -v s="$sum" '$1 == s { print $2; exit }' ghost.sums)
  [ -n "$k" ] && ! grep -q "^$sum " plain.sums && found=$k
done
hold Escape 0.15
wait_game
grep -q "the ghost races the next rank above you, by Ann (rank 1)" game.err ||
  fail_now "with ghost = next the game said: $(cat game.err)"
[ -n "$found" ] ||
  fail_now "none of $shots screenshots is one of the runner's frames 320 to 700 with Ann's lap in sight: $(cat game.err)"

# ---- The board's track in the menu, and driven -------------------------------
kept=$XDG_DATA_HOME/vantrel/tracks/$lake.pcx
"$runner" --track lake/track2.pcx --frames 2 --scale 2 --aspect --png 1:lake.png 2>/dev/null ||
  fail_now "the runner does not drive Lake"
"$runner" --frames 2 --scale 2 --aspect --png 1:ring.png 2>/dev/null || fail_now "the runner failed"
[ "$(lower lake.png)" != "$(lower ring.png)" ] || fail_now "Lake looks as the Ice Ring does"
rm -f pictures/*.png
"$game" 2>game.err &
game_pid=$!
wait_for_window game.err
for _ in $(seq 300); do [ -f "$kept" ] && break; sleep 0.1; done
[ -f "$kept" ] || fail_now "the board's picture of Lake is not kept: $(cat game.err)"
cmp -s "$kept" lake/track2.pcx || fail_now "the picture kept is not the one Ann sent"
# The menu's fourth track shows as a '>' right of the three (screen pixels
# 312 to 319 in the names' row, 152 to 159; the window's own picture, which
# holds the layer over the game's, at 3 x 3.6 window pixels each): until it does.
more=""
for _ in $(seq 100); do
  xwd -id "$window" -silent >menu.xwd && convert xwd:menu.xwd menu.png || fail_now "no picture of the window"
  ink=$(convert menu.png -crop 24x28+936+548 -fill black -fuzz 10% +opaque white \
    -format '%[fx:round(mean*w*h)]' info:)
  [ "$ink" -gt 0 ] && more=1 && break
  sleep 0.1
done
[ -n "$more" ] || fail_now "the menu shows no fourth track: $(cat game.err)"
# Left from the first wraps round to the last, Lake.
xdotool key Left Return
driven=""
for i in $(seq 100); do
  rm -f pictures/*.png
  hold F12 0.1
  for _ in $(seq 50); do ls pictures/vantrel-*.png >/dev/null 2>&1 && break; sleep 0.1; done
  shot=$(ls -t pictures/vantrel-*.png 2>/dev/null | head -1)
  [ -n "$shot" ] && [ "$(lower "$shot")" = "$(lower lake.png)" ] && driven=1 && break
done
hold Escape 0.15
wait_game
[ -n "$driven" ] || fail_now "choosing Lake in the menu does not show what the runner shows on it"
kill -TERM "$board_pid" && wait "$board_pid"
board_pid=""
echo "board rivals window test passed (Ann's lap in frame $found)"
