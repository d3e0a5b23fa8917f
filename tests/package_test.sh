#!/bin/bash
# The Debian package, as tools/package.sh makes it: lintian finds no error
# or warning in it; unpacked into a scratch root it holds the games in
# /usr/games, the pictures in /usr/share/vantrel, the desktop entry, the
# icons and the manual pages, and depends on Debian's SDL2, libpng and giflib;
# the runner unpacked there replays a drive with the packaged pictures
# exactly as the build tree's does.
# Usage: package_test.sh BUILD_DIR SOURCE_DIR
. "$(dirname "$0")/lib.sh"
# The package is made once, from the build for play, as it was built (packing
# strips the programs); the sanitizer build has nothing to add to it.
grep -q '^VANTREL_SANITIZE:BOOL=ON' "$build/CMakeCache.txt" && skip "the package is made from the build for play"
[ -x "$build/vantrel" ] || skip "a build without the window makes no package"
require lintian dpkg-deb cpack

"$source/tools/package.sh" --built "$build" "$work/build" >"$work/package.log" 2>&1 ||
  fail_now "tools/package.sh failed: $(tail -3 "$work/package.log")"
deb=$(ls "$work"/build/vantrel_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || fail_now "no vantrel_*.deb was made"

# lintian's errors and warnings; its notes on how it was run are not about the package.
lintian --fail-on none "$deb" 2>&1 | grep -E '^[EW]: ' >"$work/lintian.txt"
[ -s "$work/lintian.txt" ] && fail "lintian: $(head -3 "$work/lintian.txt" | tr '\n' ' ')"

depends=$(dpkg-deb -f "$deb" Depends)
for library in libsdl2-2.0-0 libpng16-16 libgif7; do
  grep -q "$library" <<<"$depends" || fail "does not depend on $library: $depends"
done
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "section is not games"

root=$work/root
dpkg -x "$deb" "$root"
for f in usr/games/vantrel usr/games/vantrel-replay usr/games/vantrel-replay-window \
  usr/games/vantrel-mkassets usr/share/vantrel/cars.pcx usr/share/vantrel/track1.pcx \
  usr/share/applications/vantrel.desktop usr/share/icons/hicolor/48x48/apps/vantrel.png \
  usr/share/man/man6/vantrel.6.gz usr/share/man/man6/vantrel-replay.6.gz \
  usr/share/doc/vantrel/copyright usr/share/doc/vantrel/changelog.gz; do
  [ -e "$root/$f" ] || fail "/$f is not in the package"
done
[ -x "$build/tools/vantrel-track" ] && { [ -x "$root/usr/games/vantrel-track" ] || fail "/usr/games/vantrel-track is not in the package"; }
if [ -x "$build/board/vantrel-board" ]; then
  for f in usr/games/vantrel-board usr/share/man/man6/vantrel-board.6.gz usr/lib/systemd/system/vantrel-board.service; do
    [ -e "$root/$f" ] || fail "/$f is not in the package"
  done
  # The settings the service reads, the operator's: a conffile, and one the board takes.
  grep -q 'serve --config /etc/vantrel-board/board.conf$' "$root/usr/lib/systemd/system/vantrel-board.service" ||
    fail "the packaged service does not read /etc/vantrel-board/board.conf"
  [ -f "$root/etc/vantrel-board/board.conf" ] || fail "/etc/vantrel-board/board.conf is not in the package"
  dpkg-deb -e "$deb" "$work/conffiles-control"
  grep -qx /etc/vantrel-board/board.conf "$work/conffiles-control/conffiles" ||
    fail "/etc/vantrel-board/board.conf is not a conffile"
  printf 'no-such-setting = 1\n' | cat "$root/etc/vantrel-board/board.conf" - >"$work/board.conf"
  lines=$(wc -l <"$work/board.conf")
  "$build/board/vantrel-board" serve --config "$work/board.conf" >/dev/null 2>"$work/conf.err"
  grep -q "^$work/board.conf:$lines: no setting 'no-such-setting'" "$work/conf.err" ||
    fail "the packaged settings do not read as the board's: $(cat "$work/conf.err")"
  grep -q '^ExecStart=/usr/games/vantrel-board serve ' "$root/usr/lib/systemd/system/vantrel-board.service" ||
    fail "the packaged service does not run /usr/games/vantrel-board"
  # Disabled until a person enables it: no link to it, and no script that makes one.
  [ -z "$(find "$root" -path '*wants*')" ] || fail "the package enables the board's service"
  dpkg-deb -e "$deb" "$work/control"
  [ ! -e "$work/control/postinst" ] || ! grep -q 'enable' "$work/control/postinst" ||
    fail "the package's postinst enables a service"
fi

"$root/usr/games/vantrel-replay" --assets "$root/usr/share/vantrel" --keys "$source/tests/runs/lap.keys" \
  --frames 300 --sums "$work/packaged.sums" 2>"$work/run.err" || fail "packaged runner: $(head -1 "$work/run.err")"
"$build/tools/vantrel-replay" --assets "$source/assets" --keys "$source/tests/runs/lap.keys" \
  --frames 300 --sums "$work/built.sums" 2>/dev/null
cmp -s "$work/built.sums" "$work/packaged.sums" || fail "the packaged runner's replay differs from the build tree's"

[ $failed = 0 ] && echo "package: all checks passed"
