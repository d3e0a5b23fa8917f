#!/usr/bin/env bash
# The sound in a real window on a virtual X server, through SDL's own test
# drivers: "disk" writes what the device would play to a file, "dummy" plays
# to nowhere at the device's pace. The device gets the very samples --wav
# writes; it runs less than 50 ms behind the frames; M mutes and never reaches
# the game; without a working device the game plays on, silently, after one
# line.
. "$(dirname "$0")/../lib.sh"
game=$build/vantrel
runner=$build/tools/vantrel-replay
check=$build/tests/sound_check
pid="" xvfb_pid=""

[ -x "$game" ] && [ -x "$build/tools/vantrel-replay-window" ] ||
  skip "no window programs built"
. "$tests/xvfb.sh"
# Best laps stay in the scratch folder.
export XDG_DATA_HOME=$work/data
# The pictures beside the game, so that its stderr holds only what the sound says.
cp "$source/assets/cars.pcx" "$source/assets/track1.pcx" "$work/"

# Waits for the program to end by itself, within SECONDS (default 5).
finish() {
  local seconds=${2:-5}
  for _ in $(seq $((seconds * 10))); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  kill -0 $pid 2>/dev/null && fail_now "$1 was still running $seconds s after the end"
  wait $pid
  local status=$?
  [ $status = 0 ] || fail_now "$1 exited with status $status: $(cat "$work/err")"
}

# The latency line's median, in whole milliseconds, checked under 50.
check_latency() {
  local line median
  # Each program names itself: the game, or the runner in its window.
  line=$(grep -E '^vantrel(-replay)?: sound: ' "$work/err") ||
    fail_now "no sound figures on stderr: $(cat "$work/err")"
  echo "$1: ${line#*: sound: }"
  median=$(sed -n 's/.*latency median \([0-9]*\)\.[0-9] ms.*/\1/p' <<<"$line")
  [ -n "$median" ] && [ "$median" -lt 50 ] || fail_now "$1: the sound runs $median ms behind the frames"
}

# A replay in the window, its sound captured: the device gets the frames'
# samples as --wav has them.
printf '0 +up\n40 +left\n50 -left\n' >"$work/run.keys"
(cd "$work" && SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/capture.raw" VANTREL_SOUND_STATS=1 \
  exec "$runner" --window --keys run.keys --frames 120 --wav reference.wav) 2>"$work/err" &
pid=$!
# 120 frames at the game's pace take 6.6 s.
finish "the window replay" 20
read -r found frames < <("$check" heard "$work/capture.raw" "$work/reference.wav")
echo "disk driver: $found of $frames frames reached the device sample for sample"
[ "$frames" = 120 ] || fail_now "the reference has $frames frames, not 120"
[ "$found" -ge 60 ] || fail_now "only $found of $frames frames reached the device as --wav has them"
check_latency "disk driver"

# The game itself with the dummy driver: it plays, quietly, and says nothing
# but the figures asked for.
(cd "$work" && SDL_AUDIODRIVER=dummy VANTREL_SOUND_STATS=1 exec "$game" --track 1) 2>"$work/err" &
pid=$!
wait_for_window "$work/err"
hold Up 2
hold Escape 0.2
finish "the game"
[ "$(wc -l <"$work/err")" = 1 ] || fail_now "the game said more than its figures: $(cat "$work/err")"
check_latency "dummy driver"

# M mutes and unmutes, and the game never sees it: a recording holds no M.
(cd "$work" && SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/muted.raw" \
  exec "$runner" --record drive.keys) 2>"$work/err" &
pid=$!
wait_for_window "$work/err"
xdotool keydown Up
sleep 1
hold m 0.1
sleep 1.5
hold m 0.1
sleep 1
xdotool keyup Up
hold Escape 0.2
finish "the recording"
read -r silence after < <("$check" mute "$work/muted.raw")
echo "muted: ${silence} hundredths of a second of silence, then ${after} of sound"
[ "$silence" -ge 100 ] || fail_now "M silenced the sound for only $silence hundredths of a second"
[ "$after" -ge 50 ] || fail_now "the sound did not come back after the second M"
grep -qi '0x32\|0xb2' "$work/drive.keys" && fail_now "M reached the game: $(cat "$work/drive.keys")"

# No working device: the game plays, silently, after one line.
(cd "$work" && SDL_AUDIODRIVER=no-such-driver exec "$game" --track 1) 2>"$work/err" &
pid=$!
wait_for_window "$work/err"
hold Up 0.5
hold Escape 0.2
finish "the game without sound"
[ "$(wc -l <"$work/err")" = 1 ] && grep -q '^vantrel: no sound: .*; playing silently$' "$work/err" ||
  fail_now "without a device the game said: $(cat "$work/err")"

echo "sound window test passed"
