#!/bin/bash
# The time trial through the real runner: --laps on the committed lap gives
# its time to the frame and its splits, and nothing else on standard output;
# a lap that ends in the run's last frame still counts. A run with no
# picture wanted runs the rules only, and its trace is byte for byte the
# golden one.
# Usage: lap_times_test.sh BUILD_DIR SOURCE_DIR
. "$(dirname "$0")/../../lib.sh"
runner=$build/tools/vantrel-replay
keys=$source/tests/runs/lap.keys

[ -x "$runner" ] || fail_now "no runner at $runner"
cd "$work" || exit 1

# The committed lap leaves the line in frame 14 and is back on it in frame
# 973, as the game's own trace shows: 959 frames, 959 x 65,536 / 1,193,182 s.
lap='lap 1: 959 frames (52.67 s) splits 230 460 727'
"$runner" --keys "$keys" --frames 5000 --laps --trace t.csv >out 2>err || fail "the runner failed: $(head -1 err)"
[ "$(cat out)" = "$lap" ] || fail "--laps wrote '$(cat out)', expected '$lap'"
left=$(awk -F, 'NR > 1 && $10 == 0 { print $1; exit }' t.csv)
back=$(awk -F, -v left="$left" 'NR > 1 && $1 > left && $10 == 1 { print $1; exit }' t.csv)
[ "$left $back" = "14 973" ] || fail "the trace leaves the line in frame $left and is back in $back"

# Frames 0..973: the lap ends in the last frame of the run, and counts.
"$runner" --keys "$keys" --frames 974 --laps >out 2>/dev/null || fail "974 frames: the runner failed"
[ "$(cat out)" = "$lap" ] || fail "974 frames: --laps wrote '$(cat out)'"
"$runner" --keys "$keys" --frames 973 --laps >out 2>/dev/null || fail "973 frames: the runner failed"
[ -s out ] && fail "973 frames: a lap before the car is back on the line: '$(cat out)'"

# Other outputs beside --laps write nothing more on stdout.
"$runner" --keys "$keys" --frames 1000 --laps --sums s.txt --png 500:p.png >out 2>/dev/null ||
  fail "with pictures: the runner failed"
[ "$(cat out)" = "$lap" ] || fail "with pictures: --laps wrote '$(cat out)'"

# Reversing over the line, in the golden reverse run, is no lap.
"$runner" --keys "$source/tests/golden/reverse.keys" --frames 1000 --laps >out 2>/dev/null ||
  fail "reverse: the runner failed"
[ -s out ] && fail "reverse: a lap: '$(cat out)'"

# --keep-best keeps the lap as the track's best: a key script that replays
# to it, in $XDG_DATA_HOME/vantrel/, else ~/.local/share/vantrel/.
XDG_DATA_HOME=$work/data "$runner" --keys "$keys" --frames 5000 --keep-best >out 2>err ||
  fail "--keep-best: the runner failed: $(head -1 err)"
best=$(ls "$work"/data/vantrel/best-*.keys 2>/dev/null)
[ -n "$best" ] || fail "--keep-best: no best file in $work/data/vantrel"
[ -s out ] && fail "--keep-best: wrote on stdout: $(head -1 out)"
grep -qx "vantrel-replay: best lap on this track, 52.67 s, kept in $best" err ||
  fail "--keep-best: stderr says '$(cat err)'"
"$runner" --keys "$best" --laps >out 2>/dev/null || fail "the best file does not replay"
[ "$(cat out)" = "$lap" ] || fail "the best file replays to '$(cat out)'"
cp "$best" kept.keys
# The same lap again is no better: nothing written, nothing said.
XDG_DATA_HOME=$work/data "$runner" --keys "$keys" --frames 5000 --keep-best >out 2>err
[ -s err ] && fail "--keep-best again: stderr says '$(cat err)'"
cmp -s "$best" kept.keys || fail "--keep-best again: the best file changed"
# A spoilt best file is set aside with one line, and the lap kept anew.
echo "0 +up" >"$best"
XDG_DATA_HOME=$work/data "$runner" --keys "$keys" --frames 5000 --keep-best >out 2>err
grep -q "^vantrel-replay: $best: not a best lap to keep (it does not name its track and lap); set aside as $best.bad\$" err ||
  fail "a spoilt best file: stderr says '$(cat err)'"
