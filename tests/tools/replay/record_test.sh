#!/usr/bin/env bash
# Recording a drive in a real window on a virtual X server, keys sent through
# the X server, and replaying the recording headless: the two traces are the
# same, frame for frame. Then a replay in the window, with the player pressing
# keys of their own, drives exactly the headless run; Esc ends it early.
. "$(dirname "$0")/../../lib.sh"
runner=$build/tools/vantrel-replay
pid="" xvfb_pid=""

# A runner without its window twin beside it says so, and runs nothing.
cp "$runner" "$work/lone-runner"
"$work/lone-runner" --record "$work/lone.keys" >"$work/out" 2>"$work/err"
status=$?
[ $status = 1 ] || fail_now "a runner without its window twin exited with $status, not 1"
[ "$(wc -l <"$work/err")" = 1 ] && grep -q 'needs vantrel-replay-window beside this program' "$work/err" ||
  fail_now "a runner without its window twin said: $(cat "$work/err")"
[ -e "$work/lone.keys" ] && fail_now "a runner without its window twin wrote a recording"

[ -x "$build/tools/vantrel-replay-window" ] || skip "no window runner built"
. "$tests/xvfb.sh"

# Starts the runner in the window with these arguments and waits for it.
start() {
  (cd "$work" && exec "$runner" "$@") 2>"$work/runner.err" &
  pid=$!
  wait_for_window "$work/runner.err"
  sleep 0.3
}
finish() {
  for _ in $(seq 30); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  kill -0 $pid 2>/dev/null && fail_now "the runner was still running 3 s after the end"
  wait $pid
  local status=$?
  [ $status = 0 ] || fail_now "the runner exited with status $status: $(cat "$work/runner.err")"
}

# A drive: throttle, a left turn while on it, off again, a touch of right.
start --record drive.keys --trace live.csv
xdotool keydown Up
sleep 1.5
hold Left 0.6
sleep 0.5
xdotool keyup Up
hold Right 0.4
sleep 0.3
hold Escape 0.2
finish

keys=$work/drive.keys
grep -q '^[0-9]* .*0xE0 +up' "$keys" || fail_now "the recording has no grey Up (E0h, then +up): $(cat "$keys")"
grep -q ' +left' "$keys" && grep -q ' +right' "$keys" || fail_now "the recording misses a turn"
[ "$(awk '!/^#/ {print $NF}' "$keys" | tail -1)" = +esc ] || fail_now "the recording does not end on Esc"
frames=$(($(wc -l <"$work/live.csv") - 1))
[ $frames -gt 40 ] || fail_now "the drive lasted only $frames frames"
awk -F, 'NR > 1 && $4 > 0.3 {moved = 1} END {exit !moved}' "$work/live.csv" ||
  fail_now "the car never got going in the window"

(cd "$work" && "$runner" --keys drive.keys --frames $((frames + 100)) --trace replay.csv 2>/dev/null) ||
  fail_now "the headless replay failed"
cmp -s "$work/live.csv" "$work/replay.csv" || {
  diff "$work/live.csv" "$work/replay.csv" | head -4
  fail_now "the headless replay of the recording drives differently"
}
echo "recorded $frames frames; the headless replay is the same"

# A drive on another track ends with the line that replays it, run as
# written: the track named by its number, a picture by its path.
cp "$source/assets/track3.pcx" "$work/my track.pcx"
for track in 2 "my track.pcx"; do
  start --record other.keys --track "$track" --trace other-live.csv
  xdotool keydown Up
  sleep 1
  xdotool keyup Up
  hold Escape 0.2
  finish
  line=$(tail -1 "$work/other.keys" | sed -n 's/^# [0-9]* frames: //p')
  [ -n "$line" ] || fail "--track $track: the recording ends with '$(tail -1 "$work/other.keys")'"
  (cd "$work" && PATH=$build/tools:$PATH bash -c "$line --trace other-again.csv" 2>/dev/null) ||
    fail "--track $track: the recording's own line failed: $line"
  cmp -s "$work/other-live.csv" "$work/other-again.csv" ||
    fail "--track $track: the recording's own line ($line) drives another drive"
done

# Replaying in the window: the player's own keys stay out of the run.
start --window --keys drive.keys --frames $((frames + 100)) --trace watched.csv
hold Left 1
hold Down 0.5
finish
cmp -s "$work/replay.csv" "$work/watched.csv" || fail_now "the replay in the window drives differently"
echo "the replay in the window is the same"

# Esc in the window ends a replay early, after the frame that saw it.
start --window --keys "$source/tests/runs/lap.keys" --frames 5000 --trace stopped.csv
sleep 1
hold Escape 0.2
finish
stopped=$(($(wc -l <"$work/stopped.csv") - 1))
[ $stopped -gt 5 ] && [ $stopped -lt 200 ] || fail_now "Esc ended the replay after $stopped frames"

# ---- A recording is never lost, and never destroys one ----------------------

lap=$source/tests/runs/lap.keys
esc_count() { grep -o '+esc' "$1" | wc -l; }
ends_whole() { [ "$(tail -c 1 "$1" | od -An -c | tr -d ' ')" = '\n' ]; }

