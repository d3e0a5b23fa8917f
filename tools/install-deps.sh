#!/usr/bin/env bash
# Installs the Debian packages that building, playing and testing Vantrel need,
# those that are missing only. Run as root (or it asks sudo).
set -eu
packages=(
  g++ cmake ninja-build pkg-config  # the compiler and the build
  libsdl2-dev libx11-dev            # the window
  libpng-dev libgif-dev             # PNG pictures and GIF replays
  googletest libgtest-dev libbenchmark-dev  # tests and benchmarks
  clang libclang-rt-14-dev          # the fuzzers (libFuzzer)
  xvfb xauth xdotool x11-apps imagemagick  # window tests on a virtual X server
  dpkg-dev lintian desktop-file-utils man-db bsdextrautils  # the package and its checks
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} = 0 ] && exit 0
echo "install-deps: installing ${missing[*]}"
as_root=()
[ "$(id -u)" = 0 ] || as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
