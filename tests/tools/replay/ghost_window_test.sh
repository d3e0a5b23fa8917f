#!/usr/bin/env bash
# G in a real window on a virtual X server: a replay of the committed lap in
# the window races a ghost; G, sent through the X server, hides it and shows
# it again. The window's pictures of two frames are the headless run's
# without the ghost (hidden) and with it (shown).
. "$(dirname "$0")/../../lib.sh"
runner=$build/tools/vantrel-replay
pid="" xvfb_pid=""

[ -x "$build/tools/vantrel-replay-window" ] || skip "no window runner built"
. "$tests/xvfb.sh"
cd "$work" || exit 1
run=(--assets "$source/assets" --keys "$source/tests/runs/lap.keys" --frames 160)
ghost=(--ghost "$source/tests/runs/ghost.keys")

"$runner" "${run[@]}" --png 40:plain40.png --png 150:plain150.png 2>/dev/null ||
  fail_now "the plain headless run failed"
"$runner" "${run[@]}" "${ghost[@]}" --png 40:ghost40.png --png 150:ghost150.png 2>/dev/null ||
  fail_now "the headless run with the ghost failed"
cmp -s plain40.png ghost40.png && fail_now "no ghost in sight in frame 40 of the headless run"
cmp -s plain150.png ghost150.png && fail_now "no ghost in sight in frame 150 of the headless run"

# At 18.2 frames a second: G about frame 10, and again about frame 60.
(exec "$runner" "${run[@]}" "${ghost[@]}" --window --png 40:window40.png \
  --png 150:window150.png) 2>runner.err &
pid=$!
wait_for_window runner.err
start=$(date +%s%N)
sleep 0.3
hold g 0.3
sleep $(awk -v ns="$(($(date +%s%N) - start))" 'BEGIN { printf "%.2f", 3.3 - ns / 1e9 }')
hold g 0.3
for _ in $(seq 150); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
kill -0 $pid 2>/dev/null && fail_now "the window run was still going 15 s after its last frame was due"
wait $pid
status=$?
[ $status = 0 ] || fail_now "the window run exited with status $status: $(cat runner.err)"
cmp -s window40.png plain40.png || fail_now "frame 40 in the window shows a ghost after G"
cmp -s window150.png ghost150.png || fail_now "frame 150 in the window is not the ghost's after G again"
echo "ghost window test passed"
