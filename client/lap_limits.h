// What the board takes of a lap, which its clients check before they send
// one: a header of its own in the client's folder, which the board includes
// too, so a client knows it without the board's code.
#pragma once

#include <cstddef>

// No key script on the board runs past kMaxScriptFrames, the frame the laps
// of a key script are looked for up to (one number for the game's search
// and the board's limit).
#include "input/key_script.h"

// The largest request's body the server takes by default (its
// http_options' max_body): a client sends no lap's JSON larger.
inline constexpr size_t kDefaultMaxBody = 1u << 20;
