#!/bin/bash
# The installed game: `cmake --install` into a scratch prefix puts every
# program, picture, the desktop entry, the icon at each size and the manual
# pages where a desktop and man look for them, and the programs run from
# there: the runner replays a drive with the installed pictures exactly as
# the build tree's does, and finds its window twin beside it. The manual
# pages format without a warning and name every option the programs take.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR
. "$(dirname "$0")/lib.sh"
require desktop-file-validate man identify

prefix="$work/prefix with space"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  fail_now "cmake --install failed: $(tail -3 "$work/install.log")"

# ---- Files ---------------------------------------------------------------------

programs=(vantrel-replay vantrel-mkassets)
[ -x "$build/vantrel" ] && programs+=(vantrel vantrel-replay-window)
[ -x "$build/tools/vantrel-track" ] && programs+=(vantrel-track)
[ -x "$build/board/vantrel-board" ] && programs+=(vantrel-board)
for p in "${programs[@]}"; do
  [ -x "$prefix/bin/$p" ] || fail "bin/$p is missing"
done
for f in cars.pcx track1.pcx; do
  cmp -s "$source/assets/$f" "$prefix/share/vantrel/$f" || fail "share/vantrel/$f is not the game's picture"
done
desktop=$prefix/share/applications/vantrel.desktop
if [ -f "$desktop" ]; then
  desktop-file-validate "$desktop" >"$work/desktop.log" 2>&1 || fail "desktop entry: $(head -1 "$work/desktop.log")"
  grep -qx 'Categories=Game;ArcadeGame;' "$desktop" || fail "desktop entry: categories are not Game;ArcadeGame;"
  grep -qx 'Icon=vantrel' "$desktop" || fail "desktop entry: the icon is not vantrel"
else
  fail "share/applications/vantrel.desktop is missing"
fi
for size in 16 24 32 48 64 128 256; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/vantrel.png
  got=$(identify -format '%m %wx%h %A' "$icon" 2>/dev/null)
  [ "$got" = "PNG ${size}x${size} True" ] || fail "icon ${size}x${size}: '$got', expected a ${size}x${size} PNG with alpha"
done

# ---- Manual pages ----------------------------------------------------------------

# page NAME: the installed page, formatted; troff's warnings in $work/NAME.warn.
page() {
  local gz=$prefix/share/man/man6/$1.6.gz
  [ -f "$gz" ] || { fail "share/man/man6/$1.6.gz is missing"; return 1; }
  LC_ALL=C.UTF-8 MANWIDTH=100 man --warnings -l "$gz" 2>"$work/$1.warn" | col -b >"$work/$1.txt"
  [ -s "$work/$1.warn" ] && fail "$1.6: $(head -1 "$work/$1.warn")"
  for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS"; do
    grep -q "^$section" "$work/$1.txt" || fail "$1.6 has no $section section"
  done
  return 0
}
# Every long option a program's --help lists is in its page.
options_in_page() {
  local name=$1 help=$2
  for option in $(grep -o -- '--[a-z][a-z-]*' <<<"$help" | sort -u); do
    grep -q -- "$option" "$work/$name.txt" || fail "$name.6 does not mention $option"
  done
}
page vantrel && [ -x "$prefix/bin/vantrel" ] && options_in_page vantrel "$("$prefix/bin/vantrel" --help)"
page vantrel-mkassets
[ -x "$build/tools/vantrel-track" ] && page vantrel-track &&
  options_in_page vantrel-track "$("$prefix/bin/vantrel-track" --help)"
[ -x "$build/board/vantrel-board" ] && page vantrel-board &&
  options_in_page vantrel-board "$("$prefix/bin/vantrel-board" --help)"
# The API's JSON is shown as sent, quotes and all.
if [ -x "$build/board/vantrel-board" ]; then
  for body in '{"name": "..."}' '{"name", "token"}' '{"track": KEY, "keys": SCRIPT}' '{"name"}' \
    '{"error": "one line"}'; do
    tr -s ' \n' ' ' <"$work/vantrel-board.txt" | grep -qF -- "$body" ||
      fail "vantrel-board.6 does not show $body"
  done
fi
page vantrel-replay && options_in_page vantrel-replay "$("$prefix/bin/vantrel-replay" --help)"
[ -L "$prefix/share/man/man6/vantrel-replay-window.6.gz" ] || [ ! -x "$build/vantrel" ] ||
  fail "vantrel-replay-window has no manual page"

