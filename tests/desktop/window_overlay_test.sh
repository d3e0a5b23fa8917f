#!/usr/bin/env bash
# What the window shows over the game's picture, read back from screenshots
# on a virtual X server: in a replay, the map's dot of the car where the trace
# says the car is, paused at two moments of the committed lap, and no lines of
# keys; in the game, the lines of keys going by themselves after the first
# seconds, and the sign while M has the sound off.
. "$(dirname "$0")/../lib.sh"
runner=$build/tools/vantrel-replay
. "$tests/window_game.sh" xwd convert

# Whole pixels at 800 x 600: screen pixel (x, y) is the 2 x 3 block at
# (80 + 2x, 3y) of the window.
mkdir -p "$XDG_CONFIG_HOME/vantrel"
printf 'window = 800x600\nscaling = whole\n' >"$XDG_CONFIG_HOME/vantrel/vantrel.conf"
shot() { xwd -id "$window" -silent | convert xwd:- "$work/$1.png"; }
# The colours in screen rows TOP..BOTTOM, columns LEFT..RIGHT of shot NAME,
# each with its count: band NAME TOP BOTTOM LEFT RIGHT.
band() {
  convert "$work/$1.png" -crop "$((2 * ($5 - $4 + 1)))x$((3 * ($3 - $2 + 1)))+$((80 + 2 * $4))+$((3 * $2))" \
    +repage -depth 8 txt:- | tail -n +2 | awk '{print $3}' | sort | uniq -c | sort -rn
}
# The map: 67 pixels a side from screen column 250, row 19; the car's dot is
# yellow (#FFFF55), three by three screen pixels round the car's place.
map_left=250 map_top=19 map_side=67
dot_centre() {
  local box
  box=$(convert "$work/$1.png" -crop "$((2 * map_side))x$((3 * map_side))+$((80 + 2 * map_left))+$((3 * map_top))" +repage \
    -fill black +opaque '#FFFF55' -format '%@' info:)
  # WxH+X+Y of the yellow, in window pixels of the crop: the centre in screen pixels.
  echo "$box" | awk -F'[x+]' -v l=$map_left -v t=$map_top '{ printf "%d %d\n", l + int(($3 + $1 / 2) / 2), t + int(($4 + $2 / 2) / 3) }'
}
wait_gone() {
  for _ in $(seq 50); do kill -0 $game_pid 2>/dev/null || break; sleep 0.1; done
  kill -0 $game_pid 2>/dev/null && fail_now "the program was still running 5 s after $1"
  wait $game_pid
}
# Rows of the trace so far, once two looks a moment apart agree (paused).
settled_rows() {
  local a b
  for _ in $(seq 30); do
    a=$(wc -l <"$1"); sleep 0.3; b=$(wc -l <"$1")
    [ "$a" = "$b" ] && { echo "$b"; return; }
  done
  fail_now "the trace still grows while paused"
}

# ---- A replay: the map's dot where the trace has the car ----------------------
(cd "$work" && exec "$runner" --window --keys "$source/tests/runs/lap.keys" --frames 5000 \
  --trace t.csv) 2>"$work/err" &
game_pid=$!
wait_for_window "$work/err"
shot replay-start
# No lines of keys over a replay: the sky under where they would be (rows
# 4 to 7, left of the map) is sky alone.
[ "$(band replay-start 32 63 0 249 | wc -l)" = 1 ] ||
  fail "a replay shows lines over the sky: $(band replay-start 32 63 0 249 | head -3)"
for wait in 3 4; do
  sleep $wait
  hold p 0.1
  rows=$(settled_rows "$work/t.csv")
  shot "paused-$rows"
  read -r x y < <(tail -1 "$work/t.csv" | awk -F, '{print $2, $3}')
  read -r want_x want_y < <(awk -v x="$x" -v y="$y" -v l=$map_left -v t=$map_top \
    'BEGIN { printf "%d %d\n", l + int(x / 3), t + int(y / 3) }')
  read -r got_x got_y < <(dot_centre "paused-$rows")
  [ "$got_x $got_y" = "$want_x $want_y" ] ||
    fail "frame $((rows - 2)): the car is at ($x, $y), its dot at screen ($got_x, $got_y), not ($want_x, $want_y)"
  echo "frame $((rows - 2)): car at ($x, $y), dot at ($got_x, $got_y)"
  hold p 0.1
done
hold Escape 0.15
wait_gone "Esc in the replay"

# ---- The game: the lines of keys go by themselves; M's sign -----------------
start_game err --track 1
# The window may show before its first frame does (a loaded machine, the
# sanitizers): shots until the lines are there, at most 5 s.
lines=""
for _ in $(seq 20); do
  shot game-start
  [ "$(band game-start 32 63 0 249 | wc -l)" -gt 1 ] && { lines=yes; break; }
  sleep 0.25
done
[ -n "$lines" ] || fail "no lines of keys on the first screen"
gone=""
for second in $(seq 20); do
  sleep 1
  shot game-later
  [ "$(band game-later 32 63 0 249 | wc -l)" = 1 ] && { gone=$second; break; }
done
[ -n "$gone" ] || fail_now "the lines of keys still show after 20 s without a key"
echo "the lines of keys went after about $gone s"
# Standing on the line the picture stands still: M changes only the bottom
# left corner, where the sign is, and M again takes it away.
shot before-m
hold m 0.1
sleep 0.4
shot muted
hold m 0.1
sleep 0.4
shot unmuted
cmp -s <(band before-m 0 191 0 319) <(band muted 0 191 0 319) || fail "M changed the picture above the sign's row"
cmp -s <(band before-m 192 199 0 319) <(band muted 192 199 0 319) && fail "no sign while the sound is off"
[ "$(band muted 192 199 0 103 | awk '{print $2}' | sort | tr '\n' ' ')" = "#000000 #FFFFFF " ] ||
  fail "the sign is not light on dark cells: $(band muted 192 199 0 103)"
cmp -s <(band before-m 192 199 0 319) <(band unmuted 192 199 0 319) || fail "the sign stays after M again"
hold Escape 0.15
wait_gone "Esc in the game"
echo "window overlay test done"
