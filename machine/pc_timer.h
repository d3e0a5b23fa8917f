// The PC's timer: channel 0 of the 8253 counts down at 1,193,182 Hz, and the
// BIOS counts a tick at every 65,536th pulse, about 18.2065 times a second.
// The game runs one frame a tick, so this is also the game's pace: every
// clock, lap time, sound frame and animation delay is measured against it.
#pragma once

#include <cstdint>

inline constexpr int64_t kTimerHz = 1193182;
inline constexpr int64_t kPulsesPerTick = 65536;
