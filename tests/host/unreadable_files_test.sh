#!/bin/bash
# Files a player or a hostile folder hands the programs, read as a whole: a
# pipe with no writer, a folder, and a sparse file past the reader's limit in
# each place. Each is refused at once with one line naming the file, never
# waited on or read without bound.
# Usage: unreadable_files_test.sh BUILD_DIR SOURCE_DIR
. "$(dirname "$0")/../lib.sh"
runner=$build/tools/vantrel-replay
tracks=$build/tools/vantrel-track
game=$build/vantrel
cd "$work" || exit 1

# Where the runner keeps the best lap of its track, from a run that keeps one.
XDG_DATA_HOME=$work/first "$runner" --assets "$source/assets" --keys "$source/tests/runs/lap.keys" \
  --frames 2000 --keep-best >/dev/null 2>first.err || fail "the first lap was not kept: $(cat first.err)"
best=$(cd first/vantrel && ls best-*.keys)

# Each case: the place, what is put there, the exit status, and a line the
# program says (@ stands for the file's path). The window game reads its
# settings and its track before it opens a window, so it needs no display.
while IFS='|' read -r place kind status line; do
  [ -z "$place" ] && continue
  name=$place-$kind
  mkdir -p "$name"
  case $place in
    best_lap) path=$work/$name/data/vantrel/$best ;;
    settings) path=$work/$name/config/vantrel/vantrel.conf ;;
    *) path=$work/$name/file ;;
  esac
  mkdir -p "$(dirname "$path")"
  case $kind in
    pipe) mkfifo "$path" ;;
    folder) mkdir "$path" ;;
    huge) truncate -s 1T "$path" ;;
  esac
  case $place in
    best_lap) command=("$runner" --assets "$source/assets" --keys "$source/tests/runs/lap.keys"
                       --frames 2000 --keep-best) ;;
    settings | game_track) [ -x "$game" ] || continue
                           command=("$game") ;;
    track_check) command=("$tracks" check "$path") ;;
    track_import) command=("$tracks" import "$path" -o "$work/$name/x.pcx") ;;
  esac
  [ "$place" = game_track ] && command+=(--track "$path")
  (cd "$name" && DISPLAY= XDG_DATA_HOME=$work/$name/data XDG_CONFIG_HOME=$work/$name/config \
    exec timeout -k 5 20 "${command[@]}" >out 2>err)
  got=$?
  [ $got -eq 124 ] && { fail "$name: still running after 20 s"; continue; }
  [ $got -eq "$status" ] || fail "$name: exit status $got, expected $status: $(cat "$name/err")"
  grep -qxF -- "${line//@/$path}" "$name/err" || fail "$name: does not say '${line//@/$path}': $(cat "$name/err")"
  # The one line about the file is the only one: the rest is the run's own.
  [ "$(grep -cF -- "$path:" "$name/err")" -eq 1 ] ||
    fail "$name: more than one line about the file: $(cat "$name/err")"
  # What was there is kept aside, and the lap just driven is the best now.
  if [ "$place" = best_lap ]; then
    [ -e "$path.bad" ] && [ -f "$path" ] || fail "$name: the best lap was not kept anew: $(ls -l "$(dirname "$path")")"
  fi
done <<'EOF2'
best_lap|pipe|0|vantrel-replay: @: not a best lap to keep (it cannot be read: not a regular file); set aside as @.bad
best_lap|folder|0|vantrel-replay: @: not a best lap to keep (it cannot be read: Is a directory); set aside as @.bad
best_lap|huge|0|vantrel-replay: @: not a best lap to keep (it cannot be read: larger than 16 MiB); set aside as @.bad
settings|pipe|1|@: cannot read the settings: not a regular file; the defaults are used
settings|folder|1|@: cannot read the settings: Is a directory; the defaults are used
settings|huge|1|@: longer than 64 KiB, not a settings file; the defaults are used
game_track|pipe|2|vantrel: @: cannot open the track: not a regular file
game_track|folder|2|vantrel: @: cannot open the track: Is a directory
game_track|huge|2|vantrel: @: cannot open the track: larger than 16 MiB
track_check|pipe|1|vantrel-track: @: cannot read: not a regular file
track_check|folder|1|vantrel-track: @: cannot read: Is a directory
track_check|huge|1|vantrel-track: @: cannot read: larger than 16 MiB
track_import|pipe|1|vantrel-track: @: cannot open: not a regular file
track_import|folder|1|vantrel-track: @: cannot open: Is a directory
track_import|huge|1|vantrel-track: @: cannot open: larger than 16 MiB
EOF2
