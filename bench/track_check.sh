#!/bin/bash
# How long vantrel-track check takes: the median of RUNS runs (5 unless
# given) on each built-in track and on a map of one-texel serpentine road
# (thousands of wall traps), in seconds of the clock and of the processor.
# Usage: bench/track_check.sh BUILD_DIR [RUNS]
set -eu
tool=$(cd "$1" && pwd)/tools/vantrel-track
source=$(cd "$(dirname "$0")/.." && pwd)
runs=${2:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The serpentine of tests/tools/track/track_cli_test.sh, painted and imported.
draw="rectangle 2,181 196,182 point 196,180 rectangle 2,3 2,182"
for ((k = 0, y = 179; y >= 3; k++, y -= 2)); do
  draw+=" rectangle $((y == 3 ? 2 : 4)),$y 196,$y"
  ((y > 3)) && draw+=" point $((k % 2 == 0 ? 4 : 196)),$((y - 1))"
done
convert -size 200x200 xc:'#0000FF' +antialias -fill '#808080' -draw "$draw" \
  -fill '#000000' -draw 'rectangle 74,181 76,182' "$work/serpentine.png"
"$tool" import "$work/serpentine.png" -o "$work/serpentine.pcx" >/dev/null || true

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
for track in "$source"/assets/track*.pcx "$work/serpentine.pcx"; do
  : >"$work/wall" && : >"$work/cpu"
  for ((r = 0; r < runs; r++)); do
    /usr/bin/time -f '%e %U %S' -o "$work/time" "$tool" check "$track" >/dev/null || true
    read -r wall user sys < <(tail -1 "$work/time")
    echo "$wall" >>"$work/wall"
    awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }' >>"$work/cpu"
  done
  printf '%-16s %6.2f s  (processor %6.2f s), median of %d\n' "$(basename "$track")" \
    "$(median <"$work/wall")" "$(median <"$work/cpu")" "$runs"
done