[ "$(cat "$best.bad")" = "0 +up" ] || fail "the spoilt best file is not kept aside"
cmp -s "$best" kept.keys || fail "the lap is not kept again after the spoilt file"
# Without XDG_DATA_HOME, under the home folder.
(unset XDG_DATA_HOME; HOME=$work/home "$runner" --keys "$keys" --frames 5000 --keep-best >/dev/null 2>&1)
ls "$work"/home/.local/share/vantrel/best-*.keys >/dev/null 2>&1 || fail "no best file under HOME"

# The best file's own line, run as written from another folder, replays the
# lap on its own track: a built-in one by its number, a picture by its path.
cp "$source/assets/track3.pcx" "$work/my track.pcx"
for track in 3 "my track.pcx"; do
  rm -rf "$work/other"
  XDG_DATA_HOME=$work/other "$runner" --track "$track" --keys "$source/tests/runs/lap-track3.keys" \
    --frames 5000 --laps --keep-best >laps 2>/dev/null || fail "--track $track --keep-best: the runner failed"
  kept=$(ls "$work"/other/vantrel/best-*.keys 2>/dev/null)
  line=$(sed -n 's/^# \(vantrel-replay .*\)$/\1/p' "$kept" 2>/dev/null)
  (cd / && PATH=$build/tools:$PATH bash -c "$line" >"$work/again" 2>/dev/null)
  [ -s "$work/again" ] && [ "$(cat "$work/again")" = "$(head -n "$(wc -l <"$work/again")" laps)" ] ||
    fail "--track $track: the best file's own line ('$line') replays to '$(cat "$work/again")', not to the laps of $(head -1 laps)"
done

# A ghost beside the car changes nothing the car does: the trace is the golden one.
"$runner" --keys "$keys" --frames 5000 --ghost "$source/tests/runs/ghost.keys" --trace ghost.csv \
  --png 600:ghost.png 2>/dev/null || fail "--ghost: the runner failed"
cmp -s ghost.csv "$source/tests/golden/lap.trace.csv" || fail "--ghost: the car's trace differs"
# A ghost script that drives no lap is refused in one line, status 1, before any frame is kept.
printf '0 +down\n' >backwards.keys
"$runner" --keys "$keys" --frames 50 --ghost backwards.keys --trace none.csv >out 2>err
status=$?
[ $status = 1 ] || fail "--ghost without a lap: status $status"
[ "$(cat err)" = "vantrel-replay: --ghost backwards.keys: its keys drive no lap on this track" ] ||
  fail "--ghost without a lap said: $(cat err)"

# Every golden run's trace, rules only and drawn, is the committed one.
while read -r name script frames options; do
  case $name in '#'* | '') continue ;; esac
  # shellcheck disable=SC2086 # the run's options are words (its track)
  "$runner" --keys "$source/$script" --frames "$frames" $options --trace "$name.csv" 2>/dev/null ||
    fail "$name: the runner failed"
  cmp -s "$name.csv" "$source/tests/golden/$name.trace.csv" ||
    fail "$name: the rules-only trace differs from the golden one"
  # shellcheck disable=SC2086
  "$runner" --keys "$source/$script" --frames "$frames" $options --trace "$name.drawn.csv" --draw \
    2>/dev/null ||
    fail "$name --draw: the runner failed"
  cmp -s "$name.drawn.csv" "$source/tests/golden/$name.trace.csv" ||
    fail "$name: the drawn trace differs from the golden one"
done <"$source/tests/golden/runs.txt"

