/*
 * Keeps each lap as one JSON file and tells its state by the end of its name, so the folder is the
 * whole record and nothing is held in memory between calls. Putting a lap writes a waiting file,
 * holding rewrites it under the same name, and refusing moves it to a second suffix. Both listings
 * go through one reader, which takes the order of names as the order of time.
 */
#include "client/outbox.h"

#include <dirent.h>
#include <sys/stat.h>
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
// A refused file ends in .lap.json.refused, so it no longer ends in this and drops out of the
// waiting laps.
constexpr const char* kSuffix = ".lap.json";

// The held keys are written only when set; the reader takes their absence as not held.
nlohmann::json lap_value(const outbox_lap& lap) {
  nlohmann::json value = {
      {"board", lap.board}, {"player", lap.player}, {"track", lap.track}, {"keys", lap.keys}};
  if (!lap.held.empty()) value["held"] = lap.held;
  if (lap.held_name) value["held_name"] = true;
  return value;
}

}  // namespace

std::string outbox_folder() {
  const std::string home = data_home();
  return home.empty() ? "" : home + "/vantrel/outbox";
}

bool outbox_put(const std::string& folder, outbox_lap* lap, unsigned* sequence, std::string* why) {
  // Microseconds, then the process and the caller's count: in order, and
  // never one name twice; a name another caller in this process gave in the
  // same microsecond is passed over.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // Padded to 17 digits in the name, so that sorting as text sorts by time: 5 s and 250000 ns give
  // 5000250, written 00000000005000250.
  const long long micros = static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
  struct stat there {};
  for (int tries = 0; tries < 10000; ++tries) {  // the count's four digits
    char name[96];
    std::snprintf(name, sizeof name, "/%017lld-%07d-%04u%s", micros, static_cast<int>(getpid()),
                  (*sequence)++ % 10000, kSuffix);
    lap->file = folder + name;
    // A failed lstat means the name is free, as it also is when the folder is yet to be made.
    if (lstat(lap->file.c_str(), &there) != 0) break;
  }
  return write_kept_file(lap->file, "lap to send", lap_value(*lap).dump() + "\n", why,
                         kMakeFolders);
}

namespace {

// The laps in the files of the folder whose names end in `suffix`, in the
// order of their names.
std::vector<outbox_lap> laps_ending(const std::string& folder, const std::string& suffix) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (const dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      const size_t s = suffix.size();
      // The size test comes first: it keeps n.size() - s from wrapping below zero.
      if (n.size() > s && n.compare(n.size() - s, s, suffix) == 0) names.push_back(n);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  std::vector<outbox_lap> laps;
  for (const std::string& n : names) {
    std::string text, why;
    if (!host_read_file(folder + "/" + n, kMaxLapFile, &text, &why)) continue;
    // With exceptions off, bad JSON gives a discarded value, which is no object, so the file is
    // skipped below.
    const nlohmann::json v = nlohmann::json::parse(text, nullptr, false);
    outbox_lap lap;
    lap.file = folder + "/" + n;
    bool good = v.is_object();
    for (auto [key, field] : {std::pair<const char*, std::string*>{"board", &lap.board},
                              {"player", &lap.player},
                              {"track", &lap.track},
                              {"keys", &lap.keys}}) {
      if (!good || !v.contains(key) || !v[key].is_string()) {
        good = false;
        break;
      }
      *field = v[key].get<std::string>();
    }
    if (!good) continue;
    if (v.contains("held") && v["held"].is_string()) lap.held = v["held"].get<std::string>();
    // Without a reason the name mark is dropped. The type is checked first, as get<bool> throws on
    // another type.
    lap.held_name = !lap.held.empty() && v.contains("held_name") && v["held_name"].is_boolean() &&
                    v["held_name"].get<bool>();
    laps.push_back(lap);
  }
  return laps;
}

}  // namespace

std::vector<outbox_lap> outbox_laps(const std::string& folder) {
  return laps_ending(folder, kSuffix);
}

std::vector<outbox_lap> outbox_set_aside(const std::string& folder) {
  return laps_ending(folder, std::string(kSuffix) + ".refused");
}

void outbox_remove(const outbox_lap& lap) { std::remove(lap.file.c_str()); }

bool outbox_hold(outbox_lap* lap, const std::string& reason, bool for_name, std::string* why) {
  lap->held = reason;
  lap->held_name = for_name;
  // The same path again, so a held lap keeps its place in the order.
  return write_kept_file(lap->file, "lap to send", lap_value(*lap).dump() + "\n", why, 0);
}

bool outbox_refuse(const outbox_lap& lap, const std::string& reason, std::string* why) {
  nlohmann::json value = lap_value(lap);
  value["refused"] = reason;
  // Written before the waiting file is removed: a stop between the two leaves both files, never
  // neither.
  if (!write_kept_file(lap.file + ".refused", "refused lap", value.dump() + "\n", why, 0))
    return false;
  outbox_remove(lap);
  return true;
}
