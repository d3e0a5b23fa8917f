#include "game/wall_hint.h"

#include "track/track.h"

void wall_hint_step(wall_hint* hint, int16_t ground_colour, bool throttle_held) {
  if (!is_wall(ground_colour)) {
    *hint = wall_hint{};  // the car moved
    return;
  }
  if (hint->shown) return;  // the player reads it and lets go; it stays till the car moves
  hint->held_frames = throttle_held ? hint->held_frames + 1 : 0;
  hint->shown = hint->held_frames >= kWallHintFrames;
}
