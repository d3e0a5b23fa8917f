#!/bin/bash
# vantrel-replay from the outside: the number of frames it runs, Esc ending
# the run after the frame in which it is held, the trace and the frame dumps,
# and the messages and exit statuses for bad options, bad key scripts and
# outputs that cannot be written. Nothing runs when the command line or the
# key script is wrong.
# Usage: replay_cli_test.sh BUILD_DIR SOURCE_DIR
. "$(dirname "$0")/../../lib.sh"
runner=$build/tools/vantrel-replay
assets=$source/assets

[ -x "$runner" ] || fail_now "no runner at $runner"

header='frame,x,y,vx,vy,heading,throttle,turn_rate,ground_colour,on_finish_line,lap_time,total_time,frame_count'

# run NAME KEYS ARGS...: runs the runner in its own folder $work/NAME, with the
# key script KEYS (printf format; "" for none) as keys.txt there. Leaves the
# folder in $dir and the exit status in $status.
run() {
  local name=$1 keys=$2
  shift 2
  dir=$work/$name
  mkdir -p "$dir"
  local key_args=()
  if [ -n "$keys" ]; then
    printf "$keys" >"$dir/keys.txt"
    key_args=(--keys keys.txt)
  fi
  (cd "$dir" && "$runner" --assets "$assets" "${key_args[@]}" "$@" >out 2>err)
  status=$?
}

# expect_rows NAME ROWS: a clean run whose trace has the header and frames
# 0..ROWS-1, one row each, in order.
expect_rows() {
  local name=$1 rows=$2
  [ "$status" -eq 0 ] || { fail "$name: exit status $status: $(head -1 "$dir/err")"; return; }
  [ -s "$dir/err" ] && fail "$name: the run wrote on stderr: $(head -1 "$dir/err")"
  [ "$(head -1 "$dir/t.csv")" = "$header" ] || fail "$name: trace header is '$(head -1 "$dir/t.csv")'"
  awk -F, -v rows="$rows" -v name="$name" '
    NR > 1 && $1 != NR - 2 { print "replay cli: " name ": row " NR " is frame " $1; bad = 1; exit }
    NR > 1 && NF != 13 { print "replay cli: " name ": row " NR " has " NF " fields"; bad = 1; exit }
    END {
      if (!bad && NR - 1 != rows) { print "replay cli: " name ": " NR - 1 " frames, expected " rows; bad = 1 }
      exit bad
    }' "$dir/t.csv" >&2 || failed=1
}

# ---- Frames and Esc ------------------------------------------------------------

# Each case: name, key script, --frames (or "" for the default), frames run,
# and the key events the run ended before, if any, which stderr tells.
while IFS='|' read -r name keys frames rows unreached; do
  [ -z "$name" ] && continue
  frame_args=()
  [ -n "$frames" ] && frame_args=(--frames "$frames")
  run "$name" "$keys" "${frame_args[@]}" --trace t.csv
  if [ -n "$unreached" ]; then
    expected="vantrel-replay: keys.txt: $unreached on not reached: the run ended after frame $((rows - 1))"
    [ "$(cat "$dir/err")" = "$expected" ] || fail "$name: stderr is '$(cat "$dir/err")', not '$expected'"
    : >"$dir/err"
  fi
  expect_rows "$name" "$rows"
done <<'EOF'
frames_given||7|7|
one_frame||1|1|
default_frame_count|||1000|
esc_held_in_frame_5|0 +up\n5 +esc\n|50|6|
esc_held_in_frame_0|0 +esc\n|50|1|
esc_released_the_next_frame|3 +esc\n4 -esc\n|50|4|1 key event from frame 4
esc_pressed_and_released_before_the_read|3 +esc -esc\n|20|20|
esc_after_the_last_frame|30 +esc\n|10|10|1 key event from frame 30
keys_after_the_last_frame|0 +up\n8 -up +left\n20 -left\n|8|8|3 key events from frame 8
other_keys_only|0 +up\n2 +left\n9 -left\n|12|12|
raw_esc_byte|0 +up\n6 0x01\n|50|7|
EOF

