#!/usr/bin/env bash
# The game choosing its track, in a real window on a virtual X server: the
# car stands at the start of the track it was given, seen in a screenshot of
# its first frames. Track 3 by number and by its picture look the same, and
# not like track 1. (Without the option the track menu comes first:
# window_menu_test.sh.)
. "$(dirname "$0")/../lib.sh"
. "$tests/window_game.sh" xwd convert compare

# The ground under the horizon, as the window shows it with the car standing
# at the start, in NAME.png.
shot() {
  local name=$1
  shift
  start_game "$name.err" "$@"
  sleep 0.5
  window_shot "$name"
  # The lower half: the ground and the car, below the status line and the sky.
  convert "xwd:$work/$name.xwd" -gravity south -crop 100%x45%+0+0 +repage "$work/$name.png" ||
    fail_now "$name: the screenshot cannot be read"
  hold Escape 0.15
  wait $game_pid
  local status=$?
  [ $status = 0 ] || fail_now "$name: the game exited with status $status: $(cat "$work/$name.err")"
}

shot three --track 3
shot three_file --track "$source/assets/track3.pcx"
shot one --track 1
same three three_file || fail_now "track 3 by number and by its picture look different"
same one three && fail_now "--track 3 shows track 1"
echo "the game shows the track it is given"
exit 0
