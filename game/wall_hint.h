// When to tell the way off a wall: the game's walls stop the car dead, and a
// newcomer holds the throttle into one, waiting. Once the car has sat against
// a wall with the throttle held for about two seconds the hint shows, and it
// goes as soon as the car moves.
#pragma once

#include <cstdint>

inline constexpr int kWallHintFrames = 36;  // about two seconds at 18.2 frames a second

struct wall_hint {
  int held_frames = 0;  // frames in a row against the wall with the throttle held
  bool shown = false;
};

// After each frame: the ground colour the player's car step returned (a wall
// colour: the car stood still against it) and whether the throttle is held.
void wall_hint_step(wall_hint* hint, int16_t ground_colour, bool throttle_held);
