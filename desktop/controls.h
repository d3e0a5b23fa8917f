// The desktop game's controls: what each of the game's four keys is bound to
// (the settings file's names), what a gamepad stands for, the window's own
// keys, and the line of keys on the first screen made from the bindings the
// player actually has. Handed to the window as one configuration.
#pragma once

#include <string>
#include <vector>

#include "desktop/settings.h"
#include "game/overlay.h"
#include "platform/window/window.h"

// The player's settings file, read once at the start with the window's key
// names: each line it cannot use told on stderr.
settings load_player_settings();

// The window's whole configuration from the player's settings: title, size,
// scaling, volume, key bindings, gamepad, own keys, first-screen hint and
// screenshots.
window_config desktop_window_config(const settings& s);

// The lines over the first screen: how to drive with the keys as bound (the
// first two of each control), how to quit, pause, the ghost, the sound, the
// map and full screen; G and N only while no control takes them. Each line
// at most 38 characters.
std::vector<std::string> hint_lines(const settings& s);

// The lines that tell the way off a wall, in the keys as bound: "Stuck: hold
// Down/S to back off and", "steer with Left/A or Right/D".
std::vector<std::string> wall_hint_lines(const settings& s);

// What the game shows over its picture, from the settings: the map shown or
// not from the start, and the wall hint in the player's keys.
overlay_setup desktop_overlay_setup(const settings& s);
