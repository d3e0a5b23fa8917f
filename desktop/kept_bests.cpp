#include "desktop/kept_bests.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "game/best_lap.h"
#include "game/track_choice.h"
#include "host/read_file.h"
#include "input/script_track.h"
#include "trackkey/track_key.h"

namespace {

// best-<16 hex digits>.keys, the name best_lap_path gives.
bool best_file_name(const std::string& name) {
  const std::string head = "best-", tail = ".keys";
  if (name.size() != head.size() + 16 + tail.size()) return false;
  if (name.compare(0, head.size(), head) != 0 ||
      name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
    return false;
  return name.find_first_not_of("0123456789abcdef", head.size()) == name.size() - tail.size();
}

// The track the best file was driven on, or false with *why.
bool track_of_best(const std::string& text, track_choice* choice, track* t, std::string* why) {
  std::string word;
  // A file without a replay line is track 1's, every program's default;
  // assign, not a literal: GCC 12 warns falsely.
  if (!script_track_word(text, &word)) word.assign(1, '1');
  if (!parse_track_choice(word, choice, why)) {
    *why = "its replay line names --track " + word + ": " + *why;
    return false;
  }
  if (choice->file.empty()) {
    size_t size = 0;
    const uint8_t* bytes = builtin_track_picture(choice->number, &size);
    map_of_picture(bytes, size, t->map);
    return true;
  }
  // As the game reads a picture: its first bytes, at most the reader's limit.
  std::string picture;
  int error = 0;
  if (!host_read_file_start(choice->file, kMaxReadBytes, &picture, why, &error)) {
    if (error == ENOENT || error == ENOTDIR)
      *why = "its track picture " + choice->file + " is gone";
    return false;
  }
  map_of_picture(reinterpret_cast<const uint8_t*>(picture.data()), picture.size(), t->map);
  return true;
}

}  // namespace

std::vector<kept_offer> find_kept_bests(const std::string& folder, const std::atomic<bool>* stop,
                                        std::vector<std::string>* lines) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (const dirent* e = readdir(d))
      if (best_file_name(e->d_name)) names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  std::vector<kept_offer> found;
  auto t = std::make_unique<track>();  // 40,000 bytes: not on the link thread's stack
  for (const std::string& name : names) {
    if (*stop) break;
    const std::string path = folder + "/" + name;
    std::string text, why;
    track_choice choice;
    best_lap best{};
    if (!host_read_file(path, kMaxReadBytes, &text, &why)) {
      lines->push_back(path + ": not offered to the board: " + why);
      continue;
    }
    if (!track_of_best(text, &choice, t.get(), &why) ||
        !(why = check_best_lap(text, *t, &best)).empty()) {
      lines->push_back(path + ": not offered to the board: " + why);
      continue;
    }
    found.push_back({track_key(t->map), format_key_script(best.keys), best.lap.frames(),
                     describe_track_choice(choice)});
  }
  return found;
}
