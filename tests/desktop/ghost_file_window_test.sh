#!/usr/bin/env bash
# vantrel --ghost FILE in a real window on a virtual X server: the committed
# lap played as the player's keys (--keys) with the committed ghost lap as the
# ghost. A screenshot taken while it runs is, below the horizon where the
# cars are, the runner's --ghost picture of one of the frames, and not the
# runner's picture of that frame without the ghost: the window draws the
# ghost the runner draws, where it draws it.
. "$(dirname "$0")/../lib.sh"
game=$build/vantrel
runner=$build/tools/vantrel-replay
game_pid="" xvfb_pid=""

[ -x "$game" ] || skip "no window game built"
require convert compare identify
. "$source/tests/xvfb.sh"
cd "$work" || exit 1
mkdir -p pictures
export XDG_PICTURES_DIR=$work/pictures
grep -v esc "$source/tests/runs/lap.keys" >drive.keys
ghost=$source/tests/runs/ghost.keys

"$game" --keys drive.keys --ghost "$ghost" 2>game.err &
game_pid=$!
wait_for_window game.err
sleep 4  # the car and its ghost well off the line
hold F12 0.15
for _ in $(seq 50); do ls pictures/vantrel-*.png >/dev/null 2>&1 && break; sleep 0.1; done
hold Escape 0.15
for _ in $(seq 50); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
wait "$game_pid" || fail_now "the game ended with $?: $(cat game.err)"
shot=$(ls pictures/vantrel-*.png 2>/dev/null | head -1)
[ -n "$shot" ] || fail_now "F12 wrote no picture: $(cat game.err)"

# The runner's pictures of the frames the screenshot can be, at its size.
pngs=() plain=()
for k in $(seq 20 400); do
  pngs+=(--png "$k:ghost-$k.png")
  plain+=(--png "$k:plain-$k.png")
done
"$runner" --keys drive.keys --frames 401 --ghost "$ghost" --scale 2 --aspect "${pngs[@]}" 2>/dev/null ||
  fail_now "the runner's run with the ghost failed"
"$runner" --keys drive.keys --frames 401 --scale 2 --aspect "${plain[@]}" 2>/dev/null ||
  fail_now "the runner's run without the ghost failed"
[ "$(identify -format '%w %h' "$shot")" = "$(identify -format '%w %h' ghost-20.png)" ] ||
  fail_now "the screenshot is $(identify -format '%w x %h' "$shot"), the runner's pictures are not"
# The lower half: the ground and the cars, under the lines and the map.
differ() { compare -metric AE -extract 640x240+0+240 "$1" "$2" null: 2>&1 | cut -d' ' -f1; }
found=""
for k in $(seq 20 400); do
  if [ "$(differ "$shot" "ghost-$k.png")" = 0 ]; then
    found=$k
    break
  fi
done
[ -n "$found" ] || fail_now "the screenshot is none of the runner's frames 20 to 400 with the ghost"
[ "$(differ "$shot" "plain-$found.png")" != 0 ] ||
  fail_now "frame $found without the ghost looks the same: no ghost in sight to compare"
echo "ghost file window test passed (the screenshot is frame $found)"
