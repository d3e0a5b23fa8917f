# Sourced by the tests of the game in a window, after tests/lib.sh, with the
# tools the test needs besides the virtual X server's:
#   . "$tests/window_game.sh" xwd convert compare
# It gives the test:
#   game            the window game; the test is skipped when it is not built
#   game_pid        empty, for the game the test starts in the background
#   a virtual X server of the test's own, and what tests/xvfb.sh gives
#   start_game LOG [ARG...]  the game started in $work with the arguments,
#                   its stderr in $work/LOG, game_pid set, and its window
#                   waited for and focused ($window)
#   window_shot NAME  the window as it shows now, in $work/NAME.xwd (needs xwd)
#   same A B        true when $work/A.png and $work/B.png agree to the pixel
#                   (needs compare)
game=$build/vantrel
game_pid="" xvfb_pid=""

[ -x "$game" ] || skip "no window game built"
require "$@"
. "$tests/xvfb.sh"

window_shot() { xwd -id "$window" -silent >"$work/$1.xwd" || fail_now "$1: no screenshot"; }
same() { [ "$(compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1)" = 0 ]; }
start_game() {
  local log=$work/$1
  shift
  (cd "$work" && exec "$game" "$@") 2>"$log" &
  game_pid=$!
  wait_for_window "$log"
}
