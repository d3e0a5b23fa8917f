#!/bin/bash
# Frames a second of the headless runner on a 700,000-frame drive (the car
# circling with Up and Left held), side by side: the rules only (no output
# needs a picture) and the same run drawing every frame (--draw). Both write
# the whole trace, and the two traces must be the same; then the same pair
# with --laps alone, where nothing is written but the laps.
# Usage: bench/rules_only.sh BUILD_DIR [FRAMES]
set -eu
runner=$(cd "$1" && pwd)/tools/vantrel-replay
frames=${2:-700000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
printf '0 +up +left\n' >drive.keys

# run NAME ARGS...: prints the frames a second of one run.
run() {
  local name=$1
  shift
  local start end
  start=$(date +%s%N)
  "$runner" --keys drive.keys --frames "$frames" "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  local ns=$((end - start))
  awk -v name="$name" -v frames="$frames" -v ns="$ns" 'BEGIN {
    printf "%-12s %9d frames in %6.3f s: %10.0f frames a second\n", name, frames, ns / 1e9,
      frames * 1e9 / ns }'
  echo "$ns" >"$name.ns"
}

run drawn --trace drawn.csv --draw
run rules-only --trace rules.csv
cmp -s drawn.csv rules.csv || { echo "the two traces differ" >&2; exit 1; }
awk -v a="$(cat drawn.ns)" -v b="$(cat rules-only.ns)" \
  'BEGIN { printf "rules only, with the trace: %.1f times as fast\n", a / b }'
run drawn-laps --laps --draw
run laps --laps
awk -v a="$(cat drawn-laps.ns)" -v b="$(cat laps.ns)" \
  'BEGIN { printf "rules only, laps alone: %.1f times as fast\n", a / b }'
