// vantrel-autodrive: drives one lap of the track by the game's own car step
// and lap timer, and writes the keys it held as a key script for
// vantrel-replay, which then drives the very same lap.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/race.h"
#include "gfx/pcx.h"
#include "input/keyboard.h"
#include "platform/platform.h"
#include "tools/autodrive/driver.h"
#include "tools/autodrive/lookahead.h"
#include "tools/autodrive/options.h"
#include "tools/autodrive/route.h"
#include "input/key_script.h"

namespace {

// The presses and releases that turn the keys held so far into `now`.
void change_keys(long frame, unsigned before, unsigned now, std::vector<key_event>* events) {
  static constexpr struct {
    unsigned bit;
    uint8_t make;
  } kKeys[] = {
      {kHoldUp, kKeyUp}, {kHoldDown, kKeyDown}, {kHoldLeft, kKeyLeft}, {kHoldRight, kKeyRight}};
  for (const auto& k : kKeys) {
    if ((before & k.bit) && !(now & k.bit)) events->push_back({frame, uint8_t(k.make + 128)});
    if (!(before & k.bit) && (now & k.bit)) events->push_back({frame, k.make});
  }
}

}  // namespace

int main(int argc, char** argv) {
  plat_set_program_name("vantrel-autodrive");
  autodrive_options o;
  std::string error;
  if (!parse_autodrive_options(argc, argv, &o, &error)) {
    if (error.empty()) {
      std::printf("%s\n", kAutodriveUsage);
      return 0;
    }
    std::fprintf(stderr, "vantrel-autodrive: %s\n%s\n", error.c_str(), kAutodriveUsage);
    return 2;
  }

  // The track as the game captures it.
  std::string picture = o.assets.empty() ? "track1.pcx" : o.assets + "/track1.pcx";
  PCX_LoadandShow(picture.c_str());
  static track course;
  load_track(course.map);

  // The race as the game runs it, the player alone, its keys the driver's.
  uint8_t keys[kKeyTableSize] = {};
  race_state race;
  race_start(&race, &course, keys);
  const car_state& car = race.cars[0].body;
  const lap_timer& timer = race.timer;
  route way;
  if (!plan_route(course.map, car.x, car.y, car.heading, &way, &error)) {
    std::fprintf(stderr, "vantrel-autodrive: %s: %s\n", picture.c_str(), error.c_str());
    return 1;
  }
  driver d{&way, 0, o.top_speed, o.bend_slowing, o.slip_gain};
  const lookahead look{static_cast<int>(o.hold), static_cast<int>(o.horizon), o.free_slip,
                       o.slip_price};

  std::FILE* log = o.log.empty() ? nullptr : std::fopen(o.log.c_str(), "w");
  if (!o.log.empty() && !log) {
    std::fprintf(stderr, "vantrel-autodrive: %s: cannot write the log: %s\n", o.log.c_str(),
                 std::strerror(errno));
    return 1;
  }
  if (log) {
    std::fprintf(log, "kind,frame,x,y,speed,heading,turn_rate,keys,route_at,ground\n");
    for (size_t i = 0; i < way.points.size(); ++i)
      std::fprintf(log, "route,%zu,%.3f,%.3f,,,,,,\n", i, way.points[i].x, way.points[i].y);
  }

  std::vector<key_event> events;
  unsigned held = 0;
  long left_line = -1, arrived = -1, walls = 0;
  int16_t lap_time = 0;
  double fastest = 0.0;
  long frame = 0;
  for (; frame < o.max_frames; ++frame) {
    // Past the line the car coasts on and Esc ends the run.
    const bool done = arrived >= 0 && frame >= arrived + o.tail;
    unsigned now = 0;
    if (arrived < 0) {
      // Without a horizon the driver drives alone.
      now = o.horizon > 0 ? choose_keys(look, d, race) : drive(&d, car);
      drive(&d, car);
    }
    change_keys(frame, held, now, &events);
    held = now;
    if (done) {
      events.push_back({frame, kKeyEsc});
      break;
    }
    hold_keys(held, keys);
    race_step(&race);
    const int16_t ground = race.cars[0].ground_colour;
    if (is_wall(ground)) ++walls;
    if (log)
      std::fprintf(log, "car,%ld,%.3f,%.3f,%.4f,%.4f,%.4f,%u,%ld,%d\n", frame, car.x, car.y,
                   std::hypot(car.vx, car.vy), car.heading, car.turn_rate, held, d.at, ground);
    fastest = std::max(fastest, std::hypot(car.vx, car.vy));
    if (left_line < 0 && timer.on_finish_line == 0) left_line = frame;
    if (left_line >= 0 && arrived < 0 && timer.on_finish_line == 1)
      arrived = frame, lap_time = timer.lap_time;
  }
  if (log) std::fclose(log);
  if (arrived < 0) {
    std::fprintf(stderr,
                 "vantrel-autodrive: no lap within %ld frames (the car reached (%.1f, %.1f))\n",
                 o.max_frames, car.x, car.y);
    return 1;
  }

  char head[512];
  std::snprintf(head, sizeof head,
                "# One lap of track 1, from the start round to the finish line, driven by\n"
                "# vantrel-autodrive %s\n"
                "# The car leaves the line in frame %ld and is back on it in frame %ld with\n"
                "# lap time %d; %ld frames against a wall; Esc in frame %ld.\n"
                "# Track: %s.\n",
                describe_driving(o).c_str(), left_line, arrived, lap_time, walls, frame,
                o.assets.empty() ? "track1.pcx of the current folder, else the built-in one"
                                 : picture.c_str());
  const std::string text = head + format_key_script(events);
  std::FILE* f = o.out.empty() ? stdout : std::fopen(o.out.c_str(), "w");
  if (!f || std::fputs(text.c_str(), f) < 0 || (f != stdout && std::fclose(f) != 0)) {
    std::fprintf(stderr, "vantrel-autodrive: %s: cannot write the key script: %s\n", o.out.c_str(),
                 std::strerror(errno));
    return 1;
  }
  std::fprintf(stderr,
               "lap: left the line in frame %ld, back on it in frame %ld, lap time %d, "
               "top speed %.3f, %ld wall frames, %zu key events\n",
               left_line, arrived, lap_time, fastest, walls, events.size());
  return 0;
}
