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

# The serpentine of the track tool's test, painted and imported.
. "$(dirname "$0")/../tests/tools/track/serpentine.sh"
paint_serpentine "$work/serpentine.png"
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
