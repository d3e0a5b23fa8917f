#!/usr/bin/env bash
# Paused, N still hides and shows the map, in a real window on a virtual X
# server: the frame loop stands, the map's corner changes with each N and
# comes back as it was; the rest of the picture stays as the pause left it.
. "$(dirname "$0")/../lib.sh"
. "$tests/window_game.sh" xwd convert compare

# The window now: the map's corner (screen columns 250 to 317, rows 19 to 85,
# at 3 x 3.6 window pixels each) in NAME-map.png, the ground in NAME-ground.png.
shot() {
  window_shot "$1"
  convert "xwd:$work/$1.xwd" -crop 201x238+750+69 +repage "$work/$1-map.png" &&
    convert "xwd:$work/$1.xwd" -gravity south -crop 100%x45%+0+0 +repage "$work/$1-ground.png" ||
    fail_now "$1: the screenshot cannot be read"
}
# Screenshots until the map's corner is (or is not, with !) NAME's, at most 5 s.
until_map() {
  local want=$1 name=$2
  for _ in $(seq 50); do
    shot now
    if [ "$want" = is ]; then same now-map "$name-map" && return 0; else same now-map "$name-map" || return 0; fi
    sleep 0.1
  done
  return 1
}

start_game game.err --track 1
sleep 0.5
xdotool key F9  # the first screen's keys gone
sleep 0.3
xdotool key p
sleep 0.5
shot paused
xdotool key n
until_map not paused || fail_now "N while paused did not hide the map"
shot hidden
same hidden-ground paused-ground || fail "the ground changed while paused"
xdotool key n
until_map is paused || fail_now "N again while paused did not show the map as it was"
xdotool key p
hold Escape 0.15
wait $game_pid
status=$?
game_pid=""
[ $status = 0 ] || fail_now "the game exited with status $status: $(cat "$work/game.err")"
echo "N works while paused"
exit 0
