#!/bin/bash
# One lap of track 1 from the committed key script, through the headless
# runner: the car leaves the finish line, drives the whole circuit without
# touching a wall, and comes back onto the line from behind with a lap time
# that fits the frames it took. Two runs of the same keys give the same trace.
# Usage: lap_replay_test.sh BUILD_DIR SOURCE_DIR
. "$(dirname "$0")/../../lib.sh"
runner=$build/tools/vantrel-replay
keys=$source/tests/runs/lap.keys

# The lap no longer driven: what went wrong, and how to drive it again.
lap_lost() {
  fail "$*"
  fail_now "(if the track or the car step changed, drive the lap again: from a folder" \
    "without track1.pcx, vantrel-autodrive --out $keys)"
}

[ -x "$runner" ] || lap_lost "no runner at $runner"
[ -f "$keys" ] || lap_lost "no key script at $keys"

esc_frame=$(awk '!/^#/ && / \+esc/ {print $1}' "$keys" | tail -1)
[ -n "$esc_frame" ] || lap_lost "$keys never presses Esc"

# Run from an empty folder, so the built-in pictures are the ones used.
(cd "$work" && "$runner" --keys "$keys" --frames 5000 --trace trace.csv 2>/dev/null) ||
  lap_lost "the runner failed"
(cd "$work" && "$runner" --keys "$keys" --frames 5000 --trace again.csv 2>/dev/null) ||
  lap_lost "the runner failed the second time"
cmp -s "$work/trace.csv" "$work/again.csv" || lap_lost "two runs of the same keys differ"

header='frame,x,y,vx,vy,heading,throttle,turn_rate,ground_colour,on_finish_line,lap_time,total_time,frame_count'
[ "$(head -1 "$work/trace.csv")" = "$header" ] || lap_lost "unexpected trace header"

awk -F, -v esc="$esc_frame" '
  function bad(why) { print "lap replay: " why > "/dev/stderr"; failed = 1; exit 1 }
  NR == 1 { next }
  {
    f = $1; x = $2; y = $3; vx = $4; vy = $5; ground = $9; on = $10; lap = $11; total = $12
    if (f != NR - 2) bad("frame " f " out of order")
    if (f == 0 && on != 1) bad("the car does not start on the finish line")
    if (ground == 1 || ground == 14) bad("frame " f ": the car hits a wall at (" x ", " y ")")
    if (left == "" && on == 0) left = f
    if (left != "" && arrived == "") {
      speed = sqrt(vx * vx + vy * vy)
      if (f > left + 40 && speed < 0.1) bad("frame " f ": the car all but stops at (" x ", " y ")")
      # The corners of the circuit, in driving order.
      if (x > 160 && y > 100 && y < 160) seen["right side"] = 1
      if (x > 140 && y < 45) seen["top right corner"] = 1
      if (x > 80 && x < 100 && y > 110) seen["hairpin"] = 1
      if (x < 45 && y > 60 && y < 150) seen["back straight"] = 1
      if (on == 1) {
        arrived = f
        if (vx <= 0) bad("frame " f ": the car comes onto the line the wrong way (vx " vx ")")
        if (x > 78) bad("frame " f ": the car comes onto the line from ahead of it (x " x ")")
        arrival_lap = lap; arrival_total = total
      }
    }
    last = f
  }
  END {
    if (failed) exit 1
    if (left == "") bad("the car never leaves the finish line")
    if (arrived == "") bad("the car never comes back to the finish line")
    n = split("right side,top right corner,hairpin,back straight", corners, ",")
    for (i = 1; i <= n; ++i) if (!(corners[i] in seen)) bad("the lap misses the " corners[i])
    if (arrival_lap < 40 || arrival_lap > 200) bad("lap time " arrival_lap " is not plausible")
    if (arrival_total != arrival_lap) bad("total " arrival_total " differs from the first lap " arrival_lap)
    # Units of 18 frames from leaving the line to arriving back on it.
    units = (arrived - left) / 18
    if (arrival_lap < units - 1 || arrival_lap > units + 1)
      bad("lap time " arrival_lap " for " arrived - left " frames")
    if (last != esc) bad("the run ends in frame " last ", not in the Esc frame " esc)
    printf "lap replay: left the line in frame %d, back in frame %d, lap time %d\n", left, arrived, arrival_lap
  }
' "$work/trace.csv" || lap_lost "the lap in the trace is not right"

