#!/bin/bash
# vantrel-mkicon: the icon at every usual size, a rounded tile whose corners
# are see-through with the red car on the ice in the middle; a picture it
# cannot read or a folder it cannot make is one line and status 1.
# Usage: icon_test.sh BUILD_DIR SOURCE_DIR
. "$(dirname "$0")/../../lib.sh"
mkicon=$build/tools/icon/vantrel-mkicon
require convert

"$mkicon" "$source/assets/cars.pcx" "$work/icons" 2>"$work/err" || fail "exit status $?: $(head -1 "$work/err")"
# pixel SIZE X Y: the icon's pixel as ImageMagick's srgba(...) text.
pixel() { convert "$work/icons/$1x$1/apps/vantrel.png" -format "%[pixel:p{$2,$3}]" info: 2>/dev/null; }
for size in 16 24 32 48 64 128 256; do
  last=$((size - 1)) mid=$((size / 2))
  for corner in "0 0" "$last 0" "0 $last" "$last $last"; do
    case $(pixel $size $corner) in
    srgba\(*,*,*,0\)) ;;
    *) fail "${size}x${size}: corner ($corner) is not see-through: $(pixel $size $corner)" ;;
    esac
  done
  case $(pixel $size $mid $mid) in
  srgba\(*,1\) | srgb\(*) ;;  # opaque
  *) fail "${size}x${size}: the middle is not opaque: $(pixel $size $mid $mid)" ;;
  esac
done
# The car's red body shows on the large icon.
reds=$(convert "$work/icons/256x256/apps/vantrel.png" -alpha off -fill white -fuzz 20% \
  +opaque '#FF0000' -fill black -opaque white -format '%[fx:int(mean*w*h)]' info: 2>/dev/null)
[ "${reds:-0}" -gt 1000 ] || fail "256x256: hardly any of the car's red: ${reds:-none} pixels"

# Errors: one line naming what, status 1.
"$mkicon" "$work/missing.pcx" "$work/out" 2>"$work/err1"
status=$?
[ $status = 1 ] || fail "a missing picture: status $status"
[ "$(wc -l <"$work/err1")" = 1 ] && grep -q "^vantrel-mkicon: .*missing.pcx: cannot read" "$work/err1" ||
  fail "a missing picture: '$(cat "$work/err1")'"
: >"$work/file"
"$mkicon" "$source/assets/cars.pcx" "$work/file/icons" 2>"$work/err2"
status=$?
[ $status = 1 ] && grep -q "cannot make the folder" "$work/err2" || fail "an output folder under a file: status $status, '$(cat "$work/err2")'"
"$mkicon" 2>/dev/null
[ $? = 2 ] || fail "no arguments: not status 2"

[ $failed = 0 ] && echo "icon: all checks passed"
