#!/usr/bin/env bash
# Enter restarts the run at once, in a real window on a virtual X server: the
# car driven off the line stands at the start again, the ground and the car
# as a fresh start shows them, and the game goes on to quit with Esc.
. "$(dirname "$0")/../lib.sh"
. "$tests/window_game.sh" xwd convert compare

# The ground under the horizon, as the window shows it now, in NAME.png.
shot() {
  window_shot "$1"
  # The lower half: the ground and the car, below the status line, the sky and the map.
  convert "xwd:$work/$1.xwd" -gravity south -crop 100%x45%+0+0 +repage "$work/$1.png" ||
    fail_now "$1: the screenshot cannot be read"
}

start() {
  start_game "$1.err" --track 1
}
quit() {
  hold Escape 0.15
  wait $game_pid
  local status=$?
  [ $status = 0 ] || fail_now "the game exited with status $status: $(cat "$work/$1.err")"
  game_pid=""
}

# A fresh start: the car on the line, as it stands until a key moves it.
start fresh
for i in $(seq 50); do
  shot fresh && shot fresh-again
  same fresh fresh-again && break
  sleep 0.1
done
quit fresh

start run
# Off the line, until the ground has moved.
xdotool keydown Up
for i in $(seq 100); do
  sleep 0.1
  shot driven
  same fresh driven || break
done
xdotool keyup Up
same fresh driven && fail_now "the car never left the line"
# Enter, a short tap: the car is at the start at once, the ground as a fresh start's.
xdotool key Return
restarted=""
for i in $(seq 100); do
  shot restarted
  same fresh restarted && restarted=yes && break
  sleep 0.1
done
[ -n "$restarted" ] || fail_now "after Enter the window never showed the fresh start"
# It stays there: Enter let go of the throttle, and nothing drives it off.
sleep 0.5
shot still
same fresh still || fail "the car left the line again after the restart"
quit run
echo "Enter starts the run again at the start line"
exit 0