# Ended by a signal (a closed terminal is SIGHUP): the drive is whole, renamed
# over the old file, with one Esc at its end and the frame count after it.
for signal in HUP TERM INT; do
  cp "$lap" "$work/sig.keys"
  if [ $signal = INT ]; then
    # Through a link: the file it leads to is replaced, with its permissions, and the link stays.
    mv "$work/sig.keys" "$work/linked.keys"
    chmod 600 "$work/linked.keys"
    ln -s linked.keys "$work/sig.keys"
  fi
  start --record sig.keys
  xdotool keydown Up
  sleep 0.8
  xdotool keyup Up
  kill -$signal $pid
  finish
  keys=$work/sig.keys
  if [ $signal = INT ]; then
    [ -L "$keys" ] || fail_now "recording through a link replaced the link"
    keys=$work/linked.keys
    [ "$(stat -c %a "$keys")" = 600 ] || fail_now "the recording lost its permissions: $(stat -c %a "$keys")"
  fi
  [ -e "$keys.partial" ] && fail_now "SIG$signal left the unfinished file beside the recording"
  grep -q ' +up' "$keys" || fail_now "SIG$signal: the recording holds no drive: $(cat "$keys")"
  [ "$(esc_count "$keys")" = 1 ] || fail_now "SIG$signal: Esc $(esc_count "$keys") times: $(tail -3 "$keys")"
  tail -1 "$keys" | grep -q '^# [0-9]* frames: vantrel-replay --keys sig.keys --frames [0-9]*$' ||
    fail_now "SIG$signal: the recording does not end with its frame count: $(tail -1 "$keys")"
done

# SIGKILL renames nothing: the old file stays as it was, and the drive so far
# is beside it, named on stderr at the start, each frame's keys on a whole
# line, replaying frame for frame what was driven.
cp "$lap" "$work/keep.keys"
start --record keep.keys --trace killed.csv
xdotool keydown Up
sleep 1.5
hold Left 0.6
xdotool keyup Up
sleep 0.3
kill -KILL $pid
wait $pid 2>/dev/null
cmp -s "$lap" "$work/keep.keys" || fail_now "a drive killed with SIGKILL changed the file it was to replace"
partial=$work/keep.keys.partial
grep -qx 'vantrel-replay: recording into keep.keys.partial; it becomes keep.keys when the drive ends' \
  "$work/runner.err" || fail_now "the start of the recording did not say where it goes: $(cat "$work/runner.err")"
[ -s "$partial" ] && ends_whole "$partial" || fail_now "the killed drive's file is missing or ends inside a line"
grep -q '0xE0 +up' "$partial" && grep -q ' +left' "$partial" ||
  fail_now "the killed drive's file misses keys: $(cat "$partial")"
rows=$(($(wc -l <"$work/killed.csv") - 1))
[ $rows -gt 10 ] || fail_now "the killed drive's trace holds only $rows whole rows"
(cd "$work" && "$runner" --keys keep.keys.partial --frames $rows --trace replayed.csv 2>/dev/null) ||
  fail_now "the killed drive's file does not replay"
cmp -s <(head -n $((rows + 1)) "$work/killed.csv") "$work/replayed.csv" ||
  fail_now "the killed drive's file replays differently from the drive"
cp "$partial" "$work/killed.keys"

# The next drive to the same name leaves that file alone and writes its own.
start --record keep.keys
hold Up 0.5
hold Escape 0.2
finish
cmp -s "$work/killed.keys" "$partial" || fail_now "the next recording touched the killed drive's file"
[ -e "$work/keep.keys.partial-2" ] && fail_now "the next recording left its unfinished file"
cmp -s "$lap" "$work/keep.keys" && fail_now "the next recording did not replace keep.keys"
[ "$(esc_count "$work/keep.keys")" = 1 ] || fail_now "the next recording does not end on one Esc"

# Past a hundred drives cut short to one name, the next still has a name of
# its own, and becomes the recording.
for n in "" $(seq -f -%g 2 120); do echo "# cut short" >"$work/many.keys.partial$n"; done
start --record many.keys
hold Up 0.5
hold Escape 0.2
finish
[ "$(esc_count "$work/many.keys")" = 1 ] || fail_now "past 120 drives cut short, no recording: $(cat "$work/runner.err")"
[ "$(cat "$work/many.keys.partial-120")" = "# cut short" ] || fail_now "a drive cut short was touched"

# A fatal error in the middle of a drive: the old file (here none) untouched,
# the drive so far kept and named in the one line that says what failed.
start --record cut.keys --png 25:/dev/full
xdotool keydown Up
for _ in $(seq 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
xdotool keyup Up
wait $pid
status=$?
[ $status = 1 ] || fail_now "a drive whose picture failed exited with $status, not 1"
[ "$(tail -1 "$work/runner.err")" = "vantrel-replay: /dev/full: cannot write the picture: No space left on device; the drive so far is in cut.keys.partial" ] ||
  fail_now "a drive whose picture failed said: $(cat "$work/runner.err")"
[ -e "$work/cut.keys" ] && fail_now "a drive cut short by an error was put in place as whole"
grep -q ' +up' "$work/cut.keys.partial" && ends_whole "$work/cut.keys.partial" ||
  fail_now "a drive cut short by an error lost its keys: $(cat "$work/cut.keys.partial")"

# No display: the window's one-line message and status 1, for replay and
# record alike; a drive that never started leaves the file as it was and
# nothing beside it.
cp "$lap" "$work/never.keys"
for mode in "--window" "--record $work/never.keys"; do
  DISPLAY= "$runner" $mode >"$work/out" 2>"$work/err"
  status=$?
  [ $status = 1 ] || fail_now "$mode without a display exited with $status, not 1"
  [ "$(wc -l <"$work/err")" = 1 ] || fail_now "$mode without a display said: $(cat "$work/err")"
done
cmp -s "$lap" "$work/never.keys" || fail_now "a recording that never started changed the file"
[ -e "$work/never.keys.partial" ] && fail_now "a recording that never started left a file beside it"

echo "record test passed"
