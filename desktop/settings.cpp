#include "desktop/settings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "host/data_folders.h"
#include "host/read_file.h"

namespace {

constexpr const char* kControlNames[kControls] = {"throttle", "brake", "left", "right"};

std::string trim(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

bool parse_switch(const std::string& value, bool* out) {
  for (const char* yes : {"yes", "on", "true", "1"})
    if (value == yes) return *out = true, true;
  for (const char* no : {"no", "off", "false", "0"})
    if (value == no) return *out = false, true;
  return false;
}

// A whole number from low to high, digits only.
bool parse_number(const std::string& text, int low, int high, int* out) {
  if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const int n = std::atoi(text.c_str());
  if (n < low || n > high) return false;
  *out = n;
  return true;
}

// One `name = value` line into s; an empty string when it is good, else what
// is wrong with it.
std::string apply(const std::string& name, const std::string& value, key_name_check known_key,
                  settings* s) {
  for (int c = 0; c < kControls; ++c) {
    if (name != kControlNames[c]) continue;
    std::vector<std::string> keys;
    std::stringstream list(value);
    std::string key;
    while (std::getline(list, key, ',')) {
      key = trim(key);
      if (key.empty() || !known_key(key.c_str())) return "'" + key + "' is not a key's name";
      keys.push_back(key);
    }
    if (keys.empty()) return std::string(kControlNames[c]) + " needs at least one key";
    s->keys[c] = keys;
    return "";
  }
  if (name == "scaling") {
    if (value == "sharp") return s->scaling = scaling_mode::sharp, "";
    if (value == "whole") return s->scaling = scaling_mode::whole, "";
    return "scaling is sharp or whole, not '" + value + "'";
  }
  if (name == "fullscreen")
    return parse_switch(value, &s->fullscreen) ? ""
                                               : "fullscreen is yes or no, not '" + value + "'";
  if (name == "ghost")
    return parse_switch(value, &s->ghost) ? "" : "ghost is on or off, not '" + value + "'";
  if (name == "volume")
    return parse_number(value, 0, 100, &s->volume) ? "" : "volume is 0 to 100, not '" + value + "'";
  if (name == "window") {
    const size_t x = value.find('x');
    int width = 0, height = 0;
    if (x == std::string::npos || !parse_number(value.substr(0, x), 320, 16384, &width) ||
        !parse_number(value.substr(x + 1), 240, 16384, &height))
      return "window is WIDTHxHEIGHT, at least 320x240, not '" + value + "'";
    s->window_width = width, s->window_height = height;
    return "";
  }
  return "'" + name + "' is not a setting";
}

}  // namespace

settings parse_settings(const std::string& text, const std::string& file, key_name_check known_key,
                        std::vector<std::string>* problems) {
  settings s;
  std::stringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    line = trim(line);
    if (line.empty() || line[0] == '#') continue;
    const size_t equals = line.find('=');
    std::string problem;
    if (equals == std::string::npos)
      problem = "'" + line + "' is not name = value";
    else
      problem = apply(trim(line.substr(0, equals)), trim(line.substr(equals + 1)), known_key, &s);
    if (!problem.empty())
      problems->push_back(file + ":" + std::to_string(number) + ": " + problem +
                          "; the default is used");
  }
  return s;
}

std::string settings_path() {
  const std::string config = config_home();
  return config.empty() ? "" : config + "/vantrel/vantrel.conf";
}

settings load_settings(const std::string& path, key_name_check known_key,
                       std::vector<std::string>* problems) {
  if (path.empty()) return settings{};
  // A settings file is a few lines; a huge one is not a settings file.
  std::string text, why;
  int error = 0;
  if (!host_read_file(path, 64 * 1024, &text, &why, &error)) {
    if (error == EFBIG)
      problems->push_back(path +
                          ": longer than 64 KiB, not a settings file; the defaults are used");
    else if (error != ENOENT && error != ENOTDIR)
      problems->push_back(path + ": cannot read the settings: " + why + "; the defaults are used");
    return settings{};
  }
  return parse_settings(text, path, known_key, problems);
}
