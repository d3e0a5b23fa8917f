#!/bin/bash
# vantrel-track as a track maker runs it: the shipped tracks are sound (exit
# 0), a broken one is reported (exit 1), a file that cannot be read gets one
# line (exit 1), and a command line that makes no sense exit 2.
# Usage: track_cli_test.sh BUILD_DIR SOURCE_DIR
. "$(dirname "$0")/../../lib.sh"
tool=$build/tools/vantrel-track
[ -x "$tool" ] || fail_now "no vantrel-track at $tool"

for track in "$source"/assets/track*.pcx; do
  "$tool" check "$track" >"$work/out" 2>"$work/err"
  status=$?
  [ $status -eq 0 ] || fail "$(basename "$track"): exit $status, expected 0: $(cat "$work/out" "$work/err")"
  tail -1 "$work/out" | grep -qx "$track: sound" || fail "$(basename "$track"): no verdict: $(cat "$work/out")"
done

# The check's picture: the map at three times its size.
"$tool" check "$source/assets/track2.pcx" --png "$work/map.png" >"$work/out" 2>"$work/err"
[ $? -eq 0 ] || fail "check --png: $(cat "$work/err")"
[ "$(identify -format '%m %wx%h' "$work/map.png")" = "PNG 600x600" ] ||
  fail "check --png: $(identify "$work/map.png" 2>&1)"
grep -qx "$work/map.png: the map with the lap and the problems on it" "$work/out" ||
  fail "check --png: $(cat "$work/out")"

# Half a picture: the game would fill the rest of the map with colour 255.
head -c 2000 "$source/assets/track1.pcx" >"$work/half.pcx"
"$tool" check "$work/half.pcx" >"$work/out" 2>"$work/err"
[ $? -eq 1 ] || fail "half a picture: expected exit 1"
grep -q "PROBLEM  ends after .* of 64,000 pixels" "$work/out" || fail "half a picture: $(cat "$work/out")"

# A track painted in the colour key: a ring of road with round corners
# inside a wall, a wood in the middle, the finish line across the bottom
# straight.
convert -size 200x200 xc:'#0000FF' +antialias \
  -fill '#808080' -draw 'roundrectangle 10,10 189,193 20,20' \
  -fill '#FFFF00' -draw 'rectangle 40,40 159,165' \
  -fill '#008000' -draw 'rectangle 43,43 156,162' \
  -fill '#000000' -draw 'rectangle 74,166 76,193' "$work/painted.png"
"$tool" import "$work/painted.png" -o "$work/painted.pcx" >"$work/out" 2>"$work/err"
[ $? -eq 0 ] || fail "import: expected exit 0: $(cat "$work/out" "$work/err")"
grep -qx "$work/painted.pcx: sound" "$work/out" || fail "import: the check's verdict missing: $(cat "$work/out")"
# ImageMagick reads it as the 320 x 200 picture it is, in the game's colours:
# the wall at (0, 0) is colour 1, dark blue.
[ "$(identify -format '%m %wx%h' "$work/painted.pcx")" = "PCX 320x200" ] ||
  fail "import: ImageMagick does not read the picture: $(identify "$work/painted.pcx" 2>&1)"
pixel=$(convert "$work/painted.pcx" -format '%[pixel:p{0,0}]' info:)
[ "$pixel" = "srgb(0,0,170)" ] || fail "import: the wall at (0, 0) reads as $pixel"
# The game reads it too: with it as track1.pcx the car drives off the line
# onto the imported ice (colour 78 or 79).
mkdir "$work/game"
cp "$work/painted.pcx" "$work/game/track1.pcx"
cp "$source/assets/cars.pcx" "$work/game/"
echo "0 +up" >"$work/up.keys"
"$build/tools/vantrel-replay" --assets "$work/game" --keys "$work/up.keys" --frames 40 \
  --trace "$work/up.csv" >/dev/null 2>&1 || fail "the runner does not drive the imported track"
tail -1 "$work/up.csv" | awk -F, '$2 > 90 && ($9 == 78 || $9 == 79) {ok = 1} END {exit !ok}' ||
  fail "the car is not on the imported road: $(tail -1 "$work/up.csv")"

