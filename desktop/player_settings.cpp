// The player's settings as the window reads them: apart from the rest of the
// controls, so that a program (a test) that builds the window's configuration
// without a window does not need the window's key names.
#include <cstdio>

#include "desktop/controls.h"

settings load_player_settings() {
  std::vector<std::string> problems;
  const settings s = load_settings(settings_path(), window_knows_key, &problems);
  for (const std::string& p : problems) std::fprintf(stderr, "%s\n", p.c_str());
  return s;
}
