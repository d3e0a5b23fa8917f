#!/usr/bin/env bash
# A track of the player's own on which no lap can be timed (no finish line
# under the start, no loop), in a real window on a virtual X server: the game
# says so in one line, in the track check's words, then plays it; a sound
# track gets no such line.
. "$(dirname "$0")/../lib.sh"
tool=$build/tools/vantrel-track
. "$tests/window_game.sh" convert

# The painting of the track tool's test: a ring of road inside a blue wall, a
# wood in the middle, the finish line across the bottom straight at the start;
# NAME.png, with what else is painted over it.
paint() {
  local name=$1
  shift
  convert -size 200x200 xc:'#0000FF' +antialias -fill '#808080' -draw 'roundrectangle 10,10 189,193 20,20' \
    -fill '#FFFF00' -draw 'rectangle 40,40 159,165' -fill '#008000' -draw 'rectangle 43,43 156,162' \
    "$@" "$work/$name.png" || fail_now "$name: cannot paint the track"
}
line=(-fill '#000000' -draw 'rectangle 74,166 76,193')
paint sound "${line[@]}"
paint no-line
paint no-loop "${line[@]}" -fill '#0000FF' -draw 'rectangle 100,10 102,39'

# Each: a track, and the words its line holds after its name ("": no line).
cases=(
  "sound|"
  "no-line|: no black finish line under the start at (75, 182); no lap can be timed on this track"
  "no-loop|: no loop: the road from just ahead of the black finish line does not lead round to it from behind; no lap can be timed on this track"
)
for case in "${cases[@]}"; do
  IFS='|' read -r name words <<<"$case"
  "$tool" import "$work/$name.png" -o "$work/$name.pcx" >/dev/null 2>&1
  [ -s "$work/$name.pcx" ] || fail_now "$name: the track tool made no track"
  "$game" --track "$work/$name.pcx" 2>"$work/$name.err" &
  game_pid=$!
  # The line comes before the window, so it is there once the window shows.
  wait_for_window "$work/$name.err"
  hold Escape 0.15
  wait $game_pid
  status=$?
  [ $status = 0 ] || fail "$name: the game exited with status $status: $(cat "$work/$name.err")"
  said=$(grep -c "no lap can be timed" "$work/$name.err")
  if [ -z "$words" ]; then
    [ "$said" = 0 ] || fail "$name: a sound track is said to time no lap: $(cat "$work/$name.err")"
  else
    [ "$said" = 1 ] && grep -qxF "vantrel: $work/$name.pcx$words, so it is played untimed (vantrel-track check $work/$name.pcx tells more)" "$work/$name.err" ||
      fail "$name: expected the line '...$words...', got: $(cat "$work/$name.err")"
  fi
done
exit 0
