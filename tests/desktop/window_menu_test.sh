#!/usr/bin/env bash
# The track menu in a real window on a virtual X server: without --track it
# opens over the first screen (the three tracks' maps side by side, in the
# layer over the picture), the arrows move and Enter starts the chosen track,
# the window then showing what --track N shows; T opens it again and Enter
# on the same track starts it afresh.
. "$(dirname "$0")/../lib.sh"
. "$tests/window_game.sh" xwd convert compare

# The window as it shows now, in NAME.png, and its lower half (the ground and
# the car) in NAME-ground.png.
shot() {
  window_shot "$1"
  convert "xwd:$work/$1.xwd" "$work/$1.png" || fail_now "$1: the screenshot cannot be read"
  convert "$work/$1.png" -gravity south -crop 100%x45%+0+0 +repage "$work/$1-ground.png"
}
# The colour at a screen pixel (x, y) of the 320 x 200 screen, in the
# default 960 x 720 window (3 x 3.6 pixels each).
colour() { convert "$work/$1.png" -format "%[hex:p{$((3 * $2 + 1)),$((36 * $3 / 10 + 1))}]" info: | cut -c1-6; }
start() {
  start_game game.err "$@"
}
quit() {
  hold Escape 0.15
  wait $game_pid
  local status=$?
  game_pid=""
  [ $status = 0 ] || fail_now "the game exited with status $status: $(cat "$work/game.err")"
}
# Screenshots until the lower half is NAME's, at most 10 s.
until_ground() {
  for _ in $(seq 100); do
    shot now
    same now-ground "$1-ground" && return 0
    sleep 0.1
  done
  return 1
}

# What --track 2 and --track 3 show, standing at the start.
for n in 2 3; do
  start --track "$n"
  sleep 0.5
  shot "track$n"
  quit
done

start
sleep 0.5
shot menu
# The panel is black over the ground (screen pixel (4, 140)), and the chosen
# track's frame is yellow (the first's left edge, at screen pixel (6, 140)).
[ "$(colour menu 4 140)" = 000000 ] || fail_now "no menu at the start: $(colour menu 4 140) at (4, 140)"
[ "$(colour menu 6 140)" = FFFF55 ] || fail_now "the first track is not the one chosen: $(colour menu 6 140)"
# Right, then Enter: track 2.
xdotool key Right
sleep 0.3
shot moved
[ "$(colour moved 6 140)" = 000000 ] || fail_now "Right left the frame on the first track"
xdotool key Return
until_ground track2 || fail_now "Enter on the second track does not show what --track 2 shows"
shot driving
[ "$(colour driving 4 140)" = 000000 ] && fail_now "the menu is still open after Enter"
# T again, Right, Enter: track 3.
xdotool key t
sleep 0.3
shot again
[ "$(colour again 4 140)" = 000000 ] || fail_now "T does not open the menu"
xdotool key Right Return
until_ground track3 || fail_now "the menu's third track does not show what --track 3 shows"
quit
echo "the menu starts the track chosen"
exit 0
