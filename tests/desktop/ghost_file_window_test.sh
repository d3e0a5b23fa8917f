#!/usr/bin/env bash
# vantrel --ghost FILE in a real window on a virtual X server: the committed
# lap played as the player's keys (--keys) with the committed ghost lap as the
# ghost. A screenshot taken while it runs is, below the horizon where the
# cars are, the runner's --ghost picture of one of the frames, and not the
# runner's picture of that frame without the ghost: the window draws the
# ghost the runner draws, where it draws it.
. "$(dirname "$0")/../lib.sh"
runner=$build/tools/vantrel-replay
. "$tests/window_game.sh" convert compare identify
cd "$work" || exit 1
mkdir -p pictures
export XDG_PICTURES_DIR=$work/pictures
grep -v esc "$source/tests/runs/lap.keys" >drive.keys
ghost=$source/tests/runs/ghost.keys

# The runner's pictures of the frames a screenshot can be, at its size, and
# the sums of their lower halves (the ground and the cars, under the lines
# and the map).
pngs=() plain=()
for k in $(seq 20 400); do
  pngs+=(--png "$k:ghost-$k.png")
  plain+=(--png "$k:plain-$k.png")
done
"$runner" --keys drive.keys --frames 401 --ghost "$ghost" --scale 2 --aspect "${pngs[@]}" 2>/dev/null ||
  fail_now "the runner's run with the ghost failed"
"$runner" --keys drive.keys --frames 401 --scale 2 --aspect "${plain[@]}" 2>/dev/null ||
  fail_now "the runner's run without the ghost failed"
lower() { convert "$1" -crop 640x240+0+240 +repage rgb:- | md5sum | cut -d' ' -f1; }
for k in $(seq 20 400); do echo "$(lower "ghost-$k.png") $k"; done >ghost.sums
for k in $(seq 20 400); do echo "$(lower "plain-$k.png") $k"; done >plain.sums

"$game" --keys drive.keys --ghost "$ghost" 2>game.err &
game_pid=$!
wait_for_window game.err
# Screenshots until one shows a frame the runner drew with the ghost in sight
# (a frame before the ghost sets off looks as it does without it).
found="" shots=0
while [ -z "$found" ] && [ $shots -lt 60 ] && kill -0 "$game_pid" 2>/dev/null; do
  hold F12 0.15
  shots=$((shots + 1))
  for _ in $(seq 50); do [ "$(ls pictures | wc -l)" -ge $shots ] && break; sleep 0.1; done
  shot=$(ls -t pictures/vantrel-*.png 2>/dev/null | head -1)
  [ -n "$shot" ] || continue
  sum=$(lower "$shot")
  k=$(awk -v s="$sum" '$1 == s { print $2; exit }' ghost.sums)
  [ -n "$k" ] && ! grep -q "^$sum " plain.sums && found=$k
done
hold Escape 0.15
for _ in $(seq 50); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
wait "$game_pid" || fail_now "the game ended with $?: $(cat game.err)"
[ -n "$shot" ] || fail_now "F12 wrote no picture: $(cat game.err)"
[ "$(identify -format '%w %h' "$shot")" = "$(identify -format '%w %h' ghost-20.png)" ] ||
  fail_now "the screenshot is $(identify -format '%w x %h' "$shot"), the runner's pictures are not"
[ -n "$found" ] ||
  fail_now "none of $shots screenshots is one of the runner's frames 20 to 400 with the ghost in sight"
echo "ghost file window test passed (a screenshot is frame $found)"
