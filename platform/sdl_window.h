// What the window backend offers beside the machine's contract: the player's
// settings, for the window's neighbours (sound, the ghost) to read.
#pragma once

#include "platform/settings.h"

// The settings file as read once, at the first call: its bad lines are told
// on stderr then. The window reads it as it opens.
const settings& window_settings();
