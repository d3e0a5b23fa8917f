// Any bytes at all as the player's settings file. Each line the game cannot
// use is one message naming the file, and whatever is read stays within
// what the game can do.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "desktop/settings.h"

namespace {

// A few of the window's key names; which ones does not matter here.
bool known_key(const char* name) {
  for (const char* key : {"Up", "Down", "Left", "Right", "W", "A", "S", "D", "Space"})
    if (std::strcmp(name, key) == 0) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> problems;
  const settings s = parse_settings(text, "fuzz.conf", known_key, &problems);
  for (const std::string& problem : problems)
    if (problem.rfind("fuzz.conf", 0) != 0 || problem.find('\n') != std::string::npos) std::abort();
  if (s.window_width <= 0 || s.window_height <= 0 || s.volume < 0 || s.volume > 100) std::abort();
  for (const std::vector<std::string>& keys : s.keys)
    for (const std::string& key : keys)
      if (!known_key(key.c_str())) std::abort();
  return 0;
}
