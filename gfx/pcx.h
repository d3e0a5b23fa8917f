// PCX pictures: the decoder that fills the off-screen frame, and the two
// captures that cut the game's assets out of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/screen.h"

inline constexpr int kPcxHeaderBytes = 128;

// Decodes the named 320 x 200 picture into double_buffer. A picture that is
// not there is replaced by the built-in one of the same file name, quietly;
// one that is there but cannot be read likewise, with one line on stderr.
void PCX_LoadandShow(const char* filename);
// Copies the width x height rectangle at (x, y) of the frame, row-major, packed.
void load_bitmap(int16_t x, int16_t y, int16_t width, int16_t height, uint8_t* destination);
// Copies the frame's top-left square, kTrackSize texels a side: the track map.
void load_track(uint8_t* destination);
// The same of any frame (a picture decoded by pcx_decode into a frame of its own).
void track_of_frame(const uint8_t* frame, uint8_t* destination);

// The decoder proper, over bytes in memory: skips the 128-byte header, decodes
// until 64,000 pixels are out, takes every read past the end as the byte 255.
// Returns how many pixels came whole from the data before it ran out.
int pcx_decode(const uint8_t* data, size_t size, uint8_t frame[kFrameBytes]);

// What keeps a file from being one of the game's pictures (a 320 x 200 PCX of
// 256 colours, run-length encoded, 8 bits in one plane, 320 bytes a line,
// version 5, every pixel there), as phrases that follow its name: "ends
// after 300 of 64,000 pixels (the rest is colour 255)". The header's faults
// come as one phrase, then the pixels'; a file too short for a header, or
// one that is no PCX at all (its first byte), gets that alone. whole_pixels is what pcx_decode
// returned for it. Empty when the file is a game picture. The game decodes it all the same, as it
// always did; the decoder says the first, the track checker all.
std::vector<std::string> pcx_faults(const uint8_t* data, size_t size, int whole_pixels);
