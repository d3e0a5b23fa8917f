/*
 * Simulates one lap of the player's car and records it as key events. Each frame picks keys from
 * the state the last step left, writes them to the key table, then steps the race and reads the
 * result. The lap counts once the timer has shown the car off the finish line and then on it
 * again; after that the car rolls on without keys until Esc.
 */
#include "autodrive/lap.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "autodrive/driver.h"
#include "autodrive/lookahead.h"
#include "game/race.h"
#include "input/keyboard.h"

bool drive_lap(const track& course, const autodrive_options& o, std::FILE* log, lap_drive* out,
               std::string* error) {
  *out = lap_drive{};
  // The race as the game runs it, the player alone, its keys the driver's.
  uint8_t keys[kKeyTableSize] = {};
  const auto race_owned = std::make_unique<race_state>();  // large: not on the stack
  race_state& race = *race_owned;
  // The race reads this table in each step, so keys must outlive it; car and timer refer into race
  // and change with it.
  race_start(&race, &course, keys);
  const car_state& car = race.cars[0].body;
  const lap_timer& timer = race.timer;
  route way;
  if (!plan_route(course.map, car.x, car.y, car.heading, &way, error)) return false;
  driver d{&way, 0, o.top_speed, o.bend_slowing, o.slip_gain};
  const lookahead look{static_cast<int>(o.hold), static_cast<int>(o.horizon), o.free_slip,
                       o.slip_price};
  if (log) {
    std::fprintf(log, "kind,frame,x,y,speed,heading,turn_rate,keys,route_at,ground\n");
    for (size_t i = 0; i < way.points.size(); ++i)
      std::fprintf(log, "route,%zu,%.3f,%.3f,,,,,,\n", i, way.points[i].x, way.points[i].y);
  }
  const long n = static_cast<long>(way.points.size());
  long progress = 0, furthest = -1;  // route points gone round, unwrapped
  unsigned held = 0;
  long frame = 0;
  for (; frame < o.max_frames; ++frame) {
    // Past the line the car coasts on and Esc ends the run.
    const bool done = out->arrived >= 0 && frame >= out->arrived + o.tail;
    unsigned now = 0;
    if (out->arrived < 0) {
      // Without a horizon the driver drives alone.
      now = o.horizon > 0 ? choose_keys(look, d, race) : drive(&d, car);
      const long before = d.at;
      drive(&d, car);
      // Unwraps the move round the closed route: with 400 points, going from 398 to 3 gives step
      // 5, while 3 to 398 gives 395, counted as -5.
      const long step = ((d.at - before) % n + n) % n;
      progress += step < n / 2 ? step : step - n;
    }
    // Runs on the closing frame too, where now is 0, so keys still held get their release events
    // before Esc.
    change_keys(frame, held, now, &out->events);
    held = now;
    if (done) {
      out->events.push_back({frame, kKeyEsc});
      break;
    }
    hold_keys(held, keys);
    race_step(&race);
    const int16_t ground = race.cars[0].ground_colour;
    if (is_wall(ground)) ++out->wall_frames;
    out->path.push_back({car.x, car.y});
    // Starting at -1 lets progress 0 count; the strict test keeps the first frame at each new
    // best.
    if (progress > furthest)
      furthest = progress, out->stuck = {car.x, car.y}, out->stuck_frame = frame;
    if (log)
      std::fprintf(log, "car,%ld,%.3f,%.3f,%.4f,%.4f,%.4f,%u,%ld,%d\n", frame, car.x, car.y,
                   std::hypot(car.vx, car.vy), car.heading, car.turn_rate, held, d.at, ground);
    out->top_speed = std::max(out->top_speed, std::hypot(car.vx, car.vy));
    if (out->left_line < 0 && timer.on_finish_line == 0) out->left_line = frame;
    if (out->left_line >= 0 && out->arrived < 0 && timer.on_finish_line == 1)
      out->arrived = frame, out->lap_time = timer.lap_time;
  }
  out->esc_frame = frame;
  out->lapped = out->arrived >= 0;
  return true;
}
