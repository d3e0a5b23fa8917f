#include "tools/replay/runner.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "game/game.h"
#include "gfx/screen.h"
#include "platform/platform.h"

namespace {

struct replay_run {
  const replay_options* options = nullptr;
  const std::vector<key_event>* events = nullptr;
  size_t next_event = 0;
  std::FILE* trace = nullptr;
  std::string dump_path;
};

void deliver_keys(void* context, long frame) {
  replay_run& run = *static_cast<replay_run*>(context);
  const std::vector<key_event>& events = *run.events;
  while (run.next_event < events.size() && events[run.next_event].frame <= frame)
    plat_key_byte(events[run.next_event++].byte);
}

void write_trace_row(std::FILE* f, long frame, const game_state& g) {
  const car_state& p = g.player;
  std::fprintf(f, "%ld,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%d,%d,%d,%d,%d\n", frame, p.x, p.y,
               p.vx, p.vy, p.heading, p.throttle, p.turn_rate, g.ground_colour,
               g.timer.on_finish_line, g.timer.lap_time, g.timer.total_time, g.timer.frame_count);
}

void write_dump(const std::string& folder, long frame) {
  char name[32];
  std::snprintf(name, sizeof name, "/frame-%06ld.raw", frame);
  const std::string path = folder + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  // What Double2Video took: the off-screen frame, without the status line.
  if (!f || std::fwrite(double_buffer, 1, kFrameBytes, f) != kFrameBytes || std::fclose(f) != 0)
    plat_fatal("%s: cannot write the frame dump: %s", path.c_str(), std::strerror(errno));
}

bool after_frame(void* context, long frame, const game_state& g) {
  replay_run& run = *static_cast<replay_run*>(context);
  if (run.trace) write_trace_row(run.trace, frame, g);
  if (!run.dump_path.empty()) write_dump(run.dump_path, frame);
  return frame + 1 >= run.options->frames;
}

}  // namespace

bool load_key_script(const std::string& path, std::vector<key_event>* events, std::string* error) {
  events->clear();
  if (path.empty()) return true;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    *error = path + ": cannot read the key script: " + std::strerror(errno);
    return false;
  }
  std::string text;
  char chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
  const bool failed = std::ferror(f);
  std::fclose(f);
  if (failed) {
    *error = path + ": cannot read the key script";
    return false;
  }
  std::string why;
  if (!parse_key_script(text.data(), text.size(), events, &why)) {
    *error = path + ": " + why;
    return false;
  }
  return true;
}

int run_replay(const replay_options& options, const std::vector<key_event>& events) {
  replay_run run;
  run.options = &options;
  run.events = &events;
  if (!options.trace.empty()) {
    run.trace = std::fopen(options.trace.c_str(), "w");
    if (!run.trace) {
      std::fprintf(stderr, "vantrel-replay: %s: cannot write the trace: %s\n", options.trace.c_str(),
                   std::strerror(errno));
      return 1;
    }
    std::fputs("frame,x,y,vx,vy,heading,throttle,turn_rate,ground_colour,on_finish_line,lap_time,"
               "total_time,frame_count\n",
               run.trace);
  }
  if (!options.dump.empty()) {
    run.dump_path = options.dump;
    struct stat st;
    if (stat(run.dump_path.c_str(), &st) != 0 && mkdir(run.dump_path.c_str(), 0777) != 0) {
      std::fprintf(stderr, "vantrel-replay: %s: cannot make the dump folder: %s\n",
                   run.dump_path.c_str(), std::strerror(errno));
      return 1;
    }
  }

  frame_hooks hooks{&run, options.assets.empty() ? nullptr : options.assets.c_str(), deliver_keys,
                    after_frame};
  run_game(&hooks);

  if (run.trace && (std::ferror(run.trace) | std::fclose(run.trace))) {
    std::fprintf(stderr, "vantrel-replay: %s: cannot write the trace\n", options.trace.c_str());
    return 1;
  }
  return 0;
}
