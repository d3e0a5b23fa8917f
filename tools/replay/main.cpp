// vantrel-replay: the game, headless, from a key script.
#include <cstdio>

#include "tools/replay/runner.h"

int main(int argc, char** argv) {
  replay_options options;
  std::string error;
  if (!parse_replay_options(argc, argv, &options, &error)) {
    if (error.empty()) {
      std::printf("%s\n", kReplayUsage);
      return 0;
    }
    std::fprintf(stderr, "vantrel-replay: %s\n%s\n", error.c_str(), kReplayUsage);
    return 2;
  }
  std::vector<key_event> events;
  if (!load_key_script(options.keys, &events, &error)) {
    std::fprintf(stderr, "vantrel-replay: %s\n", error.c_str());
    return 2;
  }
  return run_replay(options, events);
}
