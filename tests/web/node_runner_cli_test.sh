#!/bin/bash
# The runner built for node takes the same options as the native one and
# answers the same: for each command line below, both run from empty folders
# of their own, and their exit status, what they print and every file they
# write are the same, byte for byte.
# Usage: node_runner_cli_test.sh WEB_BUILD_DIR SOURCE_DIR (VANTREL_NATIVE_RUNNER
# names the native runner; without one the test is skipped)
. "$(dirname "$0")/../lib.sh"
node_runner=$build/vantrel-replay.js
native_runner=${VANTREL_NATIVE_RUNNER:-}
[ -f "$node_runner" ] || fail_now "no runner at $node_runner"
[ -x "$native_runner" ] || skip "no native runner ($native_runner)"
printf '0 +up\n3 +sideways\n' >"$work/bad.keys"
# A drive straight on, and the lap's first turns: the golden test has the rest.
printf '0 +up\n40 -up +down\n52 -down\n90 +esc\n' >"$work/short.keys"
# Pipes with no writer, where a file is read: refused at once, never waited on.
mkfifo "$work/pipe" && mkdir "$work/piped" && mkfifo "$work/piped/cars.pcx" ||
  { echo "node runner cli: cannot make a pipe" >&2; exit 1; }

cases=(
  "--help"
  "--frames"
  "--frames many"
  "--bogus"
  "--keys missing.keys"
  "--keys $work/bad.keys"
  "--keys $work/short.keys --frames 200 --trace t.csv --sums s.txt --dump frames --png 5:a.png --png 60:b.png"
  "--keys $source/tests/runs/lap.keys --frames 150 --gif lap.gif --scale 2 --aspect --png 149:c.png"
  "--assets $work/nowhere --frames 2 --trace t.csv"
  "--frames 3 --png 7:late.png"
  "--frames 3 --trace $work/no/such/folder/t.csv"
  "--keys $work/pipe --frames 2"
  "--ghost $work/pipe --frames 2"
  "--track $work/pipe --frames 2"
  "--assets $work/piped --frames 2 --png 1:p.png"
)

status=0
for args in "${cases[@]}"; do
  read -ra argv <<<"$args"
  for side in native node; do
    rm -rf "${work:?}/$side" && mkdir "$work/$side"
    # A run that waits (on a pipe, say) is stopped and told as a status of 124.
    if [ $side = native ]; then
      (cd "$work/$side" && timeout 60 "$native_runner" "${argv[@]}" >../$side.out 2>../$side.err)
    else
      (cd "$work/$side" && timeout 60 node "$node_runner" "${argv[@]}" >../$side.out 2>../$side.err)
    fi
    echo $? >"$work/$side.status"
  done
  what=""
  cmp -s "$work/native.status" "$work/node.status" ||
    what+=" exit status $(cat "$work/node.status") against $(cat "$work/native.status");"
  cmp -s "$work/native.out" "$work/node.out" || what+=" stdout;"
  cmp -s "$work/native.err" "$work/node.err" || what+=" stderr;"
  diff -r "$work/native" "$work/node" >"$work/files.diff" 2>&1 ||
    what+=" files: $(head -3 "$work/files.diff" | tr '\n' ' ');"
  if [ -n "$what" ]; then
    echo "vantrel-replay $args: node differs from native in$what"
    diff "$work/native.err" "$work/node.err" | head -6
    status=1
  else
    echo "vantrel-replay $args: the same (exit $(cat "$work/node.status"), $(find "$work/node" -type f | wc -l) files)"
  fi
done
# A window the runner under node cannot show: one line saying so, status 1,
# no file written (not the native twin's "Exec format error").
for option in --window "--record r.keys"; do
  read -ra argv <<<"$option --frames 3"
  rm -rf "${work:?}/node" && mkdir "$work/node"
  (cd "$work/node" && node "$node_runner" "${argv[@]}" >../node.out 2>../node.err)
  got=$?
  wanted="vantrel-replay: ${argv[0]} needs a window, and the runner under node has none; use the native vantrel-replay"
  if [ $got != 1 ] || [ "$(cat "$work/node.err")" != "$wanted" ] || [ -s "$work/node.out" ] ||
    [ -n "$(ls -A "$work/node")" ]; then
    echo "vantrel-replay $option under node: exit $got, said: $(head -c 300 "$work/node.err")"
    status=1
  else
    echo "vantrel-replay $option under node: says it has no window (exit 1)"
  fi
done
exit $status
