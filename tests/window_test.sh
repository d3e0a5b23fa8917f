#!/usr/bin/env bash
# The game in a real window on a virtual X server: keys go through the X
# server, the picture comes back as a screenshot.
set -u
build=$(cd "$1" && pwd)
game=$build/vantrel
work=$(mktemp -d)
game_pid="" xvfb_pid=""
trap 'kill $game_pid $xvfb_pid 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

[ -x "$game" ] || { echo "no window game built; skipped"; exit 77; }
for tool in xwd convert; do
  command -v $tool >/dev/null || fail "$tool is not installed (the install script brings it)"
done
. "$(dirname "$0")/xvfb.sh"

(cd "$work" && exec "$game") 2>"$work/game.err" &
game_pid=$!
wait_for_window "$work/game.err"
sleep 0.5

start=$(awk '{print $14 + $15}' /proc/$game_pid/stat)
hold Up 2
hold Left 1
sleep 2
used=$(( $(awk '{print $14 + $15}' /proc/$game_pid/stat) - start ))
echo "cpu: $used of $(( 5 * $(getconf CLK_TCK) )) clock ticks in 5 s of play"
# Drawing without OpenGL, none of its threads may be left in the game.
threads=$(ls /proc/$game_pid/task | wc -l)
echo "while driving: $threads threads, $(awk '/VmRSS/ {print $2, $3}' /proc/$game_pid/status) resident"
[ "$threads" -le 4 ] || fail "$threads threads while driving: $(cat /proc/$game_pid/task/*/comm | sort | uniq -c | tr '\n' ' ')"

xwd -id "$window" -silent >"$work/shot.xwd" && convert "xwd:$work/shot.xwd" "$work/shot.png" ||
  fail "could not take a screenshot"
read -r width height < <(identify -format '%w %h\n' "$work/shot.png")
[ "$width" = 960 ] && [ "$height" = 720 ] || fail "window is ${width}x${height}, not 960x720"
# The sky, rows 10..94 of the 200, is colour 9: #5555FF in the default palette.
for point in 40,80 480,200 900,300 480,320; do
  x=${point%,*} y=${point#*,}
  colour=$(convert "$work/shot.png" -format "%[hex:p{$x,$y}]" info:)
  [ "${colour:0:6}" = 5555FF ] || fail "pixel ($x, $y) is #$colour, not the sky's #5555FF"
done

hold Escape 0.15
for _ in $(seq 10); do kill -0 $game_pid 2>/dev/null || break; sleep 0.1; done
kill -0 $game_pid 2>/dev/null && fail "the game was still running 1 s after Esc"
wait $game_pid
status=$?
[ $status = 0 ] || fail "the game exited with status $status: $(cat "$work/game.err")"
# From a folder without pictures it plays with its own, without a word.
[ -s "$work/game.err" ] && fail "the game said: $(cat "$work/game.err")"

# SIGTERM and SIGINT end the game the way Esc does: status 0, within a second.
for signal in TERM INT; do
  (cd "$work" && exec "$game") 2>"$work/game.err" &
  game_pid=$!
  wait_for_window "$work/game.err"
  kill -$signal $game_pid
  for _ in $(seq 10); do kill -0 $game_pid 2>/dev/null || break; sleep 0.1; done
  kill -0 $game_pid 2>/dev/null && fail "the game was still running 1 s after SIG$signal"
  wait $game_pid
  status=$?
  [ $status = 0 ] || fail "after SIG$signal the game exited with status $status"
done

# No display at all: one line on stderr, status 1.
DISPLAY= "$game" >"$work/out" 2>"$work/err"
status=$?
[ $status = 1 ] || fail "without a display the game exited with $status, not 1"
[ "$(wc -l <"$work/err")" = 1 ] && grep -q 'xvfb-run' "$work/err" ||
  fail "without a display the message was: $(cat "$work/err")"

# The command line, before any window: --help and --version on stdout,
# status 0; a bad word one line on stderr, status 2.
"$game" --help >"$work/out" 2>"$work/err" || fail "--help exited with $?"
grep -q '^usage: vantrel' "$work/out" && grep -q 'Esc  *quit' "$work/out" && [ ! -s "$work/err" ] ||
  fail "--help said: $(cat "$work/out" "$work/err")"
"$game" --version >"$work/out" 2>"$work/err" || fail "--version exited with $?"
grep -qx 'vantrel [0-9]*\.[0-9]*\.[0-9]*' "$work/out" || fail "--version said: $(cat "$work/out")"
"$game" --fast >"$work/out" 2>"$work/err"
status=$?
[ $status = 2 ] && [ "$(cat "$work/err")" = "vantrel: --fast: unknown option (see vantrel --help)" ] ||
  fail "a bad option gave status $status and: $(cat "$work/err")"

echo "window test passed"
