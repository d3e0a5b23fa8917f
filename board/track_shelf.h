// The tracks a board drives laps on: the built-in ones from the start, and
// those players added, read from the store when first asked for (so a track
// added through one server is known to every other on the same database)
// and kept ready to drive. A track kept is looked for in the store again
// (without its picture) once the store told of a change, or while it cannot
// tell: a track the operator deleted is gone at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "board/lap_check.h"
#include "board/lru_cache.h"
#include "board/store.h"

struct board_track {
  std::string key;
  std::string name;
  int number = 0;  // the built-in track's number, 0 for a player's
  std::vector<uint8_t> picture;
  std::unique_ptr<drivable_track> drive;
};

class track_shelf {
 public:
  explicit track_shelf(board_store* store);
  // The track of that key (64 lowercase hex digits) in *track; kFailed with
  // *why when the store could not say.
  store_find find(const std::string& key, std::shared_ptr<const board_track>* track,
                  std::string* why);
  const std::vector<std::shared_ptr<const board_track>>& builtin() const { return builtin_; }
  // The store told of a change (board_store::watch_changes).
  void changed() { ++generation_; }

 private:
  board_store* store_;
  std::vector<std::shared_ptr<const board_track>> builtin_;
  std::mutex lock_;
  // Each track kept, and the count of changes when it was last found.
  struct kept_track {
    std::shared_ptr<const board_track> track;
    uint64_t found = 0;
  };
  lru_cache<std::string, kept_track> kept_;
  std::atomic<uint64_t> generation_{0};
};

// A track ready to drive from a picture's bytes.
std::shared_ptr<board_track> make_board_track(const std::vector<uint8_t>& picture,
                                              const std::string& name, int number);
