#!/usr/bin/env bash
# The runner's --ghost, repeatable by the game's rule: up to three ghosts, in
# the order given, each drawn where its own lap puts it (the picture with two
# differs from the picture with either alone, a third of the first one's lap
# goes over it); a fourth is one line and status 2, before anything is made.
# The game takes its --ghost the same way.
. "$(dirname "$0")/../../lib.sh"
runner=$build/tools/vantrel-replay
game=$build/vantrel
cd "$work" || exit 1
lap=$source/tests/runs/lap.keys fast=$source/tests/runs/ghost.keys
# The player off the line as the lap goes, then letting go: both ghosts
# draw away, each where its own lap is.
awk '/^[0-9]/ && $1 >= 30 { exit } { print }' "$lap" >slow.keys
echo "30 -up -left -right" >>slow.keys
shot() {  # name, then the ghosts
  local name=$1
  shift
  "$runner" --keys slow.keys --frames 120 --png "110:$name.png" "$@" 2>"$name.err" ||
    fail_now "$name: the runner failed: $(cat "$name.err")"
}
shot none
shot fast --ghost "$fast"
shot lap --ghost "$lap"
shot both --ghost "$fast" --ghost "$lap"
shot three --ghost "$fast" --ghost "$lap" --ghost "$fast"
cmp -s none.png fast.png && fail "the fast ghost is not in frame 110"
cmp -s both.png fast.png && fail "the second ghost is not drawn"
cmp -s both.png lap.png && fail "the first ghost is not drawn with a second"
# The third goes where the first is: the same picture as the two.
cmp -s three.png both.png || fail "a third ghost of the first one's lap is not drawn over it"
"$runner" --keys "$lap" --frames 10 --sums four.sums --ghost "$fast" --ghost "$lap" --ghost "$fast" \
  --ghost "$lap" >/dev/null 2>four.err
status=$?
[ $status = 2 ] && [ "$(cat four.err)" = "vantrel-replay: --ghost $lap: at most 3 ghosts race at once (see vantrel-replay --help)" ] ||
  fail "a fourth --ghost: status $status, $(cat four.err)"
[ -e four.sums ] && fail "a refused run made its output"
if [ -x "$game" ]; then
  DISPLAY= "$game" --ghost "$fast" --ghost "$lap" --ghost "$fast" --ghost "$lap" >/dev/null 2>game.err
  status=$?
  [ $status = 2 ] && grep -qF "vantrel: --ghost $lap: at most 3 ghosts race at once" game.err ||
    fail "the game with a fourth --ghost: status $status, $(cat game.err)"
fi
exit 0
