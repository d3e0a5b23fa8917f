// What the board takes of a lap, which its clients check before they send
// one: a header of its own in the client's folder, which the board includes
// too, so a client knows it without the board's code.
#pragma once

#include <cstddef>

// No key script on the board runs past this frame: 100,000 frames is an hour
// and a half at the game's pace, and about 7 ms of driving by the rules.
inline constexpr long kMaxScriptFrames = 100000;

// The largest request's body the server takes by default (its
// http_options' max_body): a client sends no lap's JSON larger.
inline constexpr size_t kDefaultMaxBody = 1u << 20;
