// The way round a track: a closed line through the middle of the road, found
// on the track map itself, in driving order from the start.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct route_point {
  double x, y;
};

// Points about one texel apart; after the last comes the first again. Point 0
// is the one nearest the start.
struct route {
  std::vector<route_point> points;
};

// Plans the lap from (start_x, start_y), setting off along heading: away from
// the finish line the car stands on, all the way round the circuit and back
// onto the line from behind. Keeps to the middle of the road, clear of the
// wall colours. On failure (no way round) returns false with *error set.
bool plan_route(const uint8_t* track_map, double start_x, double start_y, double heading,
                route* out, std::string* error);

// The route point i steps on from point `at`, going round.
const route_point& route_at(const route& r, long at, long i);
