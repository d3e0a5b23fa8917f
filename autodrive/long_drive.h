// A long drive that keeps moving: the auto-driver's laps one after another,
// spoilt at seeded random moments by a steering tap, a lifted throttle or a
// dab of the brake, and a way out when the car is stuck against a wall. The
// same seed on the same track gives the same keys; the long-drive test feeds
// them to the runner, so its trace covers the car driving, not standing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "input/key_feed.h"
#include "track/track.h"

// The keys of a drive of `frames` frames on `course` from the start, seeded
// by `seed`. Returns false with *error when there is no way round to plan.
bool drive_long(const track& course, uint64_t seed, long frames, std::vector<key_event>* events,
                std::string* error);
