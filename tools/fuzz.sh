#!/bin/bash
# Fuzzes the picture decoder, the key-script parser, the best-lap reader and
# the settings parser, each for SECONDS,
# built with clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer.
# Fails on any crash, hang (an input that takes over 10 s) or sanitizer report;
# the input that did it is left in build-fuzz/artifacts/.
#
#   tools/fuzz.sh SECONDS
#
# The corpus grows in build-fuzz/corpus/ from run to run; the seeds in
# fuzz/corpus/ and the committed pictures start it.
set -eu
usage="usage: tools/fuzz.sh SECONDS"
seconds=${1:-}
[[ "$seconds" =~ ^[1-9][0-9]*$ ]] || { echo "fuzz.sh: expected a number of seconds" >&2; echo "$usage" >&2; exit 2; }

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz
targets=(pcx_decode_fuzz key_script_fuzz best_lap_fuzz settings_fuzz)

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVANTREL_FUZZ=ON -DVANTREL_WINDOW=OFF -DVANTREL_SANITIZE=ON >/dev/null
cmake --build "$build" --target "${targets[@]}"

mkdir -p "$build/artifacts"
status=0
for target in "${targets[@]}"; do
  corpus=$build/corpus/$target
  mkdir -p "$corpus"
  extra=()
  case $target in
    pcx_decode_fuzz) cp "$root"/assets/*.pcx "$corpus/" ;;
    key_script_fuzz) extra=(-dict="$root/fuzz/key_script.dict") ;;
  esac
  echo "fuzz.sh: $target for $seconds s"
  # The first folder takes the new inputs; the committed seeds are only read.
  if ! "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" "${extra[@]}" \
      "$corpus" "$root/fuzz/corpus/$target" 2>"$build/$target.log"; then
    echo "fuzz.sh: $target failed; see $build/$target.log and $build/artifacts/" >&2
    tail -30 "$build/$target.log" >&2
    status=1
    continue
  fi
  grep -E '^stat::(number_of_executed_units|peak_rss_mb)|^Done' "$build/$target.log" || true
done
exit $status
