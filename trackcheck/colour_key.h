// The colour key of a painted track, both ways: the PNG colours a track maker
// paints a map in (read by vantrel-track import) and the game's palette
// colours an imported track is painted in, which the map checks name back in
// the key's words.
//
//   wall      blue    #0000FF   (a blue wall)    or yellow #FFFF00 (a yellow one)
//   finish    black   #000000   the chequered line, under the car's start
//   road      grey    #808080   ice
//   snow      white   #FFFFFF   the ground off the road
//   trees     green   #008000   pines, seen from above
//
// A colour within kColourNear of a key colour in each of red, green and blue
// counts as that colour, so a picture saved with a little blur still reads.
#pragma once

#include <cstdint>
#include <string>

enum class ground_kind : uint8_t { snow, road, wall_blue, wall_yellow, finish, trees };

struct key_colour {
  ground_kind kind;
  uint8_t r, g, b;
  const char* name;
};

inline constexpr key_colour kColourKey[] = {
    {ground_kind::wall_blue, 0x00, 0x00, 0xFF, "blue wall #0000FF"},
    {ground_kind::wall_yellow, 0xFF, 0xFF, 0x00, "yellow wall #FFFF00"},
    {ground_kind::finish, 0x00, 0x00, 0x00, "black finish line #000000"},
    {ground_kind::road, 0x80, 0x80, 0x80, "grey road #808080"},
    {ground_kind::snow, 0xFF, 0xFF, 0xFF, "white snow #FFFFFF"},
    {ground_kind::trees, 0x00, 0x80, 0x00, "green trees #008000"},
};
inline constexpr int kColourNear = 48;  // per component, the blur a key colour may carry

// The colours of an imported track, from the default palette: the walls and
// the chequer as the track value has them (track/track.h), the rest as on the
// game's own tracks. Each kind has colours of its own, so the map reads back
// to its kinds.
inline constexpr uint8_t kPaintRoad = 78, kPaintRoadDull = 79, kPaintSnow = 15, kPaintDrift = 101,
                         kPaintSpeck = 103;
inline constexpr uint8_t kPaintCanopy = 120, kPaintCanopyLight = 144, kPaintCanopyDark = 192;

// What a colour of a painted map stands for: the inverse of the painting.
ground_kind kind_of_colour(uint8_t colour);

// A colour of the game's palette in the colour key's words, "grey road", for
// the colours an imported track is painted in; "" for any other.
std::string key_words(uint8_t colour);
