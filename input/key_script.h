// Key scripts: a run's keys as text, one line per frame that has events.
//
//   # comment
//   <frame> <event> [<event> ...]
//
// An event is +NAME (press) or -NAME (release), NAME one of esc, up, down,
// left, right, or a raw scan-code byte 0xNN. Frame numbers never decrease.
// A UTF-8 byte-order mark at the start is passed over; a NUL anywhere is
// refused. The runner and the page read scripts by this one rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "input/key_feed.h"

// The longest line a key script may have, in bytes: a frame's events take a
// few dozen; a longer line is not a key script.
inline constexpr size_t kMaxKeyLineBytes = 4096;
// The largest key script read, in bytes: some days of driving.
inline constexpr size_t kMaxKeyScriptBytes = 64u << 20;

// How far the laps of a key script are looked for: 100,000 frames, an hour
// and a half at the game's pace and about 7 ms of driving by the rules. The
// board takes no script with a key past it, so every lap it proves ends by
// then; the game's search for a script's fastest lap (rules_fastest_lap,
// game/rules_drive.h) drives as far, or to the script's last key when that
// is later, so a lap the board proves is the lap the game races.
inline constexpr long kMaxScriptFrames = 100000;

// Parses the whole text. On a bad line returns false with *error set to
// "line N: what is wrong"; *events is then unspecified.
bool parse_key_script(const char* text, size_t size, std::vector<key_event>* events,
                      std::string* error);

// The script for these events, one line per frame, names where a byte has one.
std::string format_key_script(const std::vector<key_event>& events);
