// The desktop game's controls: what each of the game's four keys is bound to
// (the settings file's names), what a gamepad stands for, the window's own
// keys, and the line of keys on the first screen made from the bindings the
// player actually has. Handed to the window as one configuration.
#pragma once

#include <string>
#include <vector>

#include "desktop/settings.h"
#include "platform/window/window.h"

// The player's settings file, read once at the start with the window's key
// names: each line it cannot use told on stderr.
settings load_player_settings();

// The window's whole configuration from the player's settings: title, size,
// scaling, volume, key bindings, gamepad, own keys, first-screen hint and
// screenshots.
window_config desktop_window_config(const settings& s);

// The lines over the first screen: how to drive with the keys as bound, how
// to quit, and the window's own keys.
std::vector<std::string> hint_lines(const settings& s);
