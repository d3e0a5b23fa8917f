#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once as built for
# play, once under AddressSanitizer and UndefinedBehaviorSanitizer, then the
# fuzzers for a bounded time.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
fuzz_seconds=${VANTREL_FUZZ_SECONDS:-20}
"$root/tools/install-deps.sh" all

echo "== tests"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j "$jobs"
(cd "$root/build" && ctest --output-on-failure -j "$jobs")

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S "$root" -B "$root/build-sanitize" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DVANTREL_SANITIZE=ON >/dev/null
cmake --build "$root/build-sanitize" -j "$jobs"
(cd "$root/build-sanitize" && ctest --output-on-failure -j "$jobs")

echo "== the web build: the runner under node, the page in Chromium"
"$root/tools/web.sh" test

echo "== fuzzers, $fuzz_seconds s each"
"$root/tools/fuzz.sh" "$fuzz_seconds"
