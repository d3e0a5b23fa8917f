// vantrel-replay-window: the runner on the window's machine, which
// vantrel-replay hands --window and --record to. The window is the game's,
// keys and all, as the player's settings make it; the first screen's lines
// of keys only while the player drives (--record), never over a replay,
// where the player's keys do not drive.
#include <string>

#include "desktop/controls.h"
#include "desktop/settings.h"
#include "tools/replay/options.h"
#include "tools/replay/replay_main.h"

int main(int argc, char** argv) {
  window_config config = desktop_window_config(load_player_settings());
  replay_options options;
  std::string error;
  // A bad command line is replay_main's to tell.
  if (!parse_replay_options(argc, argv, &options, &error) || options.record.empty())
    config.hint.clear();
  window_configure(config);
  return replay_main(argc, argv, true);
}
