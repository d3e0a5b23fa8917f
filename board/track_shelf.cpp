/*
 * Finds a track by its key among the built-in ones, then among those kept in memory, then in the
 * store. A kept entry is stamped with the count of changes and believed only while the store hears
 * changes and the count is still the same; otherwise the store is asked again. lock_ covers kept_
 * alone: store reads and the building of tracks run outside it.
 */
#include "board/track_shelf.h"

#include "game/track_choice.h"
#include "track/track_list.h"
#include "trackkey/track_key.h"

namespace {

// Players' tracks kept ready at once: each is some 180 KB.
constexpr size_t kMaxKept = 256;

}  // namespace

std::shared_ptr<board_track> make_board_track(const std::vector<uint8_t>& picture,
                                              const std::string& name, int number) {
  auto t = std::make_shared<board_track>();
  uint8_t map[kTrackTexels];
  map_of_picture(picture.data(), picture.size(), map);
  t->key = track_key(map);
  t->name = name;
  t->number = number;
  t->picture = picture;
  t->drive = make_drivable_track(map, number > 0 ? track_option(track_choice{number, ""}, true)
                                                 : "--track " + shell_word(t->key + ".pcx"));
  return t;
}

track_shelf::track_shelf(board_store* store) : store_(store), kept_(kMaxKept) {
  for (const builtin_track& b : kBuiltinTracks) {
    size_t size = 0;
    const uint8_t* bytes = builtin_track_picture(b.number, &size);
    builtin_.push_back(make_board_track({bytes, bytes + size}, b.name, b.number));
  }
}

store_find track_shelf::find(const std::string& key, std::shared_ptr<const board_track>* track,
                             std::string* why) {
  for (const auto& t : builtin_)
    if (t->key == key) {
      *track = t;
      return store_find::kFound;
    }
  // Asked first: on SQLite it may tell of another process's command.
  const bool heard = store_->hearing_changes();
  // Read before the store is: if a change moves the count from 7 to 8 during the read, the entry
  // is stamped 7 and the next find asks again.
  const uint64_t now = generation_.load();
  std::shared_ptr<const board_track> kept;
  bool had = false;
  {
    const std::lock_guard<std::mutex> hold(lock_);
    if (const kept_track* found = kept_.find(key)) {
      if (heard && found->found == now) {
        if (!found->track) return store_find::kNone;
        *track = found->track;
        return store_find::kFound;
      }
      kept = found->track;
      had = true;
    }
  }
  track_row row;
  // The picture is read only when there is no built track to reuse, which includes an entry kept
  // as gone.
  const store_find found = store_->find_track(key, !kept, &row, why);
  if (found == store_find::kFailed) return found;
  // A key that had no entry gets none here, so unknown keys push no track out.
  if (found == store_find::kNone) {
    // Deleted: kept as gone, so that the next ask reads nothing.
    if (had) {
      const std::lock_guard<std::mutex> hold(lock_);
      kept_.put(key, {nullptr, now});
    }
    return found;
  }
  if (!kept) kept = make_board_track(row.picture, row.name, 0);
  const std::lock_guard<std::mutex> hold(lock_);
  kept_.put(key, {kept, now});
  *track = kept;
  return store_find::kFound;
}
