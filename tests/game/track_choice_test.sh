#!/bin/bash
# Choosing a track: the runner drives the built-in track it is given by
# number, or a picture by its path, the same frames either way; without the
# option it drives track 1 as it always did. A track that is not there is
# one line and status 2 (the runner) or refused before the window opens (the
# game).
# Usage: track_choice_test.sh BUILD_DIR SOURCE_DIR
. "$(dirname "$0")/../lib.sh"
runner=$build/tools/vantrel-replay
game=$build/vantrel
cd "$work" || exit 1
echo "0 +up" >up.keys
run() {  # name, then the runner's options
  local name=$1
  shift
  "$runner" --keys up.keys --frames 60 --sums "$name.sums" "$@" >/dev/null 2>"$name.err" ||
    fail "$name: the runner failed: $(cat "$name.err")"
}
run default
run one --track 1
run two --track 2
run two_file --track "$source/assets/track2.pcx"
run three --track 3
cmp -s default.sums one.sums || fail "--track 1 is not the track the runner drives without it"
cmp -s two.sums two_file.sums || fail "--track 2 and its picture by path drive differently"
cmp -s default.sums two.sums && fail "--track 2 drives track 1"
cmp -s two.sums three.sums && fail "--track 3 drives track 2"

for bad in 0 4 ""; do
  "$runner" --track "$bad" >/dev/null 2>err
  [ $? -eq 2 ] && [ "$(wc -l <err)" -eq 1 ] && grep -q '^vantrel-replay: --track' err ||
    fail "runner --track '$bad': $(cat err)"
done
"$runner" --track "$work/none.pcx" >/dev/null 2>err
[ $? -eq 2 ] && grep -qx "vantrel-replay: $work/none.pcx: cannot open the track: No such file or directory" err ||
  fail "runner with a missing track: $(cat err)"

if [ -x "$game" ]; then
  # Both are refused before any window opens, so no display is needed.
  DISPLAY= "$game" --track 5 >/dev/null 2>err
  [ $? -eq 2 ] && grep -q "^vantrel: --track 5: there is no track 5" err || fail "game --track 5: $(cat err)"
  DISPLAY= "$game" --track "$work" >/dev/null 2>err
  [ $? -eq 2 ] && grep -qx "vantrel: $work: cannot open the track: Is a directory" err ||
    fail "game --track FOLDER: $(cat err)"
  "$game" --help | grep -q -- "--track FILE.pcx" || fail "the game's --help does not tell of --track"
  # A PNG, there or not, is told how to import before anything else.
  for png in "$work/painted.png" "$work/my track.PNG"; do
    [ "$png" = "$work/painted.png" ] && : >"$png"
    DISPLAY= "$game" --track "$png" >/dev/null 2>err
    [ $? -eq 2 ] && [ "$(wc -l <err)" -eq 1 ] &&
      grep -qF "vantrel: $png: a PNG is not a track picture; import it first with vantrel-track import" err ||
      fail "game --track $png: $(cat err)"
  done
  grep -qF "import '$work/my track.PNG' -o '$work/my track.pcx', then drive --track '$work/my track.pcx'" err ||
    fail "the import's words are not the shell's: $(cat err)"
fi
