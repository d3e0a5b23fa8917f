// Tracks painted in any picture program: a PNG the size of the map, one pixel
// a texel, in the colour key below, becomes a track picture in the game's
// palette, the map textured as the game's own tracks are and a legend in the
// right-hand 120 columns.
//
//   wall      blue    #0000FF   (a blue wall)    or yellow #FFFF00 (a yellow one)
//   finish    black   #000000   the chequered line, under the car's start
//   road      grey    #808080   ice
//   snow      white   #FFFFFF   the ground off the road
//   trees     green   #008000   pines, seen from above
//
// A colour within 48 of a key colour in each of red, green and blue counts as
// that colour, so a picture saved with a little blur still reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class ground_kind : uint8_t { snow, road, wall_blue, wall_yellow, finish, trees };

// Reads the PNG into one kind a map texel, row-major. On failure returns false
// with *error a sentence naming the file and, for a colour off the key, the
// pixel.
bool read_painted_track(const std::string& path, std::vector<ground_kind>* kinds,
                        std::string* error);

// Paints the 320 x 200 track picture: the map from the kinds, the legend
// (with `title` under the game's name, and a small map) beside it.
void paint_imported_track(const std::vector<ground_kind>& kinds, const std::string& title,
                          uint8_t* picture);

// What a colour of a painted map stands for: the inverse of the painting.
ground_kind kind_of_colour(uint8_t colour);

// A colour of the game's palette in the colour key's words, "grey road", for
// the colours an imported track is painted in; "" for any other.
std::string key_words(uint8_t colour);
