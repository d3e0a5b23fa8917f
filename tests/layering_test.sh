#!/bin/bash
# Who may include whom, as HACKING.md has it: every #include "folder/..." of
# the game's own folders names a folder below it, never one above, so the
# view knows nothing of the game, the backends nothing of either, and the
# game nothing of the window. The build runs it too, so a wrong include
# fails the build.
# Usage: layering_test.sh BUILD_DIR SOURCE_DIR
. "$(dirname "$0")/lib.sh"
cd "$source" || exit 1

# folder: the folders its files may include, itself among them. A folder's
# subfolders are folders of their own (platform/window is not platform).
allowed() {
  case $1 in
    fpu) echo "fpu" ;;
    machine) echo "machine" ;;
    picture) echo "picture machine" ;;
    host) echo "host picture machine" ;;
    track) echo "track" ;;
    sound) echo "sound machine" ;;
    input) echo "input machine" ;;
    gfx) echo "gfx machine platform track assets host" ;;
    view) echo "view gfx machine track fpu" ;;
    game) echo "game view sound gfx input machine platform track assets host fpu" ;;
    platform) echo "platform machine" ;;
    platform/window) echo "platform/window platform machine picture host" ;;
    client) echo "client board host picture" ;;
    desktop) echo "desktop client board platform/window game view sound gfx input machine platform track assets host picture fpu" ;;
  esac
}

# The folder an include names: platform/window/x.h is platform/window's.
named() {
  case $1 in
    platform/window/*) echo platform/window ;;
    */*) echo "${1%%/*}" ;;
  esac
}

bad=0
for folder in fpu machine picture host track sound input gfx view game platform platform/window client desktop; do
  [ -d "$folder" ] || continue
  ok=" $(allowed "$folder") "
  while IFS=: read -r file line text; do
    path=$(sed -n 's/^#include "\([a-z_0-9/]*\/[a-z_0-9.]*\)".*/\1/p' <<<"$text")
    [ -n "$path" ] || continue
    included=$(named "$path")
    case $ok in
      *" $included "*) ;;
      *) echo "layering: $file:$line includes $included/, above $folder/: $text" >&2; bad=1 ;;
    esac
  done < <(grep -Hn '^#include "' "$folder"/*.h "$folder"/*.cpp 2>/dev/null)
done
# The game reaches the backends only through the contract, never a backend.
if grep -Hn '^#include "platform/' game/*.h game/*.cpp gfx/*.cpp gfx/*.h 2>/dev/null |
  grep -v '"platform/platform.h"'; then
  echo "layering: the game includes a backend, not the contract platform/platform.h" >&2
  bad=1
fi
exit $bad