# The same painting saved in other forms of PNG reads as the same track: its
# samples as they are stored, whatever the depth, with no gamma or colour-space
# chunk to say how to take them.
forms=(
  "png48:|-depth 16 -define png:exclude-chunk=all"  # 16-bit RGB, no gAMA, cHRM or sRGB
  "png64:|-depth 16 -alpha on"                      # 16-bit RGBA, with gAMA and cHRM
  "png8:|"                                          # a palette
  "png24:|-interlace PNG"                           # interlaced
)
mkdir "$work/forms"  # the track named as the painting's, for the legend
for form in "${forms[@]}"; do
  prefix=${form%%|*} options=${form#*|}
  # shellcheck disable=SC2086
  convert "$work/painted.png" $options "${prefix}$work/form.png"
  "$tool" import "$work/form.png" -o "$work/forms/painted.pcx" >"$work/out" 2>"$work/err"
  [ $? -eq 0 ] || fail "import of $prefix $options: $(cat "$work/err")"
  cmp -s "$work/painted.pcx" "$work/forms/painted.pcx" || fail "import of $prefix $options: another track"
done

# A PNG whose data after its rows inflates to 8 GiB: read no further than the
# rows (the old reader spent half a minute inflating the rest). The CPU limit
# turns unbounded work into a failure instead of a long wait.
"$build/tests/png_zeros" "$work/zeros.png" 8 || fail "png_zeros cannot write its picture"
(ulimit -t 10 && exec "$tool" import "$work/zeros.png" -o "$work/zeros.pcx") >"$work/out" 2>"$work/err"
status=$?
[ $status -eq 1 ] && grep -q "PROBLEM  no black finish line under the start at (75, 182)" "$work/out" ||
  fail "a PNG inflating to 8 GiB: exit $status: $(cat "$work/out" "$work/err")"

# The painting with its east wall a kerb three texels thick at columns
# 174-176 (snow beyond it to the edge), a gap in it at rows 105-109, and a post
# at the south-east bend that the way off the map squeezes past: the gap is
# named where the way goes through it, and ringed there in the picture.
convert "$work/painted.png" -fill '#FFFFFF' -draw 'rectangle 177,0 199,199' \
  -fill '#0000FF' -draw 'rectangle 174,0 176,199 rectangle 162,168 163,169' \
  -fill '#808080' -draw 'rectangle 174,105 176,109' "$work/east.png"
"$tool" import "$work/east.png" -o "$work/east.pcx" >"$work/out" 2>"$work/err"
grep -qx "  walls    PROBLEM  a gap in the wall at (174, 109), 5 texels across, lets the car off the map at (199, 84)" "$work/out" ||
  fail "the gap in the east wall: $(cat "$work/out" "$work/err")"
"$tool" check "$work/east.pcx" --png "$work/east-check.png" >"$work/out" 2>"$work/err"
# The ring's magenta (colour 13) 11 pixels right of the gap's texel, (174, 109) at three times.
ring=$(convert "$work/east-check.png" -format '%[pixel:p{534,328}]' info:)
[ "$ring" = "srgb(255,85,255)" ] || fail "the gap in the east wall: not ringed in the picture: $ring"

# A painting with a pixel off the key: one line, exit 1, nothing written.
convert "$work/painted.png" -fill '#FF0000' -draw 'point 20,30' "$work/red.png"
"$tool" import "$work/red.png" -o "$work/red.pcx" >"$work/out" 2>"$work/err"
[ $? -eq 1 ] || fail "import of a red pixel: expected exit 1"
[ "$(wc -l <"$work/err")" -eq 1 ] && grep -qF "the pixel at (20, 30) is #FF0000, not a colour of the key" "$work/err" ||
  fail "import of a red pixel: $(cat "$work/err")"
[ ! -e "$work/red.pcx" ] || fail "import of a red pixel: wrote a picture"

# One texel of road snaking over the whole map (serpentine.sh): thousands of
# traps, each found and counted, a few named, the report a screenful. The
# import's report is the check's own (the same call prints both), so the
# serpentine, the slowest track there is to check, is checked once, there.
. "$(dirname "$0")/serpentine.sh"
paint_serpentine "$work/serpentine.png"
"$tool" import "$work/serpentine.png" -o "$work/serpentine.pcx" >"$work/import.out" 2>"$work/err"
[ $? -eq 1 ] || fail "serpentine import: expected exit 1: $(cat "$work/err")"
[ "$(wc -l <"$work/import.out")" -le 24 ] || fail "serpentine: more than a screenful: $(wc -l <"$work/import.out") lines"
grep -q "traps    PROBLEM  and [0-9,]* more traps like these$" "$work/import.out" ||
  fail "serpentine: no count of the traps: $(cat "$work/import.out")"
tail -1 "$work/import.out" | grep -qxF "$work/serpentine.pcx: written all the same, as painted; the exit status is 1 for its problems" ||
  fail "serpentine import: its problems are not said to leave the track written: $(tail -1 "$work/import.out")"
[ "$(grep -c "a car nosed into the wall" "$work/import.out")" -eq 8 ] ||
  fail "serpentine: not eight traps named: $(cat "$work/import.out")"

# Each: expected status, then the arguments; stderr must be one line holding
# the given words.
usage() {
  local expected=$1 words=$2
  shift 2
  "$tool" "$@" >"$work/out" 2>"$work/err"
  local status=$?
  [ $status -eq "$expected" ] || fail "$*: exit $status, expected $expected"
  grep -qF -- "$words" "$work/err" || fail "$*: expected '$words' in: $(cat "$work/err")"
  head -1 "$work/err" | grep -q '^vantrel-track: ' || fail "$*: no program name: $(cat "$work/err")"
}
usage 2 "expected a command"
usage 2 "unknown command 'chek'" chek x.pcx
usage 2 "check needs a picture" check
usage 2 "check takes one picture" check a.pcx b.pcx
usage 2 "unknown option '--bogus'" check --bogus a.pcx
usage 1 "$work/none.pcx: cannot open: No such file or directory" check "$work/none.pcx"
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "a missing file: more than one line: $(cat "$work/err")"
usage 1 "$work: cannot read: Is a directory" check "$work"
usage 2 "option --png needs a file" check "$source/assets/track1.pcx" --png
usage 1 "$work/nowhere/map.png: cannot write the picture: No such file or directory" check "$source/assets/track1.pcx" --png "$work/nowhere/map.png"
[ -s "$work/out" ] && fail "check with a picture it cannot write: checked all the same: $(head -1 "$work/out")"
usage 2 "import needs -o FILE.pcx" import "$work/painted.png"
usage 2 "option -o needs a file" import "$work/painted.png" -o
usage 2 "import needs a PNG picture" import -o x.pcx
usage 1 "$work/nowhere/x.pcx: cannot write" import "$work/painted.png" -o "$work/nowhere/x.pcx"


# An output that names an input, by the same name, another, a link or a hard
# link, is refused before anything is read or written: exit 2, the input as it was.
mkdir "$work/same"
cp "$source/assets/track1.pcx" "$work/same/t.pcx"
cp "$work/painted.png" "$work/same/a.png"
ln -s t.pcx "$work/same/t-link.pcx"
ln "$work/same/a.png" "$work/same/a-hard.png"
ln -s "$work/same/a.png" "$work/same/a-link.png"
same=(
  "check $work/same/t.pcx --png $work/same/t.pcx"
  "check $work/same/t.pcx --png $work/same/../same/t.pcx"
  "check $work/same/t-link.pcx --png $work/same/t.pcx"
  "check $work/same/t.pcx --png $work/same/t-link.pcx"
  "import $work/same/a.png -o $work/same/a.png"
  "import $work/same/a.png -o $work/same/a-hard.png"
  "import $work/same/a-link.png -o $work/same/a.png"
  "import $work/same/a.png -o $work/same/a-link.png"
)
for args in "${same[@]}"; do
  # shellcheck disable=SC2086
  usage 2 "name the same file" $args
  cmp -s "$source/assets/track1.pcx" "$work/same/t.pcx" || fail "$args: the track is changed"
  cmp -s "$work/painted.png" "$work/same/a.png" || fail "$args: the painting is changed"
  [ -L "$work/same/t-link.pcx" ] && [ -L "$work/same/a-link.png" ] || fail "$args: a link is gone"
done

# import -o writes through the one writer of kept files: a link is followed to
# the file it leads to (made if missing), what is not a regular file is refused
# and left as it was, a file of the name with .new is not touched, and nothing
# is left beside the track.
mkdir "$work/kept"
echo "not a track yet" >"$work/kept/real.pcx"
ln -s real.pcx "$work/kept/link.pcx"
ln -s made.pcx "$work/kept/to-make.pcx"
mkfifo "$work/kept/fifo.pcx"
echo "someone else's" >"$work/kept/t.pcx.new"
"$tool" import "$work/painted.png" -o "$work/kept/link.pcx" >"$work/kept.txt" 2>&1
[ -L "$work/kept/link.pcx" ] || fail "import -o a link: the link is replaced: $(cat "$work/kept.txt")"
[ "$(identify -format '%m %wx%h' "$work/kept/real.pcx" 2>&1)" = "PCX 320x200" ] ||
  fail "import -o a link: the file it leads to is not the track: $(cat "$work/kept.txt")"
"$tool" import "$work/painted.png" -o "$work/kept/to-make.pcx" >"$work/kept.txt" 2>&1
[ -L "$work/kept/to-make.pcx" ] && [ -f "$work/kept/made.pcx" ] ||
  fail "import -o a link to a file not there yet: $(cat "$work/kept.txt"; ls -l "$work/kept")"
usage 1 "$work/kept/fifo.pcx: cannot write the track picture: not a regular file" import "$work/painted.png" -o "$work/kept/fifo.pcx"
[ -p "$work/kept/fifo.pcx" ] || fail "import -o a FIFO: it is no longer a FIFO"
"$tool" import "$work/painted.png" -o "$work/kept/t.pcx" >"$work/kept.txt" 2>&1 || fail "import -o t.pcx: $(cat "$work/kept.txt")"
[ "$(cat "$work/kept/t.pcx.new")" = "someone else's" ] || fail "import -o t.pcx: t.pcx.new is overwritten"
leftover=$(cd "$work/kept" && ls | grep -v -x -e real.pcx -e link.pcx -e to-make.pcx -e made.pcx -e fifo.pcx -e t.pcx -e t.pcx.new)
[ -z "$leftover" ] || fail "import left files beside the tracks: $leftover"
