#!/usr/bin/env bash
# The game in a window as a player meets it, keys through a virtual X server:
# the settings file (good lines, a bad one, none at all), the line of keys on
# the first screen, pause by P and by losing the keyboard, PAUSED on the
# screen, Esc while paused, F12's screenshot. Then a replay in the window,
# paused twice on the way, drives exactly the headless run.
. "$(dirname "$0")/../lib.sh"
runner=$build/tools/vantrel-replay
. "$tests/window_game.sh" xwd convert

# The colour at window pixel (x, y), as RRGGBB.
colour_at() {
  xwd -id "$window" -silent | convert xwd:- -format "%[hex:p{$1,$2}]" info: | cut -c1-6
}
expect_colour() {
  local got
  got=$(colour_at "$1" "$2")
  [ "$got" = "$3" ] || fail_now "$4: pixel ($1, $2) is #$got, not #$3"
}
wait_gone() {
  for _ in $(seq 30); do kill -0 $game_pid 2>/dev/null || break; sleep 0.1; done
  kill -0 $game_pid 2>/dev/null && fail_now "the game was still running 3 s after $1"
  wait $game_pid
  local status=$?
  [ $status = 0 ] || fail_now "after $1 the game exited with $status: $(cat "$work/err")"
}

# ---- Settings: an 800 x 600 window in whole pixels, one bad line ----------
mkdir -p "$XDG_CONFIG_HOME/vantrel" "$work/pictures"
conf=$XDG_CONFIG_HOME/vantrel/vantrel.conf
printf '# mine\nspeed = 11\nwindow = 800x600\nscaling = whole\n' >"$conf"
cp "$conf" "$work/conf.before"
export XDG_PICTURES_DIR=$work/pictures
start_game err --track 1
sleep 0.5
[ "$(cat "$work/err")" = "$conf:2: 'speed' is not a setting; the line is passed over" ] ||
  fail_now "the bad line was told as: $(cat "$work/err")"
read -r width height < <(xwd -id "$window" -silent | convert xwd:- -format '%w %h\n' info:)
[ "$width x $height" = "800 x 600" ] || fail_now "the window is $width x $height, not the setting's"
# Whole pixels at 800 x 600: 2 x 3 blocks, a 640 x 600 picture at (80, 0)
# with black bars; screen pixel (x, y) shows at (80 + 2x, 3y).
at() { echo $((80 + 2 * $1 + 1)) $((3 * $2 + 1)); }
sky=5555FF
expect_colour 20 100 000000 "the bar left of a whole-pixel picture"

# ---- The first screen: its line of keys, over the sky, till the first key --
# Screen pixel (119, 35) is the space after "Arrows" on the line's black.
expect_colour $(at 119 35) 000000 "the line of keys on the first screen"
hold space 0.15
sleep 0.3
expect_colour $(at 119 35) $sky "the sky once a key is pressed"

# ---- Pause: P, and the keyboard lost ----------------------------------------
# Screen pixels (85, 97) and (233, 97) are the black before " PAUSED  P
# goes on " and after it, otherwise sky: the sign says how to go on.
hold p 0.15
sleep 0.3
expect_colour $(at 85 97) 000000 "PAUSED after P"
expect_colour $(at 233 97) 000000 "P goes on, after P"
hold p 0.15
sleep 0.3
expect_colour $(at 85 97) $sky "the sky after P again"
root=$(xwininfo -root | awk '/Window id/ {print $4}')
xdotool windowfocus --sync "$root"
sleep 0.3
expect_colour $(at 85 97) 000000 "PAUSED once the window lost the keyboard"
expect_colour $(at 233 97) 000000 "P goes on, once the window lost the keyboard"
xdotool windowfocus --sync "$window"
sleep 0.3
expect_colour $(at 85 97) 000000 "still PAUSED when the keyboard came back"

