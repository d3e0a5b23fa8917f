// Host keys as a PC keyboard sends them: set-1 make codes, with the E0h
// prefix for the grey keys that the original keyboard did not have.
#pragma once

#include <SDL.h>

#include <cstdint>

struct pc_key {
  uint8_t make;   // 0: the PC keyboard has no such key
  bool extended;  // sent after an E0h prefix
};

pc_key pc_key_for(SDL_Scancode scancode);
