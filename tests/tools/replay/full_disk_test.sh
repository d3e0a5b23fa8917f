#!/bin/bash
# The runner's outputs on a real full disk, a small tmpfs mounted here: the
# run stops at the frame whose write failed, with the system's reason and
# status 1; the sound holds a header that tells what it holds, the animation
# ends on a whole frame and its end, and a picture written over an old one
# leaves the old one whole. Needs root to mount; skipped otherwise.
# Usage: full_disk_test.sh BUILD_DIR SOURCE_DIR
. "$(dirname "$0")/../../lib.sh"
runner=$build/tools/vantrel-replay
assets=$source/assets
lap=$tests/runs/lap.keys
disk=$work/disk
mkdir "$disk"
# The disk goes before the scratch folder it is mounted in.
trap 'umount "$disk" 2>/dev/null; test_end' EXIT

[ -x "$runner" ] || fail_now "no runner at $runner"
[ "$(id -u)" = 0 ] || skip "a small tmpfs is mounted for a full disk, which needs root"
mount -t tmpfs -o size=512k,mode=0755 tmpfs "$disk" 2>/dev/null ||
  skip "cannot mount a small tmpfs here"
cd "$work" || exit 1
"$runner" --assets "$assets" --keys "$lap" --frames 600 --png 300:old.png 2>/dev/null ||
  fail "cannot make the old picture"

# Each case: name, the room left on the disk in KiB, what the disk holds
# before (the old picture, or nothing), the outputs (on the disk), the
# message. The trace goes beside, off the disk, to tell the frame the run
# stopped in.
while IFS='|' read -r name room before args message; do
  [ -z "$name" ] && continue
  rm -rf "${disk:?}"/* trace.csv
  [ "$before" = old ] && cp old.png "$disk/p.png"
  # The disk filled to leave just that room.
  head -c $(((512 - room) * 1024)) /dev/zero >"$disk/filler" 2>/dev/null
  # shellcheck disable=SC2086 # the outputs are words
  (cd "$disk" && exec timeout -k 5 60 "$runner" --assets "$assets" --keys "$lap" --frames 100000 \
    --trace "$work/trace.csv" $args >"$work/out" 2>"$work/err")
  status=$?
  [ $status = 1 ] || fail "$name: exit status $status, not 1"
  [ "$(cat err)" = "vantrel-replay: $message" ] || fail "$name: stderr is '$(head -c 300 err)'"
  # Stopped at the failed write: the drive's Esc, in frame 1003, was never reached.
  rows=$(($(wc -l <trace.csv) - 1))
  [ "$rows" -lt 1003 ] || fail "$name: the run went on to frame $rows"
  ls "$disk"/*.new-* >/dev/null 2>&1 && fail "$name: a new file is left: $(ls "$disk"/*.new-*)"
  if [ -f "$disk/w.wav" ]; then
    size=$(stat -c %s "$disk/w.wav")
    riff=$(od -An -tu4 -j4 -N4 "$disk/w.wav" | tr -d ' ')
    data=$(od -An -tu4 -j40 -N4 "$disk/w.wav" | tr -d ' ')
    [ "$riff" = $((size - 8)) ] && [ "$data" = $((size - 44)) ] && [ $((data % 2)) = 0 ] ||
      fail "$name: the WAV of $size bytes says $riff and $data"
    [ "$data" -gt 0 ] || fail "$name: the WAV holds no sound"
  fi
  if [ -f "$disk/g.gif" ]; then
    [ "$(tail -c 1 "$disk/g.gif" | od -An -tx1 | tr -d ' ')" = 3b ] || fail "$name: the GIF has no end"
    frames=$(identify "$disk/g.gif" 2>/dev/null | wc -l)
    [ "$frames" -gt 1 ] || fail "$name: the GIF does not read back as frames ($frames)"
  fi
  if [ "$before" = old ]; then cmp -s old.png "$disk/p.png" || fail "$name: the old picture is lost"; fi
done <<'EOF'
sound|200||--wav w.wav|w.wav: cannot write the sound: No space left on device
animation|200||--gif g.gif|g.gif: cannot write the animation: No space left on device
picture_over_an_old_one|0|old|--png 300:p.png|p.png: cannot write the picture: No space left on device
EOF