# The Esc frame is a whole frame: the car still moves in it.
row5=$(awk -F, 'NR == 7 { print $2 }' "$work/esc_held_in_frame_5/t.csv")
row4=$(awk -F, 'NR == 6 { print $2 }' "$work/esc_held_in_frame_5/t.csv")
[ -n "$row5" ] && [ "$row5" != "$row4" ] ||
  fail "esc_held_in_frame_5: the car does not move in the Esc frame (x $row4, then $row5)"

# expect_whole_rows NAME FILE: the trace ends on a whole row, every row whole.
expect_whole_rows() {
  tail -c 1 "$2" | od -An -c | grep -q '\\n' || fail "$1: the trace ends inside a row"
  awk -F, 'NR > 1 && (NF != 13 || $1 != NR - 2) { exit 1 }' "$2" || fail "$1: the trace has a broken row"
}

# Ctrl+C, kill and a closed terminal end a long run the way Esc does: the
# frame completes, the trace is whole and the exit status is 0.
for signal in INT TERM HUP; do
  dir=$work/signal_$signal
  mkdir -p "$dir"
  (cd "$dir" && exec "$runner" --assets "$assets" --frames 100000000 --trace t.csv >out 2>err) &
  pid=$!
  for ((i = 0; i < 100; ++i)); do
    [ -f "$dir/t.csv" ] && [ "$(wc -l <"$dir/t.csv")" -gt 2 ] && break
    sleep 0.05
  done
  kill -$signal "$pid"
  wait "$pid"
  status=$?
  [ "$status" -eq 0 ] || fail "SIG$signal: exit status $status"
  expect_whole_rows "SIG$signal" "$dir/t.csv"
done

# A pipe named like a picture is refused, not waited on for ever: the
# built-in picture is drawn instead, with one line saying why.
dir=$work/picture_is_a_pipe
mkdir -p "$dir/pictures"
mkfifo "$dir/pictures/track1.pcx"
cp "$assets/cars.pcx" "$dir/pictures/"
(cd "$dir" && timeout -k 5 20 "$runner" --assets pictures --frames 3 --trace t.csv >out 2>err)
status=$?
[ "$status" -eq 0 ] || fail "picture_is_a_pipe: exit status $status: $(cat "$dir/err")"
[ "$(cat "$dir/err")" = "pictures/track1.pcx: not a regular file, using the built-in picture" ] ||
  fail "picture_is_a_pipe: stderr: $(cat "$dir/err")"

# ---- Frame dumps ---------------------------------------------------------------

