#!/usr/bin/env bash
# Installs what playing needs and is missing, builds the game in build-play/
# (the game alone: no tests, no page), and starts it.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-deps.sh" play
cmake -S "$root" -B "$root/build-play" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVANTREL_NATIVE_TESTS=OFF >/dev/null
cmake --build "$root/build-play" --target vantrel
exec "$root/build-play/vantrel"
