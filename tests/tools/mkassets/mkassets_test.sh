#!/bin/bash
# The picture generator: from the committed sources it makes the committed
# pictures byte for byte, and a source with a fault gets one line naming the
# file, the line and what is wrong, and exit status 1.
# Usage: mkassets_test.sh BUILD_DIR SOURCE_DIR
. "$(dirname "$0")/../../lib.sh"
tool=$build/tools/mkassets/vantrel-mkassets

[ -x "$tool" ] || fail_now "no generator at $tool"

mkdir "$work/out"
"$tool" "$source/assets/src" "$work/out" >/dev/null || fail "the generator failed on the committed sources"
for picture in cars.pcx track1.pcx track2.pcx track3.pcx; do
  cmp -s "$work/out/$picture" "$source/assets/$picture" ||
    fail "$picture made from assets/src differs from assets/$picture (run the generator and commit both)"
done

# Each case: the source to spoil, a sed script that spoils it, and what the
# message must say.
check() {
  local name=$1 file=$2 edit=$3 expected=$4
  local dir=$work/$name
  mkdir -p "$dir/src" "$dir/out"
  cp "$source"/assets/src/*.txt "$dir/src/"
  sed -i -e "$edit" "$dir/src/$file"
  cmp -s "$dir/src/$file" "$source/assets/src/$file" && { fail "$name: the edit changed nothing"; return; }
  "$tool" "$dir/src" "$dir/out" >/dev/null 2>"$dir/err"
  local status=$?
  [ "$status" -eq 1 ] || fail "$name: exit status $status, expected 1"
  [ "$(wc -l <"$dir/err")" -eq 1 ] || fail "$name: expected one line on stderr, got: $(cat "$dir/err")"
  grep -qF -- "$expected" "$dir/err" || fail "$name: expected '$expected' in: $(cat "$dir/err")"
}

# The car's pixel art.
check short_row cars.txt '/^view 0/{n;s/^.//}' "cars.txt:34: a row of view 0 must be 40 key characters"
check unknown_key cars.txt '/^view 2/{n;n;n;n;s/^\(.\{15\}\)./\1Q/}' "cars.txt:81: 'Q' (column 16) is not in the colour key"
check few_rows cars.txt '/^view 1/{n;d}' "view 1 has 19 rows, expected 20"
check missing_view cars.txt '/^view 7 mirror/d' "cars.txt: view 7 is missing"
check mirror_of_mirror cars.txt 's/^view 7 mirror 1/view 7 mirror 5/' "view 7 mirrors view 5, which is not drawn"
check twice_in_key cars.txt 's/^colour h 64 /colour R 64 /' "'R' is already in the colour key"
check bad_index cars.txt 's/^colour R 40 /colour R 256 /' "colour index 256 is out of range (0 to 255)"

# The circuit.
check reserved_colour track1.txt 's/^colour road 78 /colour road 16 /' \
  "colour road: 16 is a wall or finish-line colour (1, 14, 16..31)"
check unknown_directive track1.txt '1i bogus 3' "track1.txt:1: unknown directive 'bogus'"
check missing_kerb track1.txt '/^kerb /d' "track1.txt: 'kerb' is missing"
check given_twice track1.txt '/^kerb /p' "'kerb' is given twice"
check not_a_number track1.txt 's/^point  51.5 180.0 26/point  51.5 abc 26/' "point: 'abc' is not a number"
check off_the_map track1.txt 's/^point  51.5 180.0 26/point  51.5 250 26/' "point: 250 is out of range (0 to 200)"
check too_near_the_edge track1.txt 's/^point  51.5 180.0 26/point  51.5 190.0 26/' \
  "leaves no room for its kerbs inside the border"
check same_point track1.txt 's/^point  64.9 180.0 26/point  51.5 180.0 26/' \
  "this point lies within a texel of the one before it"
check tight_bend track1.txt '/^point.*the hairpin/,/^point.*back north/{/back north/!s/ 22\( \|$\)/ 36\1/}' \
  "track1.txt:82: the bend near (107, 102) is too tight"
check roads_too_close track1.txt 's/^point  70.0  72.6 22/point  90.0  72.6 22/' "they need"
check finish_off_the_road track1.txt 's/^finish 75 182 6/finish 150 100 6/' \
  "track1.txt:13: the finish point is not on the road"

# The command line.
"$tool" >/dev/null 2>&1
[ $? -eq 2 ] || fail "no arguments: expected exit status 2"
"$tool" "$work/nowhere" "$work/out" >/dev/null 2>"$work/err"
[ $? -eq 1 ] && grep -qF "nowhere/cars.txt: cannot open" "$work/err" ||
  fail "a missing source folder: expected 'cannot open', got: $(cat "$work/err")"

