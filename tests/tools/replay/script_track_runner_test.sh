#!/usr/bin/env bash
# The runner and a key script recorded on another track than the one it is
# given: without --track, one line says so and the script's own track is
# driven (the lap it drives there is timed); with --track, one line says so
# and the track given is driven; a script that names no track, or the very
# one given, says nothing.
. "$(dirname "$0")/../../lib.sh"
runner=$build/tools/vantrel-replay
cd "$work" || exit 1

{
  grep -v '^#' "$source/tests/runs/lap-track2.keys"
  echo '# 800 frames: vantrel-replay --keys rec-t2.keys --frames 800 --track 2'
} >rec-t2.keys

"$runner" --keys rec-t2.keys --laps --frames 800 >out 2>err || fail "status $? without --track"
[ "$(cat err)" = "vantrel-replay: rec-t2.keys was driven on --track 2; it is driven there (--track chooses another)" ] ||
  fail "without --track it said: $(cat err)"
grep -q '^lap 1: 662 frames' out || fail "the script's own track was not driven: $(cat out)"

"$runner" --keys rec-t2.keys --laps --frames 800 --track 1 >out 2>err || fail "status $? with --track 1"
[ "$(cat err)" = "vantrel-replay: rec-t2.keys was driven on --track 2, not on the track given; it is driven on the one given" ] ||
  fail "with --track 1 it said: $(cat err)"
grep -q '^lap' out && fail "track 1 drove a lap with track 2's keys: $(cat out)"

"$runner" --keys rec-t2.keys --laps --frames 800 --track 2 >out 2>err || fail "status $? with --track 2"
[ -s err ] && fail "the script's own track given, it said: $(cat err)"
grep -q '^lap 1: 662 frames' out || fail "--track 2 drove no lap: $(cat out)"

"$runner" --keys "$source/tests/runs/lap.keys" --laps --frames 1100 >out 2>err || fail "status $? for lap.keys"
[ -s err ] && fail "a script without a replay line, it said: $(cat err)"

sed 's/--track 2$/--track 9/' rec-t2.keys >bad.keys
"$runner" --keys bad.keys --frames 10 >out 2>err
[ $? = 2 ] || fail "a replay line naming no track is not status 2"
grep -q "bad.keys: its replay line names --track 9: there is no track 9" err || fail "it said: $(cat err)"
