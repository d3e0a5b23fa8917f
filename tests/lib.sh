# Sourced first by every shell test, with the test's own arguments still in
# place (ctest runs each as `bash TEST BUILD_DIR SOURCE_DIR`):
#   . "$(dirname "$0")/../lib.sh"      (one ../ for each folder under tests/)
# It gives the test:
#   build, source   the two folders, absolute; tests: the source's tests/
#   work            a scratch folder of the test's own, removed at the end,
#                   with every program the test left running in the background
#   fail MESSAGE    one line "NAME: MESSAGE" on stderr; the test goes on and
#                   fails at its end
#   fail_now MESSAGE  the same line, and the test ends there
#   skip REASON     the test cannot run here: "NAME: skipped: REASON", exit 77
#   require TOOL... fails now unless each tool is installed
# A window test then sources "$tests/xvfb.sh" for a virtual X server; a test
# of the window game sources "$tests/window_game.sh", which does that too.
# NAME is the test's file name without _test.sh.
set -u
test_name=$(basename "$0" .sh)
test_name=${test_name%_test}
build=$(cd "${1:?usage: $0 BUILD_DIR SOURCE_DIR}" && pwd) || exit 1
source=$(cd "${2:-$(dirname "${BASH_SOURCE[0]}")/..}" && pwd) || exit 1
tests=$source/tests
work=$(mktemp -d) || exit 1
failed=0

fail() {
  echo "$test_name: $*" >&2
  failed=1
}
fail_now() {
  fail "$@"
  exit 1
}
skip() {
  echo "$test_name: skipped: $*"
  exit 77
}
require() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || fail_now "$tool is not installed (the install script brings it)"
  done
}

# At the end, however it comes: the programs still running in the background
# are stopped (a window, a virtual X server), the scratch folder goes, and a
# test that called fail ends with status 1.
test_end() {
  local status=$? job
  for job in $(jobs -p); do kill "$job" 2>/dev/null; done
  rm -rf "$work"
  [ "$status" = 0 ] && [ "$failed" != 0 ] && status=1
  exit "$status"
}
trap test_end EXIT
