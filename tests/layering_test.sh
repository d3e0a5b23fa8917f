#!/bin/bash
# Who may include whom, as HACKING.md has it: every #include "folder/..." of
# the game's own folders names a folder below it, never one above, so the
# view knows nothing of the game and the platform nothing of either.
# Usage: layering_test.sh BUILD_DIR SOURCE_DIR
set -u
source=$(cd "$2" && pwd)
cd "$source" || exit 1

# folder: the folders its files may include, itself among them.
allowed() {
  case $1 in
    track) echo "track" ;;
    platform) echo "platform" ;;
    input) echo "input platform" ;;
    gfx) echo "gfx platform track assets" ;;
    view) echo "view gfx platform track" ;;
    sound) echo "sound" ;;
    game) echo "game view sound gfx input platform track assets" ;;
  esac
}

bad=0
for folder in track platform input gfx view sound game; do
  ok=" $(allowed $folder) "
  while IFS=: read -r file line text; do
    included=$(sed -n 's/^#include "\([a-z_]*\)\/.*/\1/p' <<<"$text")
    [ -n "$included" ] || continue
    case $ok in
      *" $included "*) ;;
      *) echo "layering: $file:$line includes $included/, above $folder/: $text" >&2; bad=1 ;;
    esac
  done < <(grep -rn '^#include "' "$folder" --include='*.h' --include='*.cpp')
done
exit $bad
