// PCX pictures: the decoder that fills the off-screen frame, and the two
// captures that cut the game's assets out of it.
#pragma once

#include <cstddef>
#include <cstdint>

// Decodes the named 320 x 200 picture into double_buffer. A picture that is
// not there is replaced by the built-in one of the same file name, quietly;
// one that is there but cannot be read likewise, with one line on stderr.
void PCX_LoadandShow(const char* filename);
// Copies the width x height rectangle at (x, y) of the frame, row-major, packed.
void load_bitmap(int16_t x, int16_t y, int16_t width, int16_t height, uint8_t* destination);
// Copies the frame's top-left square, kTrackSize texels a side: the track map.
void load_track(uint8_t* destination);

// The decoder proper, over bytes in memory: skips the 128-byte header, decodes
// until 64,000 pixels are out, takes every read past the end as the byte 255.
void pcx_decode(const uint8_t* data, size_t size, uint8_t frame[64000]);