# expect_dumps NAME COUNT: frame-000000.raw.. one a frame, 64,000 bytes each,
# and nothing else in the folder.
expect_dumps() {
  local name=$1 count=$2
  [ "$status" -eq 0 ] || { fail "$name: exit status $status: $(head -1 "$dir/err")"; return; }
  local files
  files=$(cd "$dir/d" && ls)
  local expected
  expected=$(for ((i = 0; i < count; ++i)); do printf 'frame-%06d.raw\n' "$i"; done)
  [ "$files" = "$expected" ] || fail "$name: dump folder holds $(echo $files)"
  for f in "$dir"/d/*.raw; do
    [ "$(stat -c %s "$f")" -eq 64000 ] || fail "$name: $(basename "$f") is $(stat -c %s "$f") bytes"
    # Rows 0..94 are the sky, colour 9, in every frame.
    [ "$(head -c 30400 "$f" | tr -d '\011' | wc -c)" -eq 0 ] || fail "$name: $(basename "$f") has no sky"
  done
}

run dump_makes_its_folder "" --frames 3 --dump d
expect_dumps dump_makes_its_folder 3
mkdir -p "$work/dump_into_a_folder/d"
run dump_into_a_folder "" --frames 2 --dump d
expect_dumps dump_into_a_folder 2
run dump_until_esc "2 +esc\n" --frames 50 --dump d --trace t.csv
expect_dumps dump_until_esc 3
expect_rows dump_until_esc 3

# ---- Bad command lines ---------------------------------------------------------

# Each case: name, arguments (split on spaces), the word the message must start
# with. The message is one line; nothing is run, so no trace.
while IFS='|' read -r name args word; do
  [ -z "$name" ] && continue
  # shellcheck disable=SC2086
  run "$name" "" --trace t.csv $args
  [ "$status" -eq 2 ] || fail "$name: exit status $status, expected 2"
  first=$(head -1 "$dir/err")
  case "$first" in
    "vantrel-replay: $word"*) ;;
    *) fail "$name: message '$first' does not start by naming '$word'" ;;
  esac
  [ "$(wc -l <"$dir/err")" -eq 1 ] || fail "$name: the message goes on past one line: $(cat "$dir/err")"
  [ -e "$dir/t.csv" ] && fail "$name: a trace was written"
  [ -s "$dir/out" ] && fail "$name: something on stdout"
done <<'EOF'
unknown_option|--bogus|--bogus: unknown option
unknown_short_option|-x|-x: unknown option
frames_without_value|--frames|--frames: needs a value
frames_not_a_number|--frames abc|--frames: 'abc'
frames_negative|--frames -3|--frames: '-3'
frames_with_junk|--frames 5x|--frames: '5x'
frames_too_many|--frames 99999999999|--frames: '99999999999'
keys_without_value|--keys|--keys: needs a value
stray_argument|extra|extra: unexpected argument
first_bad_word_named|extra --bogus|extra: unexpected argument
beginning_of_a_name|--fr 5|--fr: unknown option (did you mean --frames?)
beginning_of_a_name_with_value|--sum=s.txt|--sum: unknown option (did you mean --sums?)
assets_not_there|--assets /nonexistent|--assets /nonexistent: No such file or directory
assets_a_file|--assets /dev/null|--assets /dev/null: Not a directory
EOF

# An empty name would write or read nothing without a word.
for option in --trace --dump --sums --gif --wav --keys --ghost --assets --record; do
  run "empty_$option" "" --trace t.csv "$option" ""
  [ "$status" -eq 2 ] || fail "empty $option: exit status $status, expected 2"
  grep -qx -- "vantrel-replay: $option: needs a \(file\|folder\) name (see vantrel-replay --help)" "$dir/err" ||
    fail "empty $option: message: $(cat "$dir/err")"
  [ -e "$dir/t.csv" ] && fail "empty $option: a trace was written"
done

run help "" --help
[ "$status" -eq 0 ] || fail "help: exit status $status"
grep -q '^usage: vantrel-replay ' "$dir/out" || fail "help: no usage line on stdout"

# ---- Bad key scripts -----------------------------------------------------------

# Each case: name, key script, the line it is wrong on, a piece of the reason.
# One line on stderr naming the script and the line, exit 2, nothing run.
while IFS='|' read -r name keys line reason; do
  [ -z "$name" ] && continue
  run "$name" "$keys" --trace t.csv --dump d
  [ "$status" -eq 2 ] || fail "$name: exit status $status, expected 2"
  [ "$(wc -l <"$dir/err")" -eq 1 ] || fail "$name: expected one line on stderr, got: $(cat "$dir/err")"
  grep -qF "vantrel-replay: keys.txt: line $line: " "$dir/err" ||
    fail "$name: message does not name keys.txt line $line: $(cat "$dir/err")"
  grep -qF -- "$reason" "$dir/err" || fail "$name: message does not say '$reason': $(cat "$dir/err")"
  [ -e "$dir/t.csv" ] && fail "$name: a trace was written"
  [ -e "$dir/d" ] && fail "$name: a dump folder was made"
done <<'EOF'
unknown_key|0 +up\n3 +jump\n|2|unknown key 'jump'
frames_going_back|# start\n5 +up\n2 -up\n|3|frame 2 comes after frame 5
frame_without_events|0 +up\n4\n|2|frame 4 has no events
bad_frame_number|x +up\n|1|bad frame number 'x'
bad_event|1 up\n|1|bad event 'up'
bad_byte|1 0x4\n|1|bad event '0x4'
EOF

# Key scripts that cannot be read, or are too big to be one: each case is a
# name, how to make the script s.keys, and the whole message after its name.
# Nothing runs; nothing hangs or grows without bound.
while IFS='|' read -r name make message; do
  [ -z "$name" ] && continue
  mkdir -p "$work/$name"
  (cd "$work/$name" && eval "$make")
  run "$name" "" --keys s.keys --trace t.csv
  [ "$status" -eq 2 ] || fail "$name: exit status $status, expected 2"
  [ "$(cat "$dir/err")" = "vantrel-replay: s.keys: $message" ] || fail "$name: message: $(cat "$dir/err")"
  [ -e "$dir/t.csv" ] && fail "$name: a trace was written"
done <<'EOF'
missing_script|:|cannot read the key script: No such file or directory
script_is_a_folder|mkdir s.keys|cannot read the key script: Is a directory
script_is_a_pipe|mkfifo s.keys|cannot read the key script: not a regular file
script_is_endless|ln -s /dev/zero s.keys|cannot read the key script: not a regular file
script_too_big|truncate -s 65M s.keys|cannot read the key script: larger than 64 MiB
script_line_too_long|printf '0 +up\n1%04100d +left\n' 0 >s.keys|line 2: longer than 4096 characters
EOF

# ---- Outputs that cannot be written --------------------------------------------

# Each case: name, what to make beforehand (a folder or a file named x, or
# nothing), the output arguments, a piece of the message.
while IFS='|' read -r name make args message; do
  [ -z "$name" ] && continue
  mkdir -p "$work/$name"
  case "$make" in
    folder) mkdir "$work/$name/x" ;;
    file) : >"$work/$name/x" ;;
  esac
  # shellcheck disable=SC2086
  run "$name" "" --frames 3 $args --sums s.txt
  [ "$status" -eq 1 ] || fail "$name: exit status $status, expected 1"
  [ "$(wc -l <"$dir/err")" -eq 1 ] || fail "$name: expected one line on stderr, got: $(cat "$dir/err")"
  grep -qF -- "$message" "$dir/err" || fail "$name: message does not say '$message': $(cat "$dir/err")"
  # Refused before the first frame: no output was made.
  [ -e "$dir/s.txt" ] && fail "$name: the checksums were written before the refusal"
done <<'EOF'
trace_in_missing_folder||--trace no/such/t.csv|no/such/t.csv: cannot write the trace: No such file
trace_is_a_folder|folder|--trace x|x: cannot write the trace: Is a directory
dump_in_missing_folder||--dump no/such/d|no/such/d: cannot make the dump folder: No such file
dump_is_a_file|file|--dump x|x: cannot make the dump folder: Not a directory
png_in_missing_folder||--png 2:no/such/p.png|no/such/p.png: cannot write the picture: No such file
png_is_a_folder|folder|--png 2:x|x: cannot write the picture: Is a directory
gif_in_missing_folder||--gif no/such/g.gif|no/such/g.gif: cannot write the animation: No such file
EOF

# Two outputs naming one file (or an output over an input: the key script,
# the ghost's, the track, a picture of the asset folder) would leave a file
# that is neither: refused before anything is made. Each case: name, how to
# make the folder's files and links, the options, the message.
while IFS='|' read -r name make args message; do
  [ -z "$name" ] && continue
  mkdir -p "$work/$name"
  (cd "$work/$name" && eval "$make" && find . -type f -exec md5sum {} + >"../$name.md5")
  # shellcheck disable=SC2086
  run "$name" "0 +up\n" --frames 3 $args
  [ "$status" -eq 2 ] || fail "$name: exit status $status, expected 2"
  [ "$(cat "$dir/err")" = "vantrel-replay: $message" ] || fail "$name: message: $(cat "$dir/err")"
  { [ -e "$dir/x" ] || [ -e "$dir/new" ]; } && fail "$name: an output was made"
  [ "$(cat "$dir/keys.txt")" = "0 +up" ] || fail "$name: the key script changed"
  [ -s "$dir.md5" ] && { (cd "$dir" && md5sum --quiet -c "../$name.md5" >/dev/null 2>&1) ||
    fail "$name: an input changed"; }
done <<'EOF'
trace_and_gif|:|--trace x --gif x|--trace x and --gif x name the same file
sums_and_png|:|--sums x --png 1:x|--sums x and --png 1:x name the same file
two_pictures|:|--png 1:x --png 2:x|--png 1:x and --png 2:x name the same file
through_a_link|ln -s x y|--trace x --sums y|--trace x and --sums y name the same file
through_a_folder_link|ln -s . here|--gif x --trace here/x|--trace here/x and --gif x name the same file
link_to_a_new_file|ln -s new y|--trace new --gif y|--trace new and --gif y name the same file
trace_over_the_keys|:|--trace keys.txt|--keys keys.txt and --trace keys.txt name the same file
trace_over_the_ghost|printf '0 +up\n' >g.keys|--ghost g.keys --trace g.keys|--ghost g.keys and --trace g.keys name the same file
picture_over_the_track|cp "$assets/track2.pcx" t.pcx|--track t.pcx --png 1:t.pcx|--track t.pcx and --png 1:t.pcx name the same file
picture_over_the_track_by_a_link|cp "$assets/track2.pcx" t.pcx && ln -s t.pcx l.pcx|--track l.pcx --gif t.pcx|--track l.pcx and --gif t.pcx name the same file
sound_over_the_car_picture|cp "$assets/cars.pcx" .|--assets . --wav cars.pcx|the car picture ./cars.pcx and --wav cars.pcx name the same file
trace_over_the_track_picture|mkdir a && cp "$assets/track3.pcx" a/|--assets a --track 3 --sums a/track3.pcx|the track picture a/track3.pcx and --sums a/track3.pcx name the same file
EOF

# A drive whose animation grows with every frame.
cp "$source/tests/runs/lap.keys" "$work/lap.keys"

# expect_playable_wav NAME FILE: the WAV's header tells the samples it holds.
expect_playable_wav() {
  local size riff data
  size=$(stat -c %s "$2")
  riff=$(od -An -tu4 -j4 -N4 "$2" | tr -d ' ')
  data=$(od -An -tu4 -j40 -N4 "$2" | tr -d ' ')
  [ "$riff" = $((size - 8)) ] && [ "$data" = $((size - 44)) ] && [ $((data % 2)) = 0 ] ||
    fail "$1: the WAV of $size bytes says $riff and $data"
}

# An output that fails in the middle of a run: noticed at the first failed
# write, the run stops with the system's reason, status 1, and what was
# written ends properly. Each case: name, the shell's limit on file size in
# KiB (or none), the outputs, the message. Past the limit the system sends
# SIGXFSZ, which would end the runner without a word: it ignores it itself.
while IFS='|' read -r name limit args message; do
  [ -z "$name" ] && continue
  dir=$work/$name
  mkdir -p "$dir"
  # shellcheck disable=SC2086
  (cd "$dir" && { [ -z "$limit" ] || ulimit -f "$limit"; } &&
    exec timeout -k 5 60 "$runner" --assets "$assets" --frames 100000000 $args >out 2>err)
  status=$?
  [ "$status" -eq 1 ] || fail "$name: exit status $status, expected 1: $(cat "$dir/err")"
  [ "$(cat "$dir/err")" = "vantrel-replay: $message" ] || fail "$name: message: $(cat "$dir/err")"
  [ -f "$dir/t.csv" ] && expect_whole_rows "$name" "$dir/t.csv"
  for f in p.png d/frame-000000.raw; do [ -e "$dir/$f" ] && fail "$name: the broken $f is left"; done
  if [ -f "$dir/g.gif" ]; then
    [ "$(tail -c 1 "$dir/g.gif" | od -An -tx1 | tr -d ' ')" = 3b ] || fail "$name: the GIF has no trailer"
    identify "$dir/g.gif" >/dev/null 2>&1 || fail "$name: the GIF does not read back"
  fi
  if [ -f "$dir/w.wav" ]; then expect_playable_wav "$name" "$dir/w.wav"; fi
done <<'EOF'
trace_on_a_full_disk||--trace /dev/full|/dev/full: cannot write the trace: No space left on device
sums_on_a_full_disk||--sums /dev/full|/dev/full: cannot write the checksums: No space left on device
trace_past_the_size_limit|16|--trace t.csv|t.csv: cannot write the trace: File too large
picture_past_the_size_limit|2|--png 3:p.png|p.png: cannot write the picture: File too large
frame_dump_past_the_size_limit|40|--dump d|d/frame-000000.raw: cannot write the frame dump: File too large
picture_fails_with_the_trace_and_gif_open||--trace t.csv --gif g.gif --png 20:/dev/full|/dev/full: cannot write the picture: No space left on device
sound_on_a_full_disk||--wav /dev/full|/dev/full: cannot write the sound: No space left on device
animation_on_a_full_disk||--gif /dev/full|/dev/full: cannot write the animation: No space left on device
sound_past_the_size_limit|100|--wav w.wav --trace t.csv|w.wav: cannot write the sound: File too large
animation_past_the_size_limit|100|--gif g.gif --keys ../lap.keys|g.gif: cannot write the animation: File too large
EOF

