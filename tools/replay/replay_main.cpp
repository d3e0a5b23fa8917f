#include "tools/replay/replay_main.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/picture_folders.h"
#include "platform/platform.h"
#include "system/system.h"
#include "tools/replay/runner.h"
#include "input/script_track.h"

namespace {

constexpr const char* kWindowTwin = "vantrel-replay-window";

// Runs the window twin found next to this program, with the same arguments;
// returns only if it cannot be run.
int run_window_twin(char** argv) {
  const std::string folder = program_folder();
  if (folder.empty()) {
    plat_message("cannot find where this program lies: %s", std::strerror(errno));
    return 1;
  }
  const std::string path = folder + kWindowTwin;
  execv(path.c_str(), argv);
  plat_message("a window needs %s beside this program (built with SDL2): %s: %s", kWindowTwin,
               path.c_str(), std::strerror(errno));
  return 1;
}

// A script whose replay line names another track than the one it is
// driven on: said in one line; without --track, driven on its own.
bool track_of_script(const std::string& keys, const std::string& text, replay_options* options,
                     std::string* error) {
  std::string word;
  if (!script_track_word(text, &word)) return true;
  track_choice named;
  if (!parse_track_choice(word, &named, error)) {
    *error = keys + ": its replay line names --track " + word + ": " + *error;
    return false;
  }
  const track_choice& given = options->track;
  if (named.number == given.number && named.file == given.file) return true;
  const std::string there = word == "1" ? "track 1" : "--track " + word;
  if (options->track_given) {
    plat_message("%s was driven on %s, not on the track given; it is driven on the one given",
                 keys.c_str(), there.c_str());
    return true;
  }
  if (!track_choice_readable(named, error)) {
    *error = keys + ": " + *error;
    return false;
  }
  plat_message("%s was driven on %s; it is driven there (--track chooses another)", keys.c_str(),
               there.c_str());
  options->track = named;
  return true;
}

}  // namespace

int replay_main(int argc, char** argv, bool has_window) {
  plat_set_program_name("vantrel-replay");
  // Its outputs' headers are written before the first frame.
  plat_ignore_file_size_signal();
  replay_options options;
  std::string error;
  if (!parse_replay_options(argc, argv, &options, &error)) {
    if (error.empty()) {
      std::printf("%s\n\n%s\n", kReplayUsage, kReplayHelp);
      return 0;
    }
    // One line: what was wrong, and where to read more.
    plat_message("%s (see vantrel-replay --help)", error.c_str());
    return 2;
  }
  const bool wants_window = options.window || !options.record.empty();
#ifdef __EMSCRIPTEN__
  // Under node there is no window, nor a native twin to hand the run to.
  if (wants_window) {
    plat_message(
        "%s needs a window, and the runner under node has none; use the "
        "native vantrel-replay",
        options.window ? "--window" : "--record");
    return 1;
  }
#endif
  if (wants_window && !has_window) return run_window_twin(argv);
  if (!track_choice_readable(options.track, &error)) {
    plat_message("%s", error.c_str());
    return 2;
  }
  // A folder that is not there would give the built-in pictures without a word.
  if (!options.assets.empty()) {
    struct stat st;
    const bool there = stat(options.assets.c_str(), &st) == 0;
    if (!there || !S_ISDIR(st.st_mode)) {
      plat_message("--assets %s: %s", options.assets.c_str(),
                   std::strerror(there ? ENOTDIR : errno));
      return 2;
    }
  }
  std::vector<key_event> events;
  std::string text;
  if (!load_key_script(options.keys, &events, &error, &text)) {
    plat_message("%s", error.c_str());
    return 2;
  }
  if (!track_of_script(options.keys, text, &options, &error)) {
    plat_message("%s", error.c_str());
    return 2;
  }
  return run_replay(options, events);
}
