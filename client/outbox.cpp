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

bool outbox_put(const std::string& folder, outbox_lap* lap, std::string* why) {
  static unsigned counter = 0;
  char name[96];
  // Microseconds, then the process and a counter: in order, and never one
  // name twice.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const long long micros = static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
  std::snprintf(name, sizeof name, "/%017lld-%07d-%04u%s", micros, static_cast<int>(getpid()),
                counter++ % 10000, kSuffix);
  lap->file = folder + name;
  return write_kept_file(lap->file, "lap to send", lap_value(*lap).dump() + "\n", why,
                         kMakeFolders);
}

std::vector<outbox_lap> outbox_laps(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (const dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      const size_t s = std::string(kSuffix).size();
      if (n.size() > s && n.compare(n.size() - s, s, kSuffix) == 0) names.push_back(n);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  std::vector<outbox_lap> laps;
  for (const std::string& n : names) {
    std::string text, why;
    if (!host_read_file(folder + "/" + n, kMaxLapFile, &text, &why)) continue;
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
    lap.held_name = !lap.held.empty() && v.contains("held_name") && v["held_name"].is_boolean() &&
                    v["held_name"].get<bool>();
    laps.push_back(lap);
  }
  return laps;
}

void outbox_remove(const outbox_lap& lap) { std::remove(lap.file.c_str()); }

bool outbox_hold(outbox_lap* lap, const std::string& reason, bool for_name, std::string* why) {
  lap->held = reason;
  lap->held_name = for_name;
  return write_kept_file(lap->file, "lap to send", lap_value(*lap).dump() + "\n", why, 0);
}

bool outbox_refuse(const outbox_lap& lap, const std::string& reason, std::string* why) {
  nlohmann::json value = lap_value(lap);
  value["refused"] = reason;
  if (!write_kept_file(lap.file + ".refused", "refused lap", value.dump() + "\n", why, 0))
    return false;
  outbox_remove(lap);
  return true;
}
