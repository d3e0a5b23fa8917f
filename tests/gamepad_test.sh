#!/usr/bin/env bash
# Gamepads in the window, through SDL's virtual joystick, plugged in and out
# while it runs (tests/programs/gamepad_drive.cpp does the driving).
set -u
build=$(cd "$1" && pwd)
program=$build/tests/gamepad_drive
work=$(mktemp -d)
xvfb_pid=""
trap 'kill $xvfb_pid 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

[ -x "$program" ] || { echo "no window programs built; skipped"; exit 77; }
. "$(dirname "$0")/xvfb.sh"
"$program" 2>"$work/err" || fail "$(cat "$work/err")"
