// Host keys as a PC keyboard sends them: set-1 make codes, with the E0h
// prefix for the grey keys that the original keyboard did not have.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "platform/window/window.h"

pc_key pc_key_for(SDL_Scancode scancode);
