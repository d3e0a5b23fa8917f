#include "tools/replay/runner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "game/drive.h"
#include "game/lap_clock.h"
#include "gfx/screen.h"
#include "host/png_file.h"
#include "host/read_file.h"
#include "picture/picture.h"
#include "platform/platform.h"
#include "system/system.h"
#include "tools/replay/checksum.h"
#include "tools/replay/gif_file.h"
#include "tools/replay/outputs.h"
#include "tools/replay/progress.h"
#include "tools/replay/recording.h"
#include "tools/replay/wav_file.h"

namespace {

constexpr const char* kTraceHeader =
    "frame,x,y,vx,vy,heading,throttle,turn_rate,ground_colour,on_finish_line,lap_time,total_time,"
    "frame_count\n";

struct replay_run {
  const replay_options* options = nullptr;
  drive* d = nullptr;  // the game, its keys and its sound: the frame is made there
  long frames_run = 0;
  recording record;
  std::FILE* trace = nullptr;
  std::FILE* sums = nullptr;
  uint64_t trace_sum = kFnvStart;
  std::string dump_path;
  picture_size size{};
  std::vector<uint8_t> picture;  // the screen at the pictures' size
  uint8_t gif_palette[256][3] = {};
  gif_animation gif;
  bool gif_open = false;
  std::vector<bool> png_done;
  wav_file wav;
  progress_line progress;
  std::string fatal_note;
  std::vector<std::vector<key_event>> ghost_keys;  // each --ghost's
};

[[noreturn]] void fail(const std::string& message) { plat_fatal("%s", message.c_str()); }

// The runner's part of a fatal error in the middle of a run: every output
// closed as far as it got, each file ending on a whole line or frame.
const char* close_after_failure(void* context) {
  replay_run& run = *static_cast<replay_run*>(context);
  if (run.progress.shown) std::fputc('\n', stderr);
  std::string ignored;
  if (run.gif_open) gif_close(&run.gif, &ignored);
  wav_close(&run.wav, &ignored);  // whole frames, the sizes written in
  for (std::FILE* f : {run.trace, run.sums}) {
    cut_to_whole_lines(f);
    if (f) std::fclose(f);
  }
  run.trace = run.sums = nullptr;
  if (run.record.file) {
    const bool driven = run.frames_run > 0;
    recording_abandon(&run.record, driven);
    if (driven) {
      run.fatal_note = "the drive so far is in " + run.record.partial;
      return run.fatal_note.c_str();
    }
  }
  return nullptr;
}

// One real as printf's %.17g writes it (enough digits to read back the very
// double), then a comma. The library's to_chars gives the same text several
// times faster where it has it.
char* put_real(char* out, char* end, double v) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
  out = std::to_chars(out, end, v, std::chars_format::general, 17).ptr;
#else
  out += std::snprintf(out, static_cast<size_t>(end - out), "%.17g", v);
#endif
  *out++ = ',';
  return out;
}

// A failed write, named with the system's reason.
[[noreturn]] void fail_write(const std::string& path, const char* what) {
  fail(path + ": cannot write the " + what + ": " + std::strerror(errno));
}

void write_trace_row(replay_run& run, long frame, const race_state& race) {
  if (!run.trace && !run.sums) return;
  const car_state& p = race.cars[0].body;
  const lap_timer& t = race.timer;
  char row[512];
  char* const end = row + sizeof row;
  char* out = std::to_chars(row, end, frame).ptr;
  *out++ = ',';
  for (double v : {p.x, p.y, p.vx, p.vy, p.heading, p.throttle, p.turn_rate})
    out = put_real(out, end - 64, v);
  for (int16_t v :
       {race.cars[0].ground_colour, t.on_finish_line, t.lap_time, t.total_time, t.frame_count}) {
    out = std::to_chars(out, end, v).ptr;
    *out++ = ',';
  }
  out[-1] = '\n';
  const size_t n = static_cast<size_t>(out - row);
  if (run.sums) run.trace_sum = fnv1a64(row, n, run.trace_sum);
  if (run.trace && std::fwrite(row, 1, n, run.trace) != n) fail_write(run.options->trace, "trace");
}

void write_dump(const std::string& folder, long frame) {
  char name[32];
  std::snprintf(name, sizeof name, "/frame-%06ld.raw", frame);
  const std::string path = folder + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) fail_write(path, "frame dump");
  // What Double2Video took: the off-screen frame, without the status line.
  const bool written = std::fwrite(double_buffer, 1, kFrameBytes, f) == kFrameBytes;
  if ((std::fclose(f) != 0) | !written) {
    const int why = errno;
    unlink(path.c_str());  // a frame cut short is no frame
    errno = why;
    fail_write(path, "frame dump");
  }
}

