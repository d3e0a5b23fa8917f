#!/usr/bin/env bash
# Builds the Debian package: vantrel_VERSION_ARCH.deb in build-package/.
# The programs go to /usr/games and their pictures to /usr/share/vantrel, as
# Debian keeps games; `apt install ./build-package/vantrel_*.deb` installs it.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build-package}
"$root/tools/install-deps.sh"
cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_BINDIR=games >/dev/null
cmake --build "$out" -j "$(nproc)"
(cd "$out" && cpack -G DEB -B "$out" >/dev/null)
ls "$out"/vantrel_*.deb
