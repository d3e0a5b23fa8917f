// Any bytes at all as a best-lap file of track 1. The reader either believes
// it or says why in one line; a lap it believes is one a drive can reach,
// and written out again it is believed again, as the same lap.
#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "assets/builtin.h"
#include "game/best_lap.h"
#include "gfx/pcx.h"
#include "gfx/screen.h"

namespace {

// Claims of laps longer than this are believed only after a replay that
// long, seconds under the sanitizers: the parse is what is fuzzed here.
constexpr long kLongestReplay = 200000;

const track& track_one() {
  static const std::unique_ptr<track> t = [] {
    auto made = std::make_unique<track>();
    size_t size = 0;
    const uint8_t* picture = builtin_picture("track1.pcx", &size);
    if (!picture) std::abort();
    pcx_decode(picture, size, double_buffer);
    load_track(made->map);
    return made;
  }();
  return *t;
}

long claimed_last_frame(const std::string& text) {
  const size_t at = text.find("last ");
  return at == std::string::npos ? 0 : std::strtol(text.c_str() + at + 5, nullptr, 10);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (claimed_last_frame(text) > kLongestReplay) return 0;
  best_lap best;
  const std::string why = check_best_lap(text, track_one(), &best);
  if (!why.empty()) {
    if (why.find('\n') != std::string::npos) std::abort();
    return 0;
  }
  if (best.lap.first_frame < 0 || best.lap.last_frame <= best.lap.first_frame ||
      best.lap.last_frame >= kMaxDriveFrames)
    std::abort();
  best_lap again;
  if (!check_best_lap(format_best_lap(best, "best.keys"), track_one(), &again).empty())
    std::abort();
  if (again.lap.first_frame != best.lap.first_frame || again.lap.last_frame != best.lap.last_frame)
    std::abort();
  return 0;
}