void write_pictures(replay_run& run, long frame) {
  const replay_options& o = *run.options;
  const bool to_gif = run.gif_open && frame >= o.gif_from;
  bool wanted = to_gif;
  for (const png_request& png : o.pngs) wanted |= png.frame == frame;
  if (!wanted) return;
  // What the screen shows: the presented frame with the status line over it.
  scale_screen(plat_video_memory(), run.size, run.picture.data());
  uint8_t dac[256][3], palette[256][3];
  plat_dac_palette(dac);
  plat_palette_to_8bit(dac, palette);
  std::string error;
  for (size_t i = 0; i < o.pngs.size(); ++i)
    if (o.pngs[i].frame == frame) {
      if (!write_png(o.pngs[i].path, run.picture.data(), run.size, palette, &error)) fail(error);
      run.png_done[i] = true;
    }
  if (to_gif) {
    if (std::memcmp(palette, run.gif_palette, sizeof palette) != 0)
      fail(o.gif + ": the palette changed in frame " + std::to_string(frame) +
           ", and the animation keeps the one it started with");
    if (!gif_add_frame(&run.gif, run.picture.data(), tick_delay_cs(frame), &error)) fail(error);
  }
}

// A lap the frame completed, on stdout.
void write_lap(const lap_result& lap) {
  char seconds[24];
  format_lap_seconds(lap.frames(), seconds, sizeof seconds);
  std::printf("lap %ld: %ld frames (%s s) splits %ld %ld %ld\n", lap.number, lap.frames(), seconds,
              lap.splits[0], lap.splits[1], lap.splits[2]);
}

// The drive's frame, then what the run writes of it, read from the drive
// and the screen as the frame left them. False ends the run after this frame.
bool replay_frame(void* context) {
  replay_run& run = *static_cast<replay_run*>(context);
  const replay_options& o = *run.options;
  const drive& d = *run.d;
  const long frame = d.game.frame;
  const bool go_on = drive_frame(run.d);
  // A new best is kept here, after the frame and before the next, with its line.
  if (d.setup.timed) trial_keep_lap_now(&run.d->trial, &run.d->game);
  run.frames_run = frame + 1;
  std::string error;
  // The frame's keys are all in: bytes from now on are the next frame's.
  if (run.record.file && !recording_write_frame(&run.record, d.recorded, &error)) fail(error);
  write_trace_row(run, frame, d.game.race);
  if (o.laps && d.lap_event_now == kLapDone) write_lap(d.lap);
  if (run.sums && std::fprintf(run.sums, "%ld %016" PRIx64 " %016" PRIx64 "\n", frame,
                               fnv1a64(double_buffer, kFrameBytes),
                               fnv1a64(plat_video_memory(), kVideoBytes)) < 0)
    fail_write(o.sums, "checksums");
  if (!run.dump_path.empty()) write_dump(run.dump_path, frame);
  write_pictures(run, frame);
  if (run.wav.file && !wav_add(&run.wav, d.samples, d.sample_count, &error)) fail(error);
  // A live drive goes at the tick's pace: its rows go out as they come, so
  // that a drive killed outright keeps its trace as far as its recording.
  if (o.window || run.record.file) {
    if (run.trace && std::fflush(run.trace) != 0) fail_write(o.trace, "trace");
    if (run.sums && std::fflush(run.sums) != 0) fail_write(o.sums, "checksums");
  }
  progress_update(&run.progress, run.frames_run);
  return go_on;
}

std::FILE* open_output(const std::string& path, const char* what) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) plat_message("%s: cannot write the %s: %s", path.c_str(), what, std::strerror(errno));
  return f;
}

// Closes an output; false after a message if anything written was lost.
bool close_output(std::FILE* f, const std::string& path, const char* what) {
  if (!f) return true;
  const bool lost = std::ferror(f) != 0;
  if ((std::fclose(f) != 0) | lost) {
    plat_message("%s: cannot write the %s: %s", path.c_str(), what, std::strerror(errno));
    return false;
  }
  return true;
}

