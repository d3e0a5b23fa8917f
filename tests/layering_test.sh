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
  local game="game view sound gfx input machine system platform track assets host picture fpu"
  case $1 in
    fpu) echo "fpu" ;;
    machine) echo "machine" ;;
    system) echo "system machine" ;;
    picture) echo "picture machine" ;;
    host) echo "host picture machine" ;;
    track) echo "track" ;;
    sound) echo "sound machine" ;;
    input) echo "input machine" ;;
    gfx) echo "gfx machine platform track assets host" ;;
    view) echo "view gfx machine track fpu" ;;
    game) echo "game view sound gfx input machine system platform track assets host fpu" ;;
    platform) echo "platform system machine" ;;
    platform/window) echo "platform/window platform system machine picture host" ;;
    assets) echo "assets" ;;
    # SHA-256 as hex digits, and the track's key over it: below the client,
    # the desktop, the board and the track tool, which all name a track so.
    digest) echo "digest" ;;
    trackkey) echo "trackkey digest gfx track assets" ;;
    # The auto-driver drives by the game's own race step; the track check
    # drives a track with it. Both lie below the board, which checks every
    # upload and drives a track's author lap, and below the tools.
    autodrive) echo "autodrive $game" ;;
    trackcheck) echo "trackcheck autodrive $game" ;;
    # The client checks a lap's key script (input/) before it sends it, and
    # keeps the limits the board takes a lap within (client/lap_limits.h).
    client) echo "client digest input host picture system machine" ;;
    desktop) echo "desktop client trackkey digest platform/window $game" ;;
    board) echo "board client desktop trackcheck autodrive trackkey digest $game" ;;
    # The tools are programs over the game; a tool may use another tool's
    # parts (the track tool paints with the picture maker's) and the
    # desktop's settings and controls, never the board's server or the window
    # backend but through the runner's window twin.
    tools/replay) echo "tools/replay desktop platform/window $game" ;;
    tools/track) echo "tools/track trackcheck autodrive tools/mkassets trackkey $game" ;;
    tools/autodrive) echo "tools/autodrive autodrive $game" ;;
    tools/mkassets) echo "tools/mkassets $game" ;;
    tools/icon) echo "tools/icon $game" ;;
    # The page's program: the game and its page backend, nothing of the
    # desktop's, the window's or the board's.
    web) echo "web $game" ;;
    # Benchmarks and fuzzers measure and shake any layer, but run with no
    # display: never the window backend.
    bench) echo "bench tests board client trackcheck autodrive trackkey digest desktop tools/replay tools/track tools/autodrive $game" ;;
    fuzz) echo "fuzz desktop client board trackcheck autodrive trackkey digest tools/replay tools/track $game" ;;
  esac
}

# The folder an include names: platform/window/x.h is platform/window's.
named() {
  case $1 in
    platform/window/*) echo platform/window ;;
    tools/*/*) local rest=${1#tools/}; echo "tools/${rest%%/*}" ;;
    */*) echo "${1%%/*}" ;;
  esac
}

bad=0
# Every folder that holds code, but the tests' (which may include anything)
# and build trees.
folders=$(find . -path ./tests -prune -o -path './build*' -prune -o -name node_modules -prune -o \
  \( -name '*.cpp' -o -name '*.h' \) -printf '%h\n' | sed 's|^\./||' | sort -u)
for folder in $folders; do
  [ -d "$folder" ] || continue
  if [ -z "$(allowed "$folder")" ]; then
    echo "layering: $folder/ is in no row of the table: give it one" >&2
    bad=1
    continue
  fi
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
