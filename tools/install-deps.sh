#!/usr/bin/env bash
# Installs the Debian packages that Vantrel needs, those that are missing only:
#
#   tools/install-deps.sh play   building and playing the game (tools/play.sh)
#   tools/install-deps.sh web    that, and building and serving the page
#                                (tools/web.sh build, tools/web.sh)
#   tools/install-deps.sh [all]  everything, the tests' too (tools/test.sh)
#
# For the page it lets apt fetch Debian's source packages (the web build
# compiles zlib, libpng and giflib from them); for the tests it installs the
# browser tests' node modules from the committed package-lock.json. Run as
# root (or it asks sudo).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
what=${1:-all}
case $what in
  play | web | all) ;;
  *) echo "install-deps: unknown group '$what' (play, web or all)" >&2; exit 2 ;;
esac
packages=(
  g++ cmake ninja-build pkg-config  # the compiler and the build
  libsdl2-dev libx11-dev            # the window
  libpng-dev libgif-dev             # PNG pictures and GIF replays
  # The board server's libraries: it builds in the same tree as the game, and
  # the track tool prints the board's track key, so the tree needs them to build.
  # cpp-httplib is the board's client (submit, top, ghost).
  libmicrohttpd-dev nlohmann-json3-dev libsqlite3-dev libpq-dev libsodium-dev libcpp-httplib-dev
  prometheus-cpp-dev                # the board's metrics for Prometheus
  libsystemd-dev                    # the board's readiness and watchdog under systemd
  libcurl4-openssl-dev              # the desktop game's link to a board
)
[ "$what" = play ] || packages+=(
  emscripten dpkg-dev               # the web build (dpkg-dev: apt-get source for its libraries)
)
[ "$what" != all ] || packages+=(
  libmpfr-dev                       # the tests' correctly rounded sine and cosine
  googletest libgtest-dev libbenchmark-dev  # tests and benchmarks
  clang libclang-rt-14-dev          # the fuzzers (libFuzzer)
  xvfb xauth xdotool x11-apps imagemagick  # window tests on a virtual X server
  lintian desktop-file-utils man-db bsdextrautils  # the package and its checks
  chromium                          # the browser tests
  postgresql sqlite3                # the board's tests: a store of their own, a hand on it
  prometheus                        # the board's tests: promtool checks its metrics
  nginx openssl                     # the board behind a real proxy: its tests, bench/board_scale.sh
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# node and npm come as Debian's nodejs and npm, or as one nodejs package that
# carries npm itself; either will do, so ask for the programs, not the packages.
# node serves the page; npm installs the browser tests' modules.
if [ "$what" != play ]; then
  command -v node >/dev/null || missing+=(nodejs)
fi
if [ "$what" = all ]; then
  command -v npm >/dev/null || missing+=(npm)
fi

as_root=()
[ "$(id -u)" = 0 ] || as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive

# Source packages: the same Debian archives as the binary ones, as deb-src
# entries in files of our own.
update=0
sources=/etc/apt/sources.list.d/vantrel-deb-src
if [ "$what" != play ] && [ ! -f "$sources.sources" ] && [ ! -f "$sources.list" ]; then
  deb822=$(for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /(^|\n)Types:[^\n]*deb/ && /debian/ { sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f"
  done)
  oneline=
  [ ! -f /etc/apt/sources.list ] ||
    oneline=$(sed -n 's/^deb \(.*debian.*\)$/deb-src \1/p' /etc/apt/sources.list)
  header="# Source packages for the web build (tools/web.sh), from tools/install-deps.sh."
  if [ -n "$deb822" ]; then
    printf '%s\n%s\n' "$header" "$deb822" | "${as_root[@]}" tee "$sources.sources" >/dev/null
  fi
  if [ -n "$oneline" ]; then
    printf '%s\n%s\n' "$header" "$oneline" | "${as_root[@]}" tee "$sources.list" >/dev/null
  fi
  if [ -n "$deb822$oneline" ]; then
    echo "install-deps: Debian's source packages enabled in $sources.*"
    update=1
  fi
fi

if [ ${#missing[@]} != 0 ] || [ $update = 1 ]; then
  "${as_root[@]}" apt-get update -q
fi
if [ ${#missing[@]} != 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  # The servers among them (nginx, PostgreSQL) are for the tests, which start
  # their own on loopback: installing them starts none, so no nginx comes up
  # on every address's port 80. Debian's way: a policy-rc.d that says no, for
  # the length of the install, where the machine has none of its own.
  policy=/usr/sbin/policy-rc.d
  if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\n# tools/install-deps.sh: no service started while it installs\nexit 101\n' |
      "${as_root[@]}" tee "$policy" >/dev/null
    "${as_root[@]}" chmod 755 "$policy"
    trap '"${as_root[@]}" rm -f "$policy"' EXIT
  fi
  "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The browser tests' node modules, exactly as locked; playwright-core drives the
# system's Chromium and downloads no browser of its own.
stamp=$root/node_modules/.vantrel-package-lock.json
if [ "$what" = all ] && ! cmp -s "$root/package-lock.json" "$stamp" 2>/dev/null; then
  echo "install-deps: npm ci"
  (cd "$root" && npm ci --no-audit --no-fund --loglevel=error)
  cp "$root/package-lock.json" "$stamp"
fi
