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

std::shared_ptr<const board_track> track_shelf::find(const std::string& key) {
  for (const auto& t : builtin_)
    if (t->key == key) return t;
  {
    const std::lock_guard<std::mutex> hold(lock_);
    if (const auto* found = kept_.find(key)) return *found;
  }
  track_row row;
  if (!store_->find_track(key, true, &row)) return nullptr;
  std::shared_ptr<const board_track> t = make_board_track(row.picture, row.name, 0);
  const std::lock_guard<std::mutex> hold(lock_);
  kept_.put(key, t);
  return t;
}
