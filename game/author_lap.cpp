#include "game/author_lap.h"

#include "assets/builtin.h"
#include "input/key_script.h"
#include "track/track_list.h"

std::string builtin_author_script(int number) {
  const builtin_track* t = find_builtin_track(number);
  size_t size = 0;
  const uint8_t* text = t ? builtin_author_lap(t->author_lap, &size) : nullptr;
  return text ? std::string(reinterpret_cast<const char*>(text), size) : std::string();
}

bool builtin_author_keys(const track_choice& track, std::vector<key_event>* keys) {
  if (!track.file.empty()) return false;
  const std::string script = builtin_author_script(track.number);
  std::string error;
  // The committed scripts are read by the tests too: one that stops parsing
  // fails them, so a false here is only a track with no lap.
  return !script.empty() && parse_key_script(script.data(), script.size(), keys, &error);
}