# The board's service names the installed program, runs as a user of its own
# with its database in /var/lib/vantrel-board, and nothing enables it.
if [ -x "$build/board/vantrel-board" ]; then
  unit=$prefix/lib/systemd/system/vantrel-board.service
  if [ -f "$unit" ]; then
    # The prefix has a space: each path a word of its own in double quotes,
    # as systemd splits a command line.
    grep -qx "ExecStart=\"$prefix/bin/vantrel-board\" serve --config \"$prefix/etc/vantrel-board/board.conf\"" "$unit" ||
      fail "the board's service does not run the installed board: $(grep '^ExecStart=' "$unit")"
    [ -f "$prefix/etc/vantrel-board/board.conf" ] || fail "etc/vantrel-board/board.conf is missing"
    grep -qx 'DynamicUser=yes' "$unit" || fail "the board's service does not run as a user of its own"
    grep -qx 'StateDirectory=vantrel-board' "$unit" || fail "the board's service keeps no state folder"
    [ -z "$(find "$prefix" -path '*wants*' -name 'vantrel-board*')" ] || fail "the board's service is enabled by the install"
    # Ready when it says so, healthy before it counts as started, watched,
    # and started again for as long as its database takes to come back.
    for setting in 'CapabilityBoundingSet=' 'UMask=0077' 'SystemCallFilter=@system-service' \
      'After=network.target postgresql.service' 'Type=notify' 'WatchdogSec=30' \
      "ExecStartPost=\"$prefix/bin/vantrel-board\" health --config \"$prefix/etc/vantrel-board/board.conf\" --wait 60" \
      'Restart=on-failure' 'RestartSec=5s' 'StartLimitIntervalSec=0'; do
      grep -qx -- "$setting" "$unit" || fail "the board's service lacks $setting"
    done
    # systemd's own reading of the unit as installed, through the prefix's
    # space: every line known, every program there (its manual page found
    # where this install put it).
    if command -v systemd-analyze >/dev/null; then
      verified=$(MANPATH=$prefix/share/man systemd-analyze verify "$unit" 2>&1) ||
        fail "systemd-analyze verify refuses the board's service: $verified"
      [ -z "$verified" ] || fail "systemd-analyze verify warns of the board's service: $verified"
    fi
    # systemd's own measure of what the service is exposed to, where it can
    # be taken offline: 3 or less ("OK").
    if exposure=$(systemd-analyze security --offline=yes "$unit" 2>/dev/null |
      sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p') && [ -n "$exposure" ]; then
      awk -v e="$exposure" 'BEGIN { exit !(e <= 3.0) }' ||
        fail "the board's service is exposed at $exposure (systemd-analyze security), above 3"
    fi
  else
    fail "lib/systemd/system/vantrel-board.service is missing"
  fi
fi

# ---- Running the installed programs ------------------------------------------------

if [ -x "$prefix/bin/vantrel" ]; then
  version=$("$prefix/bin/vantrel" --version 2>&1)
  [ "$version" = "vantrel $(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")" ] ||
    fail "installed vantrel --version says '$version'"
fi

# A replay with the installed pictures, from another folder, is the build
# tree's replay to the byte.
mkdir "$work/elsewhere"
(cd "$work/elsewhere" &&
  "$prefix/bin/vantrel-replay" --assets "$prefix/share/vantrel" --keys "$source/tests/runs/lap.keys" \
    --frames 400 --sums installed.sums 2>err) || fail "installed runner: $(head -1 "$work/elsewhere/err")"
"$build/tools/vantrel-replay" --assets "$source/assets" --keys "$source/tests/runs/lap.keys" \
  --frames 400 --sums "$work/built.sums" 2>/dev/null
cmp -s "$work/built.sums" "$work/elsewhere/installed.sums" ||
  fail "the installed runner's replay differs from the build tree's"

# The runner hands a window to its twin beside it: with no display the twin
# itself answers, saying so.
if [ -x "$build/vantrel" ]; then
  env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/vantrel-replay" --window --frames 1 >/dev/null 2>"$work/twin.err"
  grep -q "beside this program" "$work/twin.err" && fail "installed runner cannot find its window twin: $(head -1 "$work/twin.err")"
fi

# The installed game, started from a folder with no pictures, reads the
# installed ones: a broken one there is named by its installed path.
if [ -x "$prefix/bin/vantrel" ] && command -v Xvfb >/dev/null; then
  . "$tests/xvfb.sh"
  cp "$prefix/share/vantrel/track1.pcx" "$work/track1.pcx"
  head -c 1000 "$work/track1.pcx" >"$prefix/share/vantrel/track1.pcx"
  mkdir -p "$work/empty"
  (cd "$work/empty" && exec "$prefix/bin/vantrel" 2>"$work/game.err") &
  game=$!
  wait_for_window "$work/game.err"
  kill -TERM $game
  wait $game || fail "installed game: exit status $? after SIGTERM: $(head -1 "$work/game.err")"
  grep -q "^$prefix/bin/../share/vantrel/track1.pcx: \|^$prefix/share/vantrel/track1.pcx: " "$work/game.err" ||
    fail "installed game did not read its installed track: '$(head -2 "$work/game.err")'"
  cp "$work/track1.pcx" "$prefix/share/vantrel/track1.pcx"
  kill $xvfb_pid 2>/dev/null
fi

[ $failed = 0 ] && echo "install: all checks passed"
