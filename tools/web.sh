#!/usr/bin/env bash
# The game in a web page, and the runner for node, built with Debian's
# emscripten into build-web/:
#
#   tools/web.sh          builds, then serves the page on 127.0.0.1 for playing,
#                         with a board of its own (vantrel-board serve --site)
#   tools/web.sh build    only builds: the page in build-web/site/, the runner
#                         as build-web/vantrel-replay.js
#   tools/web.sh test     builds, then runs the web tests (the runner under node
#                         against the golden runs, the page in Chromium)
#
# The runner writes PNG and GIF pictures, so it needs zlib, libpng and giflib
# compiled for WebAssembly too: they are built from Debian's source packages,
# fetched once with apt-get source into build-web/sources/.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-web
usage="usage: tools/web.sh [build | test]"
what=${1:-play}
case $what in
  play | build | test) ;;
  *) echo "web.sh: unknown command '$what'" >&2; echo "$usage" >&2; exit 2 ;;
esac
# Building and serving the page needs less than its tests.
if [ "$what" = test ]; then "$root/tools/install-deps.sh" all; else "$root/tools/install-deps.sh" web; fi

# Emscripten works from its packaged cache, offline; its tools need Debian's
# own node modules (acorn) whichever node runs them.
export NODE_PATH=/usr/share/nodejs EM_FROZEN_CACHE=1
jobs=$(nproc)
[ "$jobs" -le 8 ] || jobs=8
deps=$build/deps
mkdir -p "$build/sources" "$deps/build"

# The source of Debian package PACKAGE, unpacked once into build-web/sources/;
# prints its folder. From the release itself, whose sources every mirror keeps.
debian_source() {
  local package=$1 folder
  folder=$(find "$build/sources" -maxdepth 1 -type d -name "$package-*" | head -1)
  if [ -z "$folder" ]; then
    local release
    release=$(. /etc/os-release && echo "$VERSION_CODENAME")
    echo "web.sh: fetching the source of $package" >&2
    (cd "$build/sources" && apt-get source -q "$package/$release" >/dev/null 2>"$package.log") || {
      echo "web.sh: apt-get source $package/$release failed:" >&2
      cat "$build/sources/$package.log" >&2
      return 1
    }
    folder=$(find "$build/sources" -maxdepth 1 -type d -name "$package-*" | head -1)
  fi
  echo "$folder"
}

# Each library is built once into build-web/deps/, with a stamp when done.
build_zlib() {
  local src work=$deps/build/zlib
  src=$(debian_source zlib) || return 1
  rm -rf "$work" && cp -a "$src" "$work" || return 1
  (cd "$work" && emconfigure ./configure --static --prefix="$deps" && emmake make -j"$jobs" libz.a &&
    emmake make install) >"$deps/zlib.log" 2>&1
}
build_libpng() {
  local src
  src=$(debian_source libpng1.6) || return 1
  (emcmake cmake -S "$src" -B "$deps/build/libpng" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON \
    -DSKIP_INSTALL_FILES=ON -DZLIB_LIBRARY="$deps/lib/libz.a" -DZLIB_INCLUDE_DIR="$deps/include" \
    -DCMAKE_INSTALL_PREFIX="$deps" &&
    cmake --build "$deps/build/libpng" -j"$jobs" && cmake --install "$deps/build/libpng") \
    >"$deps/libpng.log" 2>&1
}
build_giflib() {
  local src work=$deps/build/giflib
  src=$(debian_source giflib) || return 1
  rm -rf "$work" && cp -a "$src" "$work" || return 1
  (cd "$work" && emmake make -j"$jobs" CC=emcc AR=emar libgif.a &&
    mkdir -p "$deps/lib" "$deps/include" && cp libgif.a "$deps/lib/" &&
    cp gif_lib.h "$deps/include/") >"$deps/giflib.log" 2>&1
}
for library in zlib libpng giflib; do
  [ -f "$deps/$library.done" ] && continue
  echo "web.sh: building $library for WebAssembly"
  if ! "build_$library"; then
    echo "web.sh: building $library failed; the end of $deps/$library.log:" >&2
    tail -20 "$deps/$library.log" >&2 2>/dev/null
    exit 1
  fi
  touch "$deps/$library.done"
done

echo "web.sh: building the page and the runner in $build"
emcmake cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DVANTREL_WINDOW=OFF -DVANTREL_PAGE=ON -DVANTREL_NATIVE_RUNNER="$root/build/tools/vantrel-replay" \
  -DZLIB_LIBRARY="$deps/lib/libz.a" -DZLIB_INCLUDE_DIR="$deps/include" \
  -DPNG_LIBRARY="$deps/lib/libpng16.a" -DPNG_PNG_INCLUDE_DIR="$deps/include" \
  -DGIF_LIBRARY="$deps/lib/libgif.a" -DGIF_INCLUDE_DIR="$deps/include" >"$build/configure.log" 2>&1 || {
  cat "$build/configure.log" >&2
  exit 1
}
cmake --build "$build" -j"$jobs"

case $what in
  build) ;;
  test)
    # The web tests compare with the native runner of the normal build.
    cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$root/build" --target vantrel-replay
    (cd "$build" && ctest --output-on-failure -j4)
    ;;
  play)
    # The page with a board of its own on one origin: the board serves the
    # site beside its API, its laps in build-web/board.sqlite. VANTREL_PORT
    # picks the port; without it the system picks a free one. VANTREL_BOARD
    # names another vantrel-board; with none built the page is served alone
    # and plays without a board.
    board=${VANTREL_BOARD:-$root/build/board/vantrel-board}
    if [ -z "${VANTREL_BOARD:-}" ] && [ -f "$root/board/CMakeLists.txt" ]; then
      cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null &&
        cmake --build "$root/build" --target vantrel-board
    fi
    if [ -x "$board" ]; then
      echo "web.sh: the page and its board at the address below (Ctrl+C stops them)"
      exec "$board" serve --site "$build/site" --db "$build/board.sqlite" \
        --listen "127.0.0.1:${VANTREL_PORT:-0}"
    fi
    echo "web.sh: no board at $board: the page is served alone, without a board"
    exec node "$root/tools/serve.mjs" "$build/site" "${VANTREL_PORT:-0}"
    ;;
esac
