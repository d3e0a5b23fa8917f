// The player's hands on the game: host keys, as the settings bind them, and
// gamepads, through SDL's game-controller API, into the scan-code bytes a PC
// keyboard sends. A gamepad sends the very bytes of the arrows it stands
// for, so recordings and replays cannot tell it from the keyboard.
#pragma once

#include <SDL.h>

#include "platform/settings.h"

// The key map from the settings: each bound key sends its control's arrow,
// the arrows themselves only what they are bound to; every other key its own
// PC code. Called once the window is open.
void input_bind(const settings& s);

// Whether SDL knows a key of that name; the settings' check.
bool input_knows_key(const char* name);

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
