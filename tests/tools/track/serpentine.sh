# The one-texel serpentine: a texel of road snaking over the whole map, a
# texel of wall between its rows (tests/trackcheck/test_tracks.h draws the
# same), painted in the colour key into PNG. Sourced by the track tool's test
# and its timing; needs ImageMagick's convert.
# Usage: paint_serpentine FILE.png
paint_serpentine() {
  local draw="rectangle 2,181 196,182 point 196,180 rectangle 2,3 2,182" k y
  for ((k = 0, y = 179; y >= 3; k++, y -= 2)); do
    draw+=" rectangle $((y == 3 ? 2 : 4)),$y 196,$y"
    ((y > 3)) && draw+=" point $((k % 2 == 0 ? 4 : 196)),$((y - 1))"
  done
  convert -size 200x200 xc:'#0000FF' +antialias -fill '#808080' -draw "$draw" \
    -fill '#000000' -draw 'rectangle 74,181 76,182' "$1"
}
