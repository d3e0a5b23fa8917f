#include "autodrive/lookahead.h"

#include <algorithm>
#include <cmath>

#include "input/keyboard.h"

namespace {

// Drives `first` for look.hold frames and then lets the driver go on to the
// horizon. The score is the distance gone round the route, less a heavy
// price for every frame against a wall and a lighter one for ending up off
// the middle of the road.
double try_keys(const lookahead& look, driver d, race_state race, unsigned first, int hold) {
  const long n = static_cast<long>(d.way->points.size());
  const long from = d.at;
  // The race goes on ahead on a copy, its player driven by this table.
  uint8_t keys[kKeyTableSize] = {};
  race.cars[0].keys = keys;
  const car_state& car = race.cars[0].body;
  double walls = 0, sideways = 0;
  for (int f = 0; f < look.horizon; ++f) {
    const unsigned held = f < hold ? first : drive(&d, car);
    hold_keys(held, keys);
    const double speed = std::hypot(car.vx, car.vy);
    race_step(&race);
    const int16_t ground = race.cars[0].ground_colour;
    // A wall costs the speed it takes away; an early crash costs more than
    // one the driver might still avoid.
    if (is_wall(ground)) walls += speed * (2.0 - static_cast<double>(f) / look.horizon);
    // Sliding a little is driving on ice; broadside or backward is not.
    if (speed > 0.2) {
      double slip = std::fabs(std::atan2(car.vx, car.vy) - car.heading);
      if (slip > 3.14159265358979) slip = 2 * 3.14159265358979 - slip;
      sideways += std::max(0.0, slip - look.free_slip);
    }
  }
  drive(&d, car);  // brings d.at up to the car
  const long gone = ((d.at - from) % n + n) % n;
  const route_point& p = route_at(*d.way, d.at, 0);
  const double off = std::hypot(car.x - p.x, car.y - p.y);
  return static_cast<double>(gone < n / 2 ? gone : gone - n) - 60.0 * walls - 0.3 * off -
         look.slip_price * sideways;
}

}  // namespace

unsigned choose_keys(const lookahead& look, const driver& d, const race_state& race) {
  driver mine = d;
  const unsigned own = drive(&mine, race.cars[0].body);
  unsigned best = own;
  double best_score = try_keys(look, d, race, own, look.hold);
  for (int hold : {look.hold, 3 * look.hold, 8 * look.hold})
    for (unsigned pedal : {0u, unsigned{kHoldUp}, unsigned{kHoldDown}})
      for (unsigned steer : {0u, unsigned{kHoldLeft}, unsigned{kHoldRight}}) {
        const unsigned keys = pedal | steer;
        const double score = try_keys(look, d, race, keys, hold);
        if (score > best_score + 1e-9) best_score = score, best = keys;
      }
  return best;
}
