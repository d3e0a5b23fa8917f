#!/bin/bash
# The kept best lap through the real runner: two runs keeping a lap at once
# keep the faster; a lap the next start would not believe is not kept, and
# the run says so and fails; new files left by runs killed while writing are
# cleared at the next start; a best-lap folder that is a file is one line.
# Usage: best_lap_files_test.sh BUILD_DIR SOURCE_DIR
. "$(dirname "$0")/../lib.sh"
runner=$build/tools/vantrel-replay
runs=$tests/runs

[ -x "$runner" ] || fail_now "no runner at $runner"
cd "$work" || exit 1

# The committed lap (959 frames) with its frames moved on by N, and the
# ghost's faster lap (947 frames).
shifted() { awk -v n="$1" '/^#/ { next } { $1 = $1 + n; print }' "$runs/lap.keys"; }
fast=$runs/ghost.keys

# ---- Two runs at once --------------------------------------------------------
# Run A, the slower lap, reads the (missing) best at its start, then waits
# on its trace, a pipe nobody reads, before its lap ends; run B keeps the
# faster lap meanwhile. When A goes on and ends its lap, B's must stay.
shifted 20000 >slow.keys
mkfifo a.csv
XDG_DATA_HOME=$work/race "$runner" --keys slow.keys --frames 22000 --keep-best --trace a.csv \
  >a.out 2>a.err &
a=$!
exec 3<a.csv
# The header and frame 0's row: A is past its start, having read the best.
read -r _ <&3 && read -r _ <&3 || fail "race: run A wrote no trace"
XDG_DATA_HOME=$work/race "$runner" --keys "$fast" --frames 2000 --keep-best >b.out 2>b.err ||
  fail "race: run B failed: $(cat b.err)"
cat <&3 >/dev/null
exec 3<&-
wait $a || fail "race: run A failed: $(cat a.err)"
best=$(ls "$work"/race/vantrel/best-*.keys 2>/dev/null)
grep -q "first 14 last 961 frames 947 " "$best" 2>/dev/null ||
  fail "race: the kept best is not the faster lap: $(grep '^# best-lap lap' "$best" 2>/dev/null)"
expected="vantrel-replay: the lap of 52.67 s is not kept: $best holds one of 52.01 s, kept by another run"
[ "$(cat a.err)" = "$expected" ] || fail "race: run A said '$(cat a.err)', not '$expected'"

# ---- Laps the next start would not believe, and folders that cannot hold one --
# A lap ending past frame 5,000,000 (the longest drive a start replays); a
# best file past the 16 MiB a start reads (a key byte every frame for
# 1.5 million frames before the lap); a folder that is a file. Each run
# fails with one line, keeps nothing and leaves nothing behind.
shifted 5000000 >late.keys
{
  awk 'BEGIN { for (f = 0; f < 1500000; f++) printf "%d %s\n", f, (f % 2 ? "0x9f" : "0x1f") }'
  shifted 1500000
} >busy.keys
: >not-a-folder
while IFS='|' read -r name keys frames data message; do
  [ -z "$name" ] && continue
  rm -rf "$work/kept"
  XDG_DATA_HOME=$work/$data "$runner" --keys "$keys" --frames "$frames" --keep-best >out 2>err
  status=$?
  [ $status = 1 ] || fail "$name: status $status, not 1"
  [ "$(wc -l <err)" = 1 ] && grep -qE "^vantrel-replay: $message" err ||
    fail "$name: stderr is '$(head -c 300 err)'"
  [ -e "$work/kept" ] && [ -n "$(find "$work/kept" -type f ! -name '*.lock')" ] &&
    fail "$name: files kept: $(find "$work/kept" -type f | head -3)"
  # The run after believes what is there: nothing set aside.
  XDG_DATA_HOME=$work/$data "$runner" --keys "$runs/lap.keys" --frames 2 --keep-best >out 2>err
  grep -q "set aside" err && fail "$name: the next start set a file aside: $(cat err)"
done <<EOF
past_the_longest_drive|late.keys|5002000|kept|.*/best-[0-9a-f]{16}\.keys: cannot write the best lap: the next start would not believe it: its lap ends past frame 5000000, longer than any drive \(the lap of 52.67 s is not kept\)$
past_the_read_limit|busy.keys|1502000|kept|.*/best-[0-9a-f]{16}\.keys: cannot write the best lap: its file would be larger than 16 MiB, more than a start reads \(the lap of 52.67 s is not kept\)$
folder_is_a_file|$runs/lap.keys|2000|not-a-folder|$work/not-a-folder/vantrel/best-[0-9a-f]{16}\.keys: best laps are not kept: a part of its folder is a file, not a folder$
EOF

# ---- Leftovers of runs killed while writing -----------------------------------
# A kill between the new file's making and its rename leaves BEST.new-XXXXXX
# (and, from older runs, BEST.new-PID); the next start clears them, and
# nothing else of the folder.
mkdir -p left/vantrel
XDG_DATA_HOME=$work/left "$runner" --keys "$runs/lap.keys" --frames 2000 --keep-best 2>/dev/null ||
  fail "leftovers: the first run failed"
best=$(ls "$work"/left/vantrel/best-*.keys)
for leftover in "$best.new-Ab12Cd" "$best.new-12345"; do head -c 300000 /dev/zero >"$leftover"; done
echo mine >"$work/left/vantrel/notes.new-Ab12Cd"
cp "$best" kept.keys
XDG_DATA_HOME=$work/left "$runner" --keys "$runs/lap.keys" --frames 2 --keep-best >out 2>err ||
  fail "leftovers: the next run failed: $(cat err)"
ls "$best".new-* >/dev/null 2>&1 && fail "leftovers: still there: $(ls "$best".new-*)"
[ -f "$work/left/vantrel/notes.new-Ab12Cd" ] || fail "leftovers: another file was removed"
cmp -s "$best" kept.keys || fail "leftovers: the best file changed"
