// The player's hands on the game: host keys, as the program binds them, and
// gamepads, through SDL's game-controller API, into the scan-code bytes a PC
// keyboard sends. A gamepad sends the very bytes of the keys it stands for,
// so recordings and replays cannot tell it from the keyboard.
#pragma once

#include <SDL.h>

#include "platform/window/window.h"

// The key map and the gamepad's from the program's configuration: every key
// its own PC code, but the unbound ones nothing and the bound ones what they
// are bound to. Called once the window is open.
void input_bind(const window_config& config);

// A host key pressed or let go; `repeat` for the typematic repeats of a held
// key, which the PC keyboard sends as its make code again.
void input_key(SDL_Scancode scancode, bool down, bool repeat);

// What a gamepad asks of the window beside driving.
enum class pad_request { none, pause };

// A controller event (added, removed, button, axis); others are ignored.
pad_request input_pad_event(const SDL_Event& event);

// Every held key and gamepad control let go, so that none sticks while the
// window is not looking.
void input_release_all();

// Closes the open gamepads; before SDL closes.
void input_close();
