#!/usr/bin/env bash
# The progress line of a long run: on a terminal, frames done and frames a
# second, rewritten in place and left on a line of its own at the end.
# Usage: replay_progress_test.sh BUILD_DIR SOURCE_DIR
. "$(dirname "$0")/../../lib.sh"
runner=$build/tools/vantrel-replay
command -v script >/dev/null || skip "no script(1) to make a terminal"

# script gives the runner a terminal for its stderr; what it shows lands in
# the typescript. The run must last past the first quiet second, so it draws
# every frame (the rules alone would be done long before).
(cd "$work" && script -qec "'$runner' --frames 300000 --draw 2>&1 >/dev/null" typescript \
  >/dev/null) || fail_now "the runner failed on a terminal"
shown=$(tr '\r' '\n' <"$work/typescript" | grep 'vantrel-replay: [0-9]* frames, [0-9]* frames a second')
[ -n "$shown" ] || fail_now "no progress line on the terminal: $(tr '\r' '\n' <"$work/typescript" | tail -3)"
last=$(echo "$shown" | tail -1)
case "$last" in
  "vantrel-replay: 300000 frames, "*) ;;
  *) fail_now "the last progress line is '$last', not the whole run" ;;
esac
echo "progress test passed: $last"
