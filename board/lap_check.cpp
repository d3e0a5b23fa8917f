/*
 * Judges key scripts by driving them under the game's rules, and gives a proven lap its kept keys
 * and its digest. A track is built once and only read afterwards, so one serves many laps. New and
 * kept scripts pass through the same checks, which stop at the first refusal. The digest drives
 * the keys afresh, since it needs the car's state frame by frame.
 */
#include "board/lap_check.h"

#include <sodium.h>

#include <cstring>
#include <vector>

#include "digest/digest.h"
#include "game/best_lap.h"
#include "game/rules_drive.h"
#include "input/key_script.h"
#include "track/track_id.h"

namespace {

// A path's digest: 32 bytes of BLAKE2b, quicker than SHA-256 over the 80
// bytes of each frame, which is much of a path's cost.
constexpr size_t kPathBytes = 32;

}  // namespace

namespace {

lap_verdict drive(const drivable_track& t, const char* text, size_t size,
                  std::vector<key_event>* keys, lap_result* lap, std::string* why) {
  if (!parse_key_script(text, size, keys, why)) {
    *why = "the keys are not a key script: " + *why;
    return lap_verdict::kNotScript;
  }
  // Checked before the drive, so an overlong script costs no driving. A last key at exactly
  // kMaxScriptFrames passes, and an empty script, which has no last key, goes on.
  if (!keys->empty() && keys->back().frame > kMaxScriptFrames) {
    *why = "the keys go on past frame " + std::to_string(kMaxScriptFrames);
    return lap_verdict::kTooLong;
  }
  if (!rules_fastest_lap(t.layout, t.course, *keys, lap)) {
    *why = "the keys drive no complete lap on this track";
    return lap_verdict::kNoLap;
  }
  return lap_verdict::kLap;
}

}  // namespace

std::unique_ptr<drivable_track> make_drivable_track(const uint8_t* map,
                                                    const std::string& track_words) {
  auto t = std::make_unique<drivable_track>();
  t->track_words = track_words;
  // The map has to be copied first: the course and the id are both worked out from it.
  for (int i = 0; i < kTrackTexels; ++i) t->layout.map[i] = map[i];
  build_lap_course(&t->course, t->layout.map, t->layout.start.heading);
  t->best_lap_id = track_id(t->layout.map);
  return t;
}

lap_verdict check_lap(const drivable_track& t, const char* text, size_t size, lap_result* lap,
                      std::string* keys, std::string* why) {
  std::vector<key_event> events;
  const lap_verdict verdict = drive(t, text, size, &events, lap, why);
  // *keys is written for a proven lap only; on other verdicts the caller's string stays as it was.
  if (verdict == lap_verdict::kLap)
    *keys = format_best_lap(best_lap_of(t.best_lap_id, t.track_words, *lap, events), kKeptKeysName);
  return verdict;
}

std::string lap_path(const drivable_track& t, const std::string& keys, const lap_result& lap) {
  std::vector<key_event> events;
  std::string why;
  if (!parse_key_script(keys.data(), keys.size(), &events, &why)) return "";
  auto r = std::make_unique<rules_drive>();
  rules_drive_start(r.get(), t.layout, t.course, events);
  crypto_generichash_state hash;
  crypto_generichash_init(&hash, nullptr, 0, kPathBytes);
  while (r->frame <= lap.last_frame && r->frame < kMaxDriveFrames) {
    lap_result done;
    rules_drive_frame(r.get(), &done);
    // The frame count has already moved on, hence the minus one. With first_frame 100 and
    // last_frame 102, the states after frames 100, 101 and 102 are hashed, 240 bytes in all.
    if (r->frame - 1 < lap.first_frame) continue;
    // Each real as its bits, least significant byte first, whatever the
    // machine's own order.
    const car_state& c = r->race.cars[0].body;
    const double state[] = {c.x,  c.y, c.vx,      c.vy,        c.ax,
                            c.ay, c.z, c.heading, c.turn_rate, c.throttle};
    unsigned char bytes[sizeof state];
    for (size_t i = 0; i < std::size(state); ++i) {
      uint64_t bits = 0;
      std::memcpy(&bits, &state[i], sizeof bits);
      // 1.0 goes in as six zero bytes, then F0, then 3F.
      for (int b = 0; b < 8; ++b) bytes[i * 8 + b] = static_cast<unsigned char>(bits >> (8 * b));
    }
    crypto_generichash_update(&hash, bytes, sizeof bytes);
  }
  unsigned char digest[kPathBytes];
  crypto_generichash_final(&hash, digest, sizeof digest);
  return hex_of(digest, sizeof digest);
}

bool drive_kept_lap(const drivable_track& t, const std::string& keys, lap_result* lap,
                    std::string* why) {
  std::vector<key_event> events;
  return drive(t, keys.data(), keys.size(), &events, lap, why) == lap_verdict::kLap;
}