bool open_outputs(replay_run& run) {
  const replay_options& o = *run.options;
  std::string error;
  if (!o.record.empty() && !recording_start(&run.record, o.record, &error)) {
    plat_message("%s", error.c_str());
    return false;
  }
  run.record.track = track_option(o.track);
  if (!o.trace.empty()) {
    if (!(run.trace = open_output(o.trace, "trace"))) return false;
    // A row is about 140 bytes: a long run writes it in large blocks.
    std::setvbuf(run.trace, nullptr, _IOFBF, 1 << 20);
  }
  if (!o.sums.empty()) {
    if (!(run.sums = open_output(o.sums, "checksums"))) return false;
    std::fputs(
        "# frame, then FNV-1a 64 checksums of its off-screen frame (as --dump writes it)\n"
        "# and of the screen (the frame with the status line); last, of the whole trace\n",
        run.sums);
  }
  if (!o.dump.empty()) {
    run.dump_path = o.dump;
    struct stat st;
    if (stat(run.dump_path.c_str(), &st) != 0 && mkdir(run.dump_path.c_str(), 0777) != 0) {
      plat_message("%s: cannot make the dump folder: %s", run.dump_path.c_str(),
                   std::strerror(errno));
      return false;
    }
  }
  run.size = picture_size_for(o.scale, o.aspect);
  run.picture.resize(static_cast<size_t>(run.size.width) * run.size.height);
  run.png_done.assign(o.pngs.size(), false);
  if (!o.wav.empty()) {
    std::string error;
    if (!wav_open(&run.wav, o.wav, &error)) {
      plat_message("%s", error.c_str());
      return false;
    }
  }
  if (!o.gif.empty()) {
    // The game never sets a palette: the mode switch's default is what shows.
    uint8_t dac[256][3];
    std::memcpy(dac, plat_default_palette(), sizeof dac);
    plat_palette_to_8bit(dac, run.gif_palette);
    run.gif_open = gif_open(&run.gif, o.gif, run.size, run.gif_palette, &error);
    if (!run.gif_open) {
      gif_close(&run.gif, &error);
      plat_message("%s", error.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace

int run_replay(const replay_options& options, const std::vector<key_event>& events) {
  std::string error;
  // Checked before anything is made, so that a refused run leaves every file as it was.
  if (const int status = check_outputs(options, &error)) {
    plat_message("%s", error.c_str());
    return status;
  }
  replay_run run;
  run.options = &options;
  for (const std::string& ghost : options.ghosts) {
    run.ghost_keys.emplace_back();
    if (!load_key_script(ghost, &run.ghost_keys.back(), &error)) {
      plat_message("--ghost %s", error.c_str());
      return 2;
    }
  }
  if (!open_outputs(run)) {
    close_after_failure(&run);
    return 1;
  }
  if (run.trace && std::fputs(kTraceHeader, run.trace) < 0) fail_write(options.trace, "trace");
  run.trace_sum = fnv1a64(kTraceHeader, std::strlen(kTraceHeader));

  plat_set_fatal_cleanup(close_after_failure, &run);
  progress_start(&run.progress);
  // The drive lives for the whole run, as the game's own does.
  const auto d_owned = std::make_unique<drive>();  // large: not on the stack
  drive& d = *d_owned;
  run.d = &d;
  const bool recording = !options.record.empty();
  drive_setup setup;
  setup.asset_dir = options.assets.c_str();
  setup.track = &options.track;
  // Replaying, only the script's keys drive; recording, the player's.
  setup.script = &events;
  setup.player_drives = recording;
  setup.rules_only = rules_only_run(options);
  setup.frame_limit = options.frames;
  // The time trial for --laps, --keep-best, --ghost and a window, which shows its line.
  setup.trial_line = options.window || recording;
  setup.timed = options.laps || options.keep_best || !options.ghosts.empty() || setup.trial_line;
  setup.keep_best = options.keep_best;
  // Recording, the best lap kept races after the ghosts given, while there is room.
  setup.ghost_of_best = recording && options.ghosts.size() < static_cast<size_t>(kMostGhosts);
  setup.sound_kept = !options.wav.empty();
  // In the window the map goes over the picture (no wall hint: the keys are
  // not the watcher's); the runner's pictures are video memory and never
  // hold it.
  setup.overlay = options.window || recording;
  drive_start(&d, setup);
  for (size_t i = 0; i < options.ghosts.size(); ++i)
    if (!trial_add_ghost(&d.trial, &d.game, run.ghost_keys[i], ghost_name(options.ghosts[i]),
                         &error))
      fail("--ghost " + options.ghosts[i] + ": " + error);
  // The window is up: the drive starts with the next frame.
  if (run.record.file)
    plat_message("recording into %s; it becomes %s when the drive ends", run.record.partial.c_str(),
                 run.record.target.c_str());
  plat_run_frames(replay_frame, &run);
  drive_end(&d);
  plat_set_fatal_cleanup(nullptr, nullptr);
  progress_finish(&run.progress, run.frames_run);

  bool ok = true;
  if (d.script.next < events.size()) {
    const size_t left = events.size() - d.script.next;
    plat_message(
        "%s: %zu key event%s from frame %ld on not reached: the run "
        "ended after frame %ld",
        options.keys.c_str(), left, left == 1 ? "" : "s", events[d.script.next].frame,
        run.frames_run - 1);
  }
  for (size_t i = 0; i < options.pngs.size(); ++i)
    if (!run.png_done[i]) {
      plat_message("--png %ld:%s: the run ended after frame %ld", options.pngs[i].frame,
                   options.pngs[i].path.c_str(), run.frames_run - 1);
      ok = false;
    }
  if (run.gif_open && !gif_close(&run.gif, &error)) {
    plat_message("%s", error.c_str());
    ok = false;
  }
  if (!wav_close(&run.wav, &error)) {
    plat_message("%s", error.c_str());
    ok = false;
  }
  if (run.sums) std::fprintf(run.sums, "trace %016" PRIx64 "\n", run.trace_sum);
  ok &= close_output(run.sums, options.sums, "checksums");
  ok &= close_output(run.trace, options.trace, "trace");
  if (run.record.file && !recording_finish(&run.record, run.frames_run, &error)) {
    plat_message("%s", error.c_str());
    ok = false;
  }
  // Told when it happened; --keep-best asked for it.
  if (d.setup.timed && d.trial.lap_not_kept) ok = false;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    plat_message("cannot write the laps on standard output");
    ok = false;
  }
  return ok ? 0 : 1;
}
