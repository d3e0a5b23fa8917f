#!/bin/bash
# vantrel-track as a track maker runs it: the shipped tracks are sound (exit
# 0), a broken one is reported (exit 1), a file that cannot be read gets one
# line (exit 1), and a command line that makes no sense exit 2.
# Usage: track_cli_test.sh BUILD_DIR SOURCE_DIR
set -u
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
tool=$build/tools/vantrel-track
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "track_cli: $*" >&2
  failed=1
}
[ -x "$tool" ] || { echo "track_cli: no vantrel-track at $tool" >&2; exit 1; }

for track in "$source"/assets/track*.pcx; do
  "$tool" check "$track" >"$work/out" 2>"$work/err"
  status=$?
  [ $status -eq 0 ] || fail "$(basename "$track"): exit $status, expected 0: $(cat "$work/out" "$work/err")"
  tail -1 "$work/out" | grep -qx "$track: sound" || fail "$(basename "$track"): no verdict: $(cat "$work/out")"
done

# Half a picture: the game would fill the rest of the map with colour 255.
head -c 2000 "$source/assets/track1.pcx" >"$work/half.pcx"
"$tool" check "$work/half.pcx" >"$work/out" 2>"$work/err"
[ $? -eq 1 ] || fail "half a picture: expected exit 1"
grep -q "PROBLEM  the pixel data ends after" "$work/out" || fail "half a picture: $(cat "$work/out")"

# Each: expected status, then the arguments; stderr must be one line holding
# the given words.
usage() {
  local expected=$1 words=$2
  shift 2
  "$tool" "$@" >"$work/out" 2>"$work/err"
  local status=$?
  [ $status -eq "$expected" ] || fail "$*: exit $status, expected $expected"
  grep -qF -- "$words" "$work/err" || fail "$*: expected '$words' in: $(cat "$work/err")"
  head -1 "$work/err" | grep -q '^vantrel-track: ' || fail "$*: no program name: $(cat "$work/err")"
}
usage 2 "expected a command"
usage 2 "unknown command 'chek'" chek x.pcx
usage 2 "check needs a picture" check
usage 2 "check takes one picture" check a.pcx b.pcx
usage 2 "unknown option '--bogus'" check --bogus a.pcx
usage 1 "$work/none.pcx: cannot open: No such file or directory" check "$work/none.pcx"
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "a missing file: more than one line: $(cat "$work/err")"
usage 1 "$work: cannot read: Is a directory" check "$work"

exit $failed
