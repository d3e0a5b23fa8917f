// vantrel-replay-window: the runner on the window's machine, which
// vantrel-replay hands --window and --record to. The window is the game's,
// keys and all, as the player's settings make it.
#include "desktop/controls.h"
#include "desktop/settings.h"
#include "tools/replay/replay_main.h"

int main(int argc, char** argv) {
  window_configure(desktop_window_config(load_player_settings()));
  return replay_main(argc, argv, true);
}
