#!/usr/bin/env bash
# Gamepads in the window, through SDL's virtual joystick, plugged in and out
# while it runs (tests/desktop/gamepad_drive.cpp does the driving).
. "$(dirname "$0")/../lib.sh"
program=$build/tests/gamepad_drive
xvfb_pid=""

[ -x "$program" ] || skip "no window programs built"
. "$tests/xvfb.sh"
"$program" 2>"$work/err" || fail_now "$(cat "$work/err")"
