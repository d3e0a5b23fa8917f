// Vantrel: one car on an icy track. The pictures come from the current
// folder, the installed game's data folder or the built-in ones; the window's
// settings from the player's settings file.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "desktop/board_play.h"
#include "desktop/command_line.h"
#include "desktop/controls.h"
#include "desktop/lap_warning.h"
#include "desktop/settings.h"
#include "game/key_script_file.h"
#include "host/picture_folders.h"
#include "platform/window/window.h"
#include "system/system.h"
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
  // Bad input, as the runner and a bad option say: status 2.
  if (!track_choice_readable(options.track, &error)) {
    plat_message("%s", error.c_str());
    return 2;
  }
  const std::string no_lap = no_lap_warning(options.track);
  if (!no_lap.empty()) plat_message("%s", no_lap.c_str());
  std::vector<std::vector<key_event>> ghost_keys;
  std::vector<key_event> keys;
  for (const std::string& ghost : options.ghosts) {
    ghost_keys.emplace_back();
    if (!load_key_script(ghost, &ghost_keys.back(), &error)) {
      std::fprintf(stderr, "vantrel: --ghost %s\n", error.c_str());
      return 2;
    }
  }
  if (!options.keys.empty() && !load_key_script(options.keys, &keys, &error)) {
    std::fprintf(stderr, "vantrel: --keys %s\n", error.c_str());
    return 2;
  }
  const std::string pictures = picture_folder(program_folder(), VANTREL_CHECKOUT_ASSETS);
  const settings player = load_player_settings();
  window_configure(desktop_window_config(player));
  desktop_run run;
  run.pictures = pictures.c_str();
  run.track = &options.track;
  // Straight onto a track given, or a drive of a script's keys.
  run.track_menu_first = !options.track_given && options.keys.empty();
  run.player = &player;
  run.ghost_files = options.ghosts;
  run.ghost_keys = std::move(ghost_keys);
  run.keys = std::move(keys);
  run_desktop_game(run);
  return 0;
}