# ---- F12: the screen as a PNG in the pictures folder ------------------------
hold F12 0.15
sleep 0.5
shot=$(ls "$work/pictures"/vantrel-*.png 2>/dev/null | head -1)
[ -n "$shot" ] || fail_now "F12 wrote no picture into XDG_PICTURES_DIR: $(cat "$work/err")"
grep -qx "vantrel: screenshot saved as $shot" "$work/err" || fail_now "F12 said: $(cat "$work/err")"
[ "$(identify -format '%w %h' "$shot")" = "640 480" ] || fail_now "the screenshot is not 640 x 480"
# The screenshot is the game's screen: no PAUSED over it.
[ "$(convert "$shot" -format '%[hex:p{263,233}]' info: | cut -c1-6)" = $sky ] ||
  fail_now "the screenshot shows the window's own lines"

# ---- Esc quits, paused or not; the settings file is as it was --------------
hold Escape 0.15
wait_gone "Esc while paused"
cmp -s "$conf" "$work/conf.before" || fail_now "the game changed the settings file"

# ---- No settings file at all: the defaults, without a word -----------------
rm -rf "$XDG_CONFIG_HOME"
start_game err --track 1
sleep 0.3
read -r width height < <(xwd -id "$window" -silent | convert xwd:- -format '%w %h\n' info:)
[ "$width x $height" = "960 x 720" ] || fail_now "without settings the window is $width x $height"
[ -e "$XDG_CONFIG_HOME" ] && fail_now "the game wrote a settings file of its own"
kill $game_pid
wait_gone "SIGTERM"
[ -s "$work/err" ] && fail_now "without settings the game said: $(cat "$work/err")"

# ---- Full screen from the start, the whole virtual screen ------------------
mkdir -p "$XDG_CONFIG_HOME/vantrel"
echo 'fullscreen = yes' >"$conf"
start_game err --track 1
sleep 0.5
read -r width height < <(xwd -id "$window" -silent | convert xwd:- -format '%w %h\n' info:)
[ "$width x $height" = "1280 x 1024" ] || fail_now "full screen from the start is $width x $height"
hold Escape 0.15
wait_gone "Esc in full screen"
rm -rf "$XDG_CONFIG_HOME"

# ---- W, A, S, D drive as the arrows do, byte for byte ----------------------
(cd "$work" && exec "$runner" --record wasd.keys) 2>"$work/err" &
game_pid=$!
wait_for_window "$work/err"
sleep 0.3
hold w 0.4
hold a 0.3
hold s 0.3
hold d 0.3
hold Escape 0.15
wait_gone "Esc while recording"
for arrow in up left down right; do
  grep -q "0xE0 +$arrow" "$work/wasd.keys" && grep -q "0xE0 -$arrow" "$work/wasd.keys" ||
    fail_now "the recording of W, A, S, D has no $arrow arrow: $(cat "$work/wasd.keys")"
done
# The letters' own make and break codes: W 11h, A 1Eh, S 1Fh, D 20h.
grep -E -i -q '0x(11|1e|1f|20|91|9e|9f|a0)( |$)' "$work/wasd.keys" &&
  fail_now "the recording holds the letters themselves: $(cat "$work/wasd.keys")"

# ---- Pausing a replay in the window changes none of its frames --------------
frames=150
(cd "$work" && "$runner" --keys "$source/tests/runs/lap.keys" --frames $frames \
  --trace headless.csv 2>/dev/null) || fail_now "the headless run failed"
(cd "$work" && exec "$runner" --window --keys "$source/tests/runs/lap.keys" --frames $frames \
  --trace windowed.csv) 2>"$work/err" &
game_pid=$!
wait_for_window "$work/err"
sleep 1.5
# Paused, no frame runs: the screen stands still while the car would move.
hold p 0.1
window_shot a
sleep 1
window_shot b
cmp -s "$work/a.xwd" "$work/b.xwd" || fail_now "frames ran while the replay was paused"
hold p 0.1
window_shot a
sleep 1
window_shot b
cmp -s "$work/a.xwd" "$work/b.xwd" && fail_now "the replay did not go on after P"
xdotool windowfocus --sync "$root"
sleep 1
xdotool windowfocus --sync "$window"
hold Pause 0.1
for _ in $(seq 150); do kill -0 $game_pid 2>/dev/null || break; sleep 0.1; done
wait_gone "the replay's last frame"
cmp -s "$work/headless.csv" "$work/windowed.csv" || {
  diff "$work/headless.csv" "$work/windowed.csv" | head -4
  fail_now "the replay paused in the window drove differently"
}
echo "window play test passed"
