/*
 * Works out the user's data, configuration and pictures folders from environment variables, giving
 * "" when none can be named. data_home and config_home return a path without checking that it
 * exists, while pictures_folder returns only an existing folder, with a slash at its end.
 */
#include "host/data_folders.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

namespace {

std::string absolute(const char* variable) {
  // A relative value counts as unset, for HOME as well.
  const char* value = std::getenv(variable);
  return value && value[0] == '/' ? value : "";
}

std::string under_home(const char* variable, const char* below_home) {
  const std::string set = absolute(variable);
  if (!set.empty()) return set;
  const std::string home = absolute("HOME");
  return home.empty() ? "" : home + below_home;
}

bool is_folder(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string with_slash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// XDG_PICTURES_DIR="$HOME/Pictures" in user-dirs.dirs: $HOME or an absolute
// path, in double quotes.
std::string from_user_dirs() {
  const std::string config = config_home();
  if (config.empty()) return "";
  std::ifstream in(config + "/user-dirs.dirs");
  std::string line;
  const std::string key = "XDG_PICTURES_DIR=\"";
  while (std::getline(in, line)) {
    // An empty line fails the compare first, so back() is never called on it.
    if (line.compare(0, key.size(), key) != 0 || line.back() != '"') continue;
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    if (value.compare(0, 5, "$HOME") == 0) value = absolute("HOME") + value.substr(5);
    // An unusable value does not end the search; a later line with the same key can still supply
    // the folder.
    if (!value.empty() && value[0] == '/') return value;
  }
  return "";
}

}  // namespace

std::string data_home() { return under_home("XDG_DATA_HOME", "/.local/share"); }
std::string config_home() { return under_home("XDG_CONFIG_HOME", "/.config"); }

std::string pictures_folder() {
  const std::string pictures = absolute("XDG_PICTURES_DIR");
  if (is_folder(pictures)) return with_slash(pictures);
  const std::string named = from_user_dirs();
  if (is_folder(named)) return with_slash(named);
  return "";
}
