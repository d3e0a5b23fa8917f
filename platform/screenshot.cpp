/*
 * Finds the player's pictures folder and writes the screen there as a palette PNG named after the
 * local time. The folder comes from the environment or, failing that, from the user-dirs file, and
 * counts only if it exists. Saving picks a free name, enlarges the screen, writes a partial file
 * and renames it, so the final name never shows half a picture.
 */
#include "platform/screenshot.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <vector>

#include "platform/picture.h"
#include "platform/platform.h"
#include "platform/png_file.h"

namespace {

std::string with_slash(std::string folder) {
  // An empty folder stays empty, so the name is relative to the working directory instead of
  // landing in the root.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// XDG_PICTURES_DIR="$HOME/Pictures" in user-dirs.dirs: $HOME or an absolute
// path, in double quotes.
std::string from_user_dirs() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  std::string file;
  if (config && *config == '/')
    file = std::string(config) + "/user-dirs.dirs";
  else if (home && *home)
    file = std::string(home) + "/.config/user-dirs.dirs";
  else
    return "";
  std::ifstream in(file);
  std::string line;
  const std::string key = "XDG_PICTURES_DIR=\"";
  while (std::getline(in, line)) {
    // The prefix test comes first because back() must not run on an empty line.
    if (line.compare(0, key.size(), key) != 0 || line.back() != '"') continue;
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    // With HOME=/home/u, "$HOME/Pictures" becomes "/home/u/Pictures"; with no HOME it becomes
    // "/Pictures".
    if (value.compare(0, 5, "$HOME") == 0) value = std::string(home ? home : "") + value.substr(5);
    if (!value.empty() && value[0] == '/') return value;
  }
  return "";
}

bool is_folder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string pictures_folder() {
  const char* pictures = std::getenv("XDG_PICTURES_DIR");
  if (pictures && *pictures == '/' && is_folder(pictures)) return with_slash(pictures);
  const std::string named = from_user_dirs();
  if (!named.empty() && is_folder(named)) return with_slash(named);
  return "";
}

bool save_screenshot(const uint8_t* screen, const uint8_t dac[256][3], const std::string& folder,
                     std::time_t when, std::string* path, std::string* error) {
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&when));
  const std::string base = with_slash(folder) + "vantrel-" + stamp;
  *path = base + ".png";
  // Shots within the same second share a stamp, so the second gets "-2", and so on up to "-99".
  for (int n = 2; access(path->c_str(), F_OK) == 0; ++n) {
    if (n > 99) {
      *error = base + ".png: taken, and so are the next 98 names";
      return false;
    }
    *path = base + "-" + std::to_string(n) + ".png";
  }
  // Scale 2 at 4:3 gives 640 x 480.
  const picture_size size = picture_size_for(2, true);
  std::vector<uint8_t> pixels(static_cast<size_t>(size.width) * size.height);
  scale_screen(screen, size, pixels.data());
  uint8_t palette[256][3];
  plat_palette_to_8bit(dac, palette);
  const std::string partial = *path + ".partial";
  if (!write_png(partial, pixels.data(), size, palette, error)) {
    // Told as the picture's own name, which is what the player looks for.
    const size_t at = error->find(".partial: ");
    // Drops the 8 characters of ".partial" and keeps the colon.
    if (at != std::string::npos) error->erase(at, 8);
    std::remove(partial.c_str());
    return false;
  }
  // Both names are in one folder, so the rename needs no copying across file systems.
  if (std::rename(partial.c_str(), path->c_str()) != 0) {
    *error = *path + ": cannot write the picture: " + std::strerror(errno);
    std::remove(partial.c_str());
    return false;
  }
  return true;
}
