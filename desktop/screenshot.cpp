/*
 * Saves the game's screen as a PNG under a name not yet taken. keep_screenshot supplies the folder
 * and the time, save_screenshot picks the name, scales the pixels and writes, and the outcome
 * comes back as one message.
 */
#include "desktop/screenshot.h"

#include <unistd.h>

#include <ctime>
#include <vector>

#include "host/data_folders.h"
#include "host/png_file.h"
#include "machine/machine.h"
#include "picture/picture.h"
#include "system/system.h"

namespace {

std::string with_slash(std::string folder) {
  // An empty folder stays empty, so the name is relative to the working directory and not to the
  // root.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

bool save_screenshot(const uint8_t* screen, const uint8_t dac[256][3], const std::string& folder,
                     std::time_t when, std::string* path, std::string* error) {
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&when));
  const std::string base = with_slash(folder) + "vantrel-" + stamp;
  *path = base + ".png";
  // Tries the plain name, then -2 to -99. A failed access counts as free, so a missing folder
  // shows up only when writing.
  for (int n = 2; access(path->c_str(), F_OK) == 0; ++n) {
    if (n > 99) {
      *error = base + ".png: taken, and so are the next 98 names";
      return false;
    }
    *path = base + "-" + std::to_string(n) + ".png";
  }
  const picture_size size = picture_size_for(2, true);
  std::vector<uint8_t> pixels(static_cast<size_t>(size.width) * size.height);
  scale_screen(screen, size, pixels.data());
  uint8_t palette[256][3];
  plat_palette_to_8bit(dac, palette);
  return write_png(*path, pixels.data(), size, palette, error);
}

void keep_screenshot(const uint8_t* screen, const uint8_t dac[256][3]) {
  std::string path, error;
  if (save_screenshot(screen, dac, pictures_folder(), std::time(nullptr), &path, &error))
    plat_message("screenshot saved as %s", path.c_str());
  else
    plat_message("%s", error.c_str());
}
