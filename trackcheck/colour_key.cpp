/*
 * Sorts a palette colour into a ground kind, then looks that kind up for its words.
 */
#include "trackcheck/colour_key.h"

#include "track/track.h"

ground_kind kind_of_colour(uint8_t c) {
  if (c == kWallBlue) return ground_kind::wall_blue;
  if (c == kWallYellow) return ground_kind::wall_yellow;
  if (is_finish_line(c)) return ground_kind::finish;
  if (c == kPaintRoad || c == kPaintRoadDull) return ground_kind::road;
  if (c == kPaintCanopy || c == kPaintCanopyLight || c == kPaintCanopyDark)
    return ground_kind::trees;
  return ground_kind::snow;
}

std::string key_words(uint8_t c) {
  const ground_kind k = kind_of_colour(c);
  // Snow is also the fallback kind, so a colour such as 50 is turned away here instead of being
  // named white snow.
  if (k == ground_kind::snow && c != kPaintSnow && c != kPaintDrift && c != kPaintSpeck) return "";
  for (const key_colour& key : kColourKey)
    if (key.kind == k) return std::string(key.name).substr(0, std::string(key.name).find(" #"));
  return "";
}
