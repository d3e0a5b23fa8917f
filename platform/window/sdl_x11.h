// What SDL does not tell about an X display.
#pragma once

#include <SDL.h>

// Whether the window is on an X display that no window manager looks after
// (a bare X server, a virtual one for tests). There SDL's full screen asks a
// window manager that is not there and changes nothing but its own idea of
// the window's size, so the window fills the screen by itself instead.
bool on_x_without_window_manager(SDL_Window* window);
