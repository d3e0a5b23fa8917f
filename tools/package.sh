#!/usr/bin/env bash
# Builds the Debian package: vantrel_VERSION_ARCH.deb in build-package/.
# The programs go to /usr/games and their pictures to /usr/share/vantrel, as
# Debian keeps games; `apt install ./build-package/vantrel_*.deb` installs it.
#
#   tools/package.sh [OUT]               a release build of its own in OUT, packed
#   tools/package.sh --built BUILD OUT   packs a tree already built in BUILD, into OUT
#                                        (the tests pack the tree they built)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" = --built ]; then
  [ $# = 3 ] || { echo "package: --built takes a build folder and a folder for the package" >&2; exit 2; }
  built=$2 out=$3
  [ -f "$built/CPackConfig.cmake" ] || { echo "package: $built is no configured build" >&2; exit 2; }
  mkdir -p "$out"
else
  out=${1:-$root/build-package}
  built=$out
  "$root/tools/install-deps.sh"
  cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
  cmake --build "$out" -j "$(nproc)"
fi
(cd "$built" && cpack -G DEB --config "$built/CPackConfig.cmake" -B "$out" >/dev/null)
ls "$out"/vantrel_*.deb
