// vantrel-autodrive: drives one lap of a track by the game's own race step,
// and writes the keys it held as a key script for vantrel-replay, which then
// drives the very same lap.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "autodrive/lap.h"
#include "autodrive/options.h"
#include "gfx/pcx.h"
#include "input/key_script.h"
#include "platform/platform.h"
#include "system/system.h"

// The exit status tells a calling script what went wrong: 2 for a bad option or an unreadable
// track, 1 when the log, the lap or the key script fails, 0 for a written script or for help.
int main(int argc, char** argv) {
  plat_set_program_name("vantrel-autodrive");
  autodrive_options o;
  std::string error;
  // The parser returns false for a call for help as well as for a mistake; only the empty error
  // text tells the two apart.
  if (!parse_autodrive_options(argc, argv, &o, &error)) {
    if (error.empty()) {
      std::printf("%s\n", kAutodriveUsage);
      return 0;
    }
    plat_message("%s\n%s", error.c_str(), kAutodriveUsage);
    return 2;
  }
  if (!track_choice_readable(o.track, &error)) {
    plat_message("%s", error.c_str());
    return 2;
  }

  // The track as the game captures it.
  const std::string picture = track_picture_path(o.track, o.assets.c_str());
  // The picture has to be shown before load_track runs, since that call is given only the map to
  // fill and no path to read from.
  PCX_LoadandShow(picture.c_str());
  // The track and the lap are large: on the heap, not the stack.
  const auto course = std::make_unique<track>();
  load_track(course->map);

  std::FILE* log = o.log.empty() ? nullptr : std::fopen(o.log.c_str(), "w");
  // A null log is normal when no name was given, so it counts as a failure only together with a
  // name.
  if (!o.log.empty() && !log) {
    plat_message("%s: cannot write the log: %s", o.log.c_str(), std::strerror(errno));
    return 1;
  }
  const auto lap_owned = std::make_unique<lap_drive>();
  lap_drive& lap = *lap_owned;
  const bool planned = drive_lap(*course, o, log, &lap, &error);
  if (log) std::fclose(log);
  if (!planned) {
    plat_message("%s: %s", picture.c_str(), error.c_str());
    return 1;
  }
  // A drive can run without an error and still not close the lap; then no key script is written at
  // all.
  if (!lap.lapped) {
    plat_message(
        "no lap within %ld frames (the car got furthest at (%.1f, "
        "%.1f), in frame %ld)",
        o.max_frames, lap.stuck.x, lap.stuck.y, lap.stuck_frame);
    return 1;
  }

  const std::string which = describe_track_choice(o.track);
  char head[640];
  // The strings made inside this call live until the whole statement ends, so their c_str()
  // pointers stay valid while snprintf reads them.
  std::snprintf(head, sizeof head,
                "# One lap of %s, from the start round to the finish line, driven by\n"
                "# vantrel-autodrive %s\n"
                "# The car leaves the line in frame %ld and is back on it in frame %ld with\n"
                "# lap time %d; %ld frames against a wall; Esc in frame %ld.\n"
                "# Track: %s.\n",
                which.c_str(), describe_driving(o).c_str(), lap.left_line, lap.arrived,
                lap.lap_time, lap.wall_frames, lap.esc_frame,
                o.assets.empty() && o.track.file.empty()
                    ? (picture + " of the current folder, else the built-in one").c_str()
                    : picture.c_str());
  const std::string text = head + format_key_script(lap.events);
  std::FILE* f = o.out.empty() ? stdout : std::fopen(o.out.c_str(), "w");
  // The tests run in order and stop at the first failure. Closing is tested too, because buffered
  // text may reach the disk only then; stdout is left open.
  if (!f || std::fputs(text.c_str(), f) < 0 || (f != stdout && std::fclose(f) != 0)) {
    plat_message("%s: cannot write the key script: %s", o.out.c_str(), std::strerror(errno));
    return 1;
  }
  // The summary goes to stderr so that it does not mix with a key script written to stdout.
  std::fprintf(stderr,
               "lap: left the line in frame %ld, back on it in frame %ld, lap time %d, "
               "top speed %.3f, %ld wall frames, %zu key events\n",
               lap.left_line, lap.arrived, lap.lap_time, lap.top_speed, lap.wall_frames,
               lap.events.size());
  return 0;
}
