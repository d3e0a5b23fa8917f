#!/usr/bin/env bash
# The author lap from the track menu, in a real window on a virtual X server:
# with no best lap kept and ghost = author unset no ghost races, so the legend
# under the map is empty; R on a track in the menu drives it with its author
# lap as the first ghost, whose line (its colour's square, "author 52.67")
# shows in the legend over the picture. Enter on it again drives it without.
. "$(dirname "$0")/../lib.sh"
game=$build/vantrel
game_pid="" xvfb_pid=""

[ -x "$game" ] || skip "no window game built"
require xwd convert
. "$tests/xvfb.sh"

# The colour at a screen pixel (x, y) of the 320 x 200 screen, in the
# default 960 x 720 window (3 x 3.6 pixels each).
colour() {
  xwd -id "$window" -silent >"$work/now.xwd" || fail_now "no picture of the window"
  convert "xwd:$work/now.xwd" -format "%[hex:p{$((3 * $1 + 1)),$((36 * $2 / 10 + 1))}]" info: | cut -c1-6
}
# The first ghost's square in the legend, left of "author 52.67" (12
# characters, right-aligned 3 pixels short of the edge, the square 9 before),
# in the legend's first row (88 to 95): magenta, at most 10 s.
legend_until() {
  for _ in $(seq 100); do
    [ "$(colour 214 91)" = "$1" ] && return 0
    sleep 0.1
  done
  return 1
}
quit() {
  hold Escape 0.15
  wait $game_pid
  local status=$?
  game_pid=""
  [ $status = 0 ] || fail_now "the game exited with status $status: $(cat "$work/game.err")"
}

(cd "$work" && exec "$game") 2>"$work/game.err" &
game_pid=$!
wait_for_window "$work/game.err"
# The menu, open at the start: its panel is black at screen pixel (4, 140).
for _ in $(seq 100); do [ "$(colour 4 140)" = 000000 ] && break; sleep 0.1; done
[ "$(colour 4 140)" = 000000 ] || fail_now "no menu at the start"
xdotool key r
legend_until FF55FF || fail_now "R in the menu races no author lap: $(colour 214 91) at (214, 91); $(cat "$work/game.err")"
[ "$(colour 4 140)" = 000000 ] && fail_now "the menu is still open after R"
# T, Enter: the same track without it.
xdotool key t
sleep 0.3
xdotool key Return
for _ in $(seq 100); do [ "$(colour 214 91)" != FF55FF ] && break; sleep 0.1; done
[ "$(colour 214 91)" != FF55FF ] || fail_now "Enter still races the author lap"
quit
echo "the menu's R races the author lap"
exit 0
