#!/usr/bin/env bash
# Writes the golden runs anew from the programs in a build, and the README's
# animation of the lap with them:
#   tests/golden/update.sh BUILD_DIR
# Only for a change that is meant to alter the drive or the picture: commit
# the new files with it, and say in the commit message why they changed.
set -eu
build=$(cd "$1" && pwd)
golden=$(cd "$(dirname "$0")" && pwd)
source=$(cd "$golden/../.." && pwd)
runner=$build/tools/vantrel-replay
[ -x "$runner" ] || { echo "update.sh: no runner at $runner" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Every hundredth frame's screen is kept as a picture, so that a changed
# picture can be told in pixels, not only by its checksum.
keep_every=100
mkdir -p "$golden/pictures"
grep -v '^#' "$golden/runs.txt" | while read -r name keys frames options; do
  [ -n "$name" ] || continue
  # From an empty folder, so the built-in pictures are the ones drawn.
  # shellcheck disable=SC2086 # the options are words
  (cd "$work" && "$runner" --keys "$source/$keys" --frames "$frames" $options \
    --trace "$golden/$name.trace.csv" --sums "$golden/$name.sums" 2>/dev/null)
  count=$(($(wc -l <"$golden/$name.trace.csv") - 1))
  rm -f "$golden/pictures/$name"-*.png
  pngs=()
  for ((f = 0; f < count; f += keep_every)); do
    pngs+=(--png "$f:$(printf '%s/pictures/%s-%06d.png' "$golden" "$name" "$f")")
  done
  # shellcheck disable=SC2086
  (cd "$work" && "$runner" --keys "$source/$keys" --frames "$frames" $options "${pngs[@]}" \
    2>/dev/null)
  echo "$name: $count frames, $((${#pngs[@]} / 2)) pictures kept"
done
# The README's clip: frames 460 to 699 of the lap, its run of corners at
# full speed, 13 seconds at 640 x 480.
(cd "$work" && "$runner" --keys "$source/tests/runs/lap.keys" --frames 700 --gif-from 460 \
  --scale 2 --aspect --gif "$source/docs/lap.gif" 2>/dev/null)
echo "docs/lap.gif: $(stat -c %s "$source/docs/lap.gif") bytes"
