# Sourced by the window tests after tests/lib.sh: a virtual X server of the
# test's own (stopped with the test), and how to hold a key on it.

require Xvfb xdotool

# Xvfb picks a free display number and tells it on fd 3. It keeps running
# between programs instead of resetting as the last one leaves, which would
# turn away a program that connects in that moment.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail_now "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=:$(cat "$work/display")
# The test machine has no sound card: the window tests play their sound to
# SDL's dummy device, so the game has nothing to say about it. The sound's
# own test picks its drivers run by run.
export SDL_AUDIODRIVER=dummy

# Best laps the games keep, the player's own settings and pictures folder:
# all in the test's scratch folder, never the home.
export XDG_DATA_HOME=$work/data
export XDG_CONFIG_HOME=$work/config
unset XDG_PICTURES_DIR

# Under the sanitizers: the X, D-Bus and OpenGL libraries keep a few blocks to
# the end that are not ours to free; the game's own code is leak-checked by
# every headless test.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0

# The game reads its keys once a frame, so a key is seen only when it is held
# across one: hold each for a while, as a player does.
hold() { xdotool keydown "$1"; sleep "$2"; xdotool keyup "$1"; }

# Waits for the game's window to show, focuses it and sets $window; LOG is the
# program's stderr, shown if no window comes.
wait_for_window() {
  window=""
  # Up to 30 s: a busy machine starts a program slowly.
  for _ in $(seq 300); do
    window=$(xdotool search --onlyvisible --name '^Vantrel$' 2>/dev/null | head -1)
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || fail_now "no window titled Vantrel appeared: $(cat "$1")"
  xdotool windowfocus --sync "$window" 2>/dev/null
}
