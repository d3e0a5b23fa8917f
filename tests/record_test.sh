#!/usr/bin/env bash
# Recording a drive in a real window on a virtual X server, keys sent through
# the X server, and replaying the recording headless: the two traces are the
# same, frame for frame. Then a replay in the window, with the player pressing
# keys of their own, drives exactly the headless run; Esc ends it early.
set -u
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
runner=$build/tools/vantrel-replay
work=$(mktemp -d)
pid="" xvfb_pid=""
trap 'kill $pid $xvfb_pid 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# A runner without its window twin beside it says so, and runs nothing.
cp "$runner" "$work/lone-runner"
"$work/lone-runner" --record "$work/lone.keys" >"$work/out" 2>"$work/err"
status=$?
[ $status = 1 ] || fail "a runner without its window twin exited with $status, not 1"
[ "$(wc -l <"$work/err")" = 1 ] && grep -q 'needs vantrel-replay-window beside this program' "$work/err" ||
  fail "a runner without its window twin said: $(cat "$work/err")"
[ -e "$work/lone.keys" ] && fail "a runner without its window twin wrote a recording"

[ -x "$build/tools/vantrel-replay-window" ] || { echo "no window runner built; skipped"; exit 77; }
. "$source/tests/xvfb.sh"

# Starts the runner in the window with these arguments and waits for it.
start() {
  (cd "$work" && exec "$runner" "$@") 2>"$work/runner.err" &
  pid=$!
  wait_for_window "$work/runner.err"
  sleep 0.3
}
finish() {
  for _ in $(seq 30); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  kill -0 $pid 2>/dev/null && fail "the runner was still running 3 s after the end"
  wait $pid
  local status=$?
  [ $status = 0 ] || fail "the runner exited with status $status: $(cat "$work/runner.err")"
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
grep -q '^[0-9]* .*0xE0 +up' "$keys" || fail "the recording has no grey Up (E0h, then +up): $(cat "$keys")"
grep -q ' +left' "$keys" && grep -q ' +right' "$keys" || fail "the recording misses a turn"
[ "$(awk '!/^#/ {print $NF}' "$keys" | tail -1)" = +esc ] || fail "the recording does not end on Esc"
frames=$(($(wc -l <"$work/live.csv") - 1))
[ $frames -gt 40 ] || fail "the drive lasted only $frames frames"
awk -F, 'NR > 1 && $4 > 0.3 {moved = 1} END {exit !moved}' "$work/live.csv" ||
  fail "the car never got going in the window"

(cd "$work" && "$runner" --keys drive.keys --frames $((frames + 100)) --trace replay.csv 2>/dev/null) ||
  fail "the headless replay failed"
cmp -s "$work/live.csv" "$work/replay.csv" || {
  diff "$work/live.csv" "$work/replay.csv" | head -4
  fail "the headless replay of the recording drives differently"
}
echo "recorded $frames frames; the headless replay is the same"

# Replaying in the window: the player's own keys stay out of the run.
start --window --keys drive.keys --frames $((frames + 100)) --trace watched.csv
hold Left 1
hold Down 0.5
finish
cmp -s "$work/replay.csv" "$work/watched.csv" || fail "the replay in the window drives differently"
echo "the replay in the window is the same"

# Esc in the window ends a replay early, after the frame that saw it.
start --window --keys "$source/tests/runs/lap.keys" --frames 5000 --trace stopped.csv
sleep 1
hold Escape 0.2
finish
stopped=$(($(wc -l <"$work/stopped.csv") - 1))
[ $stopped -gt 5 ] && [ $stopped -lt 200 ] || fail "Esc ended the replay after $stopped frames"

# No display: the window's one-line message and status 1, for replay and record alike.
for mode in "--window" "--record $work/never.keys"; do
  DISPLAY= "$runner" $mode >"$work/out" 2>"$work/err"
  status=$?
  [ $status = 1 ] || fail "$mode without a display exited with $status, not 1"
  [ "$(wc -l <"$work/err")" = 1 ] || fail "$mode without a display said: $(cat "$work/err")"
done

echo "record test passed"
