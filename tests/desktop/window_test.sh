#!/usr/bin/env bash
# The game in a real window on a virtual X server: keys go through the X
# server, the picture comes back as a screenshot.
. "$(dirname "$0")/../lib.sh"
. "$tests/window_game.sh" xwd convert

start_game game.err --track 1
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
[ "$threads" -le 4 ] || fail_now "$threads threads while driving: $(cat /proc/$game_pid/task/*/comm | sort | uniq -c | tr '\n' ' ')"

window_shot shot
convert "xwd:$work/shot.xwd" "$work/shot.png" || fail_now "could not read the screenshot"
read -r width height < <(identify -format '%w %h\n' "$work/shot.png")
[ "$width" = 960 ] && [ "$height" = 720 ] || fail_now "window is ${width}x${height}, not 960x720"
# The sky, rows 10..94 of the 200, is colour 9: #5555FF in the default palette.
# (700, 300) is left of the map in the top right corner.
for point in 40,80 480,200 700,300 480,320; do
  x=${point%,*} y=${point#*,}
  colour=$(convert "$work/shot.png" -format "%[hex:p{$x,$y}]" info:)
  [ "${colour:0:6}" = 5555FF ] || fail_now "pixel ($x, $y) is #$colour, not the sky's #5555FF"
done

hold Escape 0.15
for _ in $(seq 10); do kill -0 $game_pid 2>/dev/null || break; sleep 0.1; done
kill -0 $game_pid 2>/dev/null && fail_now "the game was still running 1 s after Esc"
wait $game_pid
status=$?
[ $status = 0 ] || fail_now "the game exited with status $status: $(cat "$work/game.err")"
# From a folder without pictures it plays with its own, without a word.
[ -s "$work/game.err" ] && fail_now "the game said: $(cat "$work/game.err")"

# SIGTERM, SIGINT and SIGHUP (the terminal closed) end the game the way Esc
# does: status 0, within a second.
for signal in TERM INT HUP; do
  start_game game.err --track 1
  kill -$signal $game_pid
  for _ in $(seq 10); do kill -0 $game_pid 2>/dev/null || break; sleep 0.1; done
  kill -0 $game_pid 2>/dev/null && fail_now "the game was still running 1 s after SIG$signal"
  wait $game_pid
  status=$?
  [ $status = 0 ] || fail_now "after SIG$signal the game exited with status $status"
done

# No display at all: one line on stderr, status 1.
DISPLAY= "$game" >"$work/out" 2>"$work/err"
status=$?
[ $status = 1 ] || fail_now "without a display the game exited with $status, not 1"
[ "$(wc -l <"$work/err")" = 1 ] && grep -q 'xvfb-run' "$work/err" ||
  fail_now "without a display the message was: $(cat "$work/err")"

# The command line, before any window: --help and --version on stdout,
# status 0; a bad word one line on stderr, status 2.
"$game" --help >"$work/out" 2>"$work/err" || fail_now "--help exited with $?"
grep -q '^usage: vantrel' "$work/out" && grep -q 'Esc  *quit' "$work/out" && [ ! -s "$work/err" ] ||
  fail_now "--help said: $(cat "$work/out" "$work/err")"
"$game" --version >"$work/out" 2>"$work/err" || fail_now "--version exited with $?"
grep -qx 'vantrel [0-9]*\.[0-9]*\.[0-9]*' "$work/out" || fail_now "--version said: $(cat "$work/out")"
"$game" --fast >"$work/out" 2>"$work/err"
status=$?
[ $status = 2 ] && [ "$(cat "$work/err")" = "vantrel: --fast: unknown option (see vantrel --help)" ] ||
  fail_now "a bad option gave status $status and: $(cat "$work/err")"

# A window that cannot be shown is an error, not a game played to nobody:
# no X server at DISPLAY (SDL would fall back on drawing off screen), or a
# driver chosen that draws to nothing, or none that exists, or a clock speed
# (for the tests) that is not one. Each case: the
# environment, the message after the program's name. For the game and for the
# runner's window alike: one printable line, status 1, at once.
free=749
while [ -e /tmp/.X11-unix/X$free ] || [ -e /tmp/.X$free-lock ]; do free=$((free + 1)); done
mkdir -p "$work/runtime" && chmod 700 "$work/runtime"
runner=$build/tools/vantrel-replay
while IFS='|' read -r setting message; do
  [ -z "$setting" ] && continue
  for program in "vantrel:$game" "vantrel-replay:$runner --window --frames 3"; do
    name=${program%%:*}
    # shellcheck disable=SC2086 # the setting and the program are words
    (cd "$work" && env XDG_RUNTIME_DIR="$work/runtime" $setting timeout -k 5 20 ${program#*:} \
      >"$work/out" 2>"$work/err")
    status=$?
    [ $status = 1 ] || fail_now "$name with $setting exited with $status, not 1: $(cat "$work/err")"
    grep -v '\.pcx: ' "$work/err" >"$work/said"
    [ "$(cat "$work/said")" = "$name: $message" ] || fail_now "$name with $setting said: $(cat "$work/err")"
  done
done <<EOF
DISPLAY=:$free|no display answers at DISPLAY=:$free; run it on a desktop, or headless under xvfb-run
XDG_RUNTIME_DIR= DISPLAY=:$free|no display answers at DISPLAY=:$free; run it on a desktop, or headless under xvfb-run
SDL_VIDEODRIVER=dummy|SDL_VIDEODRIVER=dummy cannot show a window; unset it to play in one
SDL_VIDEODRIVER=offscreen|SDL_VIDEODRIVER=offscreen cannot show a window; unset it to play in one
SDL_VIDEODRIVER=bogus|cannot open a window with SDL_VIDEODRIVER=bogus: bogus not available
VANTREL_CLOCK_SPEED=0|VANTREL_CLOCK_SPEED: '0' is not from 1 to 64
VANTREL_CLOCK_SPEED=65|VANTREL_CLOCK_SPEED: '65' is not from 1 to 64
VANTREL_CLOCK_SPEED=fast|VANTREL_CLOCK_SPEED: 'fast' is not a whole number
EOF

# A pipe named like a picture is not waited on: the game starts with the
# built-in picture and says why; SIGTERM ends it as ever.
mkfifo "$work/track1.pcx"
start_game game.err
kill -TERM $game_pid
for _ in $(seq 10); do kill -0 $game_pid 2>/dev/null || break; sleep 0.1; done
kill -0 $game_pid 2>/dev/null && fail_now "the game was still running 1 s after SIGTERM"
wait $game_pid
grep -qx 'track1.pcx: not a regular file in the current directory, using the built-in picture' \
  "$work/game.err" || fail_now "with a pipe as track1.pcx the game said: $(cat "$work/game.err")"
rm "$work/track1.pcx"

echo "window test passed"
