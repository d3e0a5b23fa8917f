#!/bin/bash
# The runner built for node replays every golden run to the same trace, the
# same checksums of every frame and the same kept pictures as the native
# runner that wrote them: the WebAssembly build computes the very frames.
# Usage: node_runner_golden_test.sh WEB_BUILD_DIR SOURCE_DIR
. "$(dirname "$0")/../lib.sh"
runner=$build/vantrel-replay.js
golden=$source/tests/golden
[ -f "$runner" ] || fail_now "no runner at $runner"

# The first line where two files part, as "line N".
first_difference() {
  cmp "$1" "$2" 2>&1 | sed -n 's/.*line \([0-9]*\).*/line \1/p; s/.*EOF on \([^ ]*\).*/the end of \1/p'
}

status=0
runs=0
while read -r name keys frames options; do
  [ -n "$name" ] && [ "${name:0:1}" != "#" ] || continue
  runs=$((runs + 1))
  pngs=()
  for picture in "$golden/pictures/$name"-*.png; do
    frame=$(basename "$picture" .png)
    frame=$((10#${frame##*-}))
    pngs+=(--png "$frame:$work/$(basename "$picture")")
  done
  # From an empty folder, so the built-in pictures are the ones drawn.
  mkdir -p "$work/$name"
  # shellcheck disable=SC2086 # the options are words
  if ! (cd "$work/$name" && node "$runner" --keys "$source/$keys" --frames "$frames" $options \
      --trace trace.csv --sums sums "${pngs[@]}" 2>"$work/$name.log"); then
    echo "$name: the node runner failed: $(tail -1 "$work/$name.log")"
    status=1
    continue
  fi
  bad=0
  if ! cmp -s "$work/$name/trace.csv" "$golden/$name.trace.csv"; then
    line=$(first_difference "$work/$name/trace.csv" "$golden/$name.trace.csv")
    echo "$name: the trace differs from the golden one from $line (frame $(( ${line#line } - 2 ))):"
    echo "  node:   $(sed -n "${line#line }p" "$work/$name/trace.csv")"
    echo "  native: $(sed -n "${line#line }p" "$golden/$name.trace.csv")"
    bad=1
  fi
  if ! cmp -s "$work/$name/sums" "$golden/$name.sums"; then
    line=$(first_difference "$work/$name/sums" "$golden/$name.sums")
    echo "$name: the checksums differ from the golden ones from $line:" \
      "$(sed -n "${line#line }p" "$work/$name/sums")"
    bad=1
  fi
  for picture in "$golden/pictures/$name"-*.png; do
    cmp -s "$work/$(basename "$picture")" "$picture" ||
      { echo "$name: $(basename "$picture") differs from the golden picture"; bad=1; }
  done
  [ $bad = 1 ] && status=1 ||
    echo "$name: trace, checksums and $((${#pngs[@]} / 2)) pictures identical to the golden run"
done <"$golden/runs.txt"
[ $runs -gt 0 ] || fail_now "no runs in $golden/runs.txt"
exit $status
