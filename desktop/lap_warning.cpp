/*
 * Puts a chosen picture through the game's own lap check before play and turns a fault into one
 * line of text. Each step feeds the next: picture, map, course, fault.
 */
#include "desktop/lap_warning.h"

#include <cstdint>
#include <memory>

#include "game/lap_course.h"
#include "game/lap_rule.h"
#include "gfx/pcx.h"
#include "gfx/screen.h"
#include "host/read_file.h"
#include "track/track.h"

std::string no_lap_warning(const track_choice& choice) {
  std::string bytes, why;
  // A read failure ends here without a word, and why is dropped.
  if (choice.file.empty() || !host_read_file(choice.file, kMaxReadBytes, &bytes, &why)) return "";
  // The map exactly as the game will capture it from the picture.
  pcx_decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), double_buffer);
  // Decoding has overwritten the shared double_buffer, so this belongs before the game starts
  // drawing.
  auto t = std::make_unique<track>();
  load_track(t->map);
  auto course = std::make_unique<lap_course>();
  build_lap_course(course.get(), t->map, t->start.heading);
  const lap_fault fault = lap_fault_of(t->map, t->start, *course);
  if (fault == lap_fault::none) return "";
  return choice.file + ": " + lap_fault_words(fault, t->start) +
         "; no lap can be timed on this track, so it is played untimed (vantrel-track check " +
         shell_word(choice.file) + " tells more)";
}
