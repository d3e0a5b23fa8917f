// Vantrel: one car on an icy track. The pictures come from the current
// folder, the installed game's data folder or the built-in ones; the window's
// settings from the player's settings file.
#include <cstdio>
#include <string>

#include "desktop/command_line.h"
#include "desktop/controls.h"
#include "desktop/lap_warning.h"
#include "desktop/settings.h"
#include "game/drive.h"
#include "host/picture_folders.h"
#include "platform/platform.h"
#include "platform/window/window.h"
#include "vantrel_version.h"

int main(int argc, char** argv) {
  plat_set_program_name("vantrel");
  game_options options;
  std::string error;
  if (!parse_game_options(argc, argv, &options, &error)) {
    plat_message("%s (see vantrel --help)", error.c_str());
    return 2;
  }
  if (options.help) {
    std::printf("%s\n\n%s\n", kGameUsage, kGameHelp);
    return 0;
  }
  if (options.version) {
    std::printf("vantrel %s\n", kVantrelVersion);
    return 0;
  }
  if (!track_choice_readable(options.track, &error)) {
    plat_message("%s", error.c_str());
    return 1;
  }
  const std::string no_lap = no_lap_warning(options.track);
  if (!no_lap.empty()) plat_message("%s", no_lap.c_str());
  const std::string pictures = picture_folder(program_folder(), VANTREL_CHECKOUT_ASSETS);
  const settings player = load_player_settings();
  window_configure(desktop_window_config(player));
  // The whole run's state, set up before the loop.
  static drive d;
  drive_setup setup;
  setup.asset_dir = pictures.c_str();
  setup.track = &options.track;
  setup.player_drives = true;
  setup.timed = setup.trial_line = true;
  setup.keep_best = setup.ghost_of_best = true;
  setup.ghost_shown = player.ghost;
  setup.overlay = true;
  setup.shown = desktop_overlay_setup(player);
  drive_start(&d, setup);
  plat_run_frames([](void* context) { return drive_frame(static_cast<drive*>(context)); }, &d);
  drive_end(&d);
  return 0;
}
