/*
 * Uses the folder itself as the queue: outbox_put() adds a file, outbox_laps() reads the files
 * back in name order, and outbox_remove() or outbox_refuse() takes one out of that list. The last
 * two go by lap.file alone, so the lap they get must have come from one of the first two.
 */
#include "client/outbox.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>

#include "host/data_folders.h"
#include "host/read_file.h"
#include "host/write_file.h"

namespace {
constexpr size_t kMaxLapFile = 8u << 20;  // a key script at the board's limit fits many times
constexpr const char* kSuffix = ".lap.json";
}  // namespace

std::string outbox_folder() {
  const std::string home = data_home();
  return home.empty() ? "" : home + "/vantrel/outbox";
}

bool outbox_put(const std::string& folder, outbox_lap* lap, std::string* why) {
  static unsigned counter = 0;
  // The numbers are zero-padded so that text order is number order: 0009 sorts before 0010, where
  // a bare 9 would sort after 10.
  char name[96];
  // Seconds, then the process and a counter: in order, and never one name twice.
  std::snprintf(name, sizeof name, "/%012lld-%07d-%04u%s",
                static_cast<long long>(std::time(nullptr)), static_cast<int>(getpid()),
                counter++ % 10000, kSuffix);
  const nlohmann::json value = {
      {"board", lap->board}, {"player", lap->player}, {"track", lap->track}, {"keys", lap->keys}};
  lap->file = folder + name;
  return write_kept_file(lap->file, "lap to send", value.dump() + "\n", why, kMakeFolders);
}

std::vector<outbox_lap> outbox_laps(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (const dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      const size_t s = std::string(kSuffix).size();
      // The length test keeps the subtraction from wrapping below zero. A name ending in .refused
      // fails the match, so a refused lap is not listed again.
      if (n.size() > s && n.compare(n.size() - s, s, kSuffix) == 0) names.push_back(n);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  std::vector<outbox_lap> laps;
  for (const std::string& n : names) {
    std::string text, why;
    if (!host_read_file(folder + "/" + n, kMaxLapFile, &text, &why)) continue;
    // With exceptions off, broken JSON gives a discarded value, which is not an object, so the
    // file is skipped below.
    const nlohmann::json v = nlohmann::json::parse(text, nullptr, false);
    outbox_lap lap;
    lap.file = folder + "/" + n;
    bool good = v.is_object();
    for (auto [key, field] : {std::pair<const char*, std::string*>{"board", &lap.board},
                              {"player", &lap.player},
                              {"track", &lap.track},
                              {"keys", &lap.keys}}) {
      // contains() is asked first because [] on a const object must not be given a missing key.
      if (!good || !v.contains(key) || !v[key].is_string()) {
        good = false;
        break;
      }
      *field = v[key].get<std::string>();
    }
    if (good) laps.push_back(lap);
  }
  return laps;
}

void outbox_remove(const outbox_lap& lap) { std::remove(lap.file.c_str()); }

void outbox_refuse(const outbox_lap& lap) {
  std::rename(lap.file.c_str(), (lap.file + ".refused").c_str());
}
