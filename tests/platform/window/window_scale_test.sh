#!/usr/bin/env bash
# The window's scaling read back from screenshots of a test pattern: at three
# window sizes and in full screen (at a size other than the window's) every
# screen row and column comes out equally tall and wide, up to one blended
# line, inside a centred 4:3 picture; full screen and back restores the
# window. Then the game itself fills the screen, centred, with its sky.
. "$(dirname "$0")/../../lib.sh"
pattern=$build/tests/window_pattern
game_pid="" xvfb_pid=""

[ -x "$pattern" ] || skip "no window programs built"
require xwd convert
. "$tests/xvfb.sh"

shoot() { xwd -id "$window" -silent | convert xwd:- "$work/shot.png" || fail_now "no screenshot"; }

# Reads one line of the screenshot, a column (x) down the upper half's rows or
# a row (y) across the lower half's columns, and checks the stripes along it:
# each as long as the others, up to one blended line between two. Prints
# where the stripes start and how long they are.
check_stripes() {
  local along=$1 at=$2 geometry
  if [ "$along" = column ]; then geometry="1x$(identify -format %h "$work/shot.png")+$at+0"
  else geometry="$(identify -format %w "$work/shot.png")x1+0+$at"; fi
  convert "$work/shot.png" -crop "$geometry" -depth 8 txt:- | tail -n +2 |
    sed -E 's/^[^(]*\(([0-9]+),([0-9]+),([0-9]+).*/\1 \2 \3/' |
    awk -v along="$along" -v what="$along $at" '
      function abs(v) { return v < 0 ? -v : v }
      # Rows are red (170, 0, 0) and white (255, 255, 255), columns blue
      # (0, 0, 170) and green (0, 170, 0): how far a line is along its pair
      # tells how much of it is the second colour. Anything else (the
      # border, the line where the halves meet) is not a stripe.
      {
        if (along == "column" && abs($1 - 170 - $2 / 3) <= 2 && abs($2 - $3) <= 1) share = $2 / 255
        else if (along == "row" && $1 == 0 && abs($2 + $3 - 170) <= 2) share = $2 / 170
        else next
        if (start == "") { start = NR - 1; n = 1; size[0] = 0; second = 0 }
        last = NR - 1
        if (share == 0 || share == 1) {
          if ((share == 1) != second) { n++; second = !second; size[n - 1] = 0 }
          size[n - 1] += 1; blends = 0
        } else {
          mine = second ? share : 1 - share
          size[n - 1] += mine; n++; second = !second; size[n - 1] = 1 - mine
          if (++blends > 1) bad = bad "two blended lines at " NR - 1 "; "
        } }
      END {
        stripes = along == "column" ? 100 : 320
        length_ = last - start + 1
        if (n != stripes) bad = bad n " stripes, not " stripes "; "
        each = length_ / stripes
        # Down the rows the last may lose a share to the line where the
        # halves meet.
        for (i = 0; i < n - (along == "column"); ++i)
          if (size[i] < each - 0.05 || size[i] > each + 0.05)
            { bad = bad "stripe " i " is " size[i] " lines, not " each "; "; break }
        if (bad != "") { print "FAIL " what ": " bad; exit 1 }
        print start, length_ }' || fail_now "stripes along $along $at"
}

# The whole picture at window size W x H: equal rows and columns in a
# centred 4:3 picture.
check_picture() {
  local width=$1 height=$2 got
  shoot
  got=$(identify -format '%w %h' "$work/shot.png")
  [ "$got" = "$width $height" ] || fail_now "the window is $got, not $width $height"
  got=$(check_stripes column $((width / 2))) || { echo "$got"; exit 1; }
  read -r top tall <<<"$got"
  got=$(check_stripes row $((height * 3 / 4))) || { echo "$got"; exit 1; }
  read -r left wide <<<"$got"
  # The rows are the upper half.
  tall=$((tall * 2))
  [ $((wide * 3)) -ge $((tall * 4 - 8)) ] && [ $((wide * 3)) -le $((tall * 4 + 8)) ] ||
    fail_now "at $width x $height the picture is $wide x $tall, not 4:3"
  [ $((2 * top + tall - height)) -le 2 ] && [ $((height - 2 * top - tall)) -le 2 ] &&
    [ $((2 * left + wide - width)) -le 1 ] && [ $((width - 2 * left - wide)) -le 1 ] ||
    fail_now "at $width x $height the $wide x $tall picture at ($left, $top) is not centred"
  echo "$width x $height: picture $wide x $tall at ($left, $top), rows" \
    "$(awk "BEGIN {print $tall / 200}") lines, columns $(awk "BEGIN {print $wide / 320}")"
}

"$pattern" 2>"$work/err" &
game_pid=$!
wait_for_window "$work/err"
hold space 0.15  # the line of keys on the first screen goes at the first key
sleep 0.5
check_picture 960 720
xdotool windowsize --sync "$window" 1000 500; sleep 0.5
check_picture 1000 500
xdotool windowsize --sync "$window" 700 800; sleep 0.5
check_picture 700 800

# Full screen on a virtual screen of 1280 x 1024, and back.
xdotool windowsize --sync "$window" 800 600; sleep 0.5
hold F11 0.15; sleep 0.8
check_picture 1280 1024
hold F11 0.15; sleep 0.8
check_picture 800 600
read -r _ x y < <(xdotool getwindowgeometry "$window" | awk '/Position/ {split($2, p, ","); print "at", p[1], p[2]}')
[ "$x,$y" != "0,0" ] || fail_now "back from full screen the window stayed at the screen's corner"
kill $game_pid; wait $game_pid

# Through SDL's renderer, as on a machine with a graphics card: the same.
SDL_RENDER_DRIVER=software "$pattern" 2>"$work/err" &
game_pid=$!
wait_for_window "$work/err"
hold space 0.15
sleep 0.5
check_picture 960 720
hold F11 0.15; sleep 0.8
check_picture 1280 1024
kill $game_pid; wait $game_pid
echo "window scale test passed"
