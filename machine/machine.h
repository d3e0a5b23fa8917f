// The machine under the game: the PC the game was written for.
//
// The game switches video modes through the BIOS, copies its frame into video
// memory, pokes the DAC ports, takes over the keyboard interrupt and paces
// itself on the BIOS tick. This header is that PC: its memory, ports, vectors,
// keyboard controller, console text and frame loop, common to every backend.
// What the host gives every program beside it (its name, messages, the fatal
// end, the clock, stop signals, the layer over the shown picture) is
// system/system.h; what a backend adds (the display, the loop's wait, sound,
// the way out) is platform/platform.h.
#pragma once

#include <cstdint>

#include "machine/mode13.h"
#include "machine/scan_codes.h"

// Video memory (kVideoBytes, machine/mode13.h): the target of video_buffer.
// Written once a frame by Double2Video and by the console text.
uint8_t* plat_video_memory();

// The BIOS timer tick count, low word. Read by the frame step through
// clock_ptr and by the frame loop's wait. The backend advances it: about
// 18.2065 times a second in the window, by one each time the frame loop
// waits headless. Wraps 65535 -> 0.
const volatile uint16_t* plat_tick_word();
void plat_set_tick(uint16_t tick);  // backends and tests only

// Single-byte port I/O, called by the screen layer (DAC, 3C6h..3C9h) and the
// keyboard handler (60h, 61h, 20h). Unknown ports read as FFh and ignore writes.
uint8_t plat_inportb(uint16_t port);
void plat_outportb(uint16_t port, uint8_t value);

// The DAC palette as the display shows it: 256 entries of red, green, blue in
// 6-bit components, after the pixel mask. Read by backends and picture tools.
void plat_dac_palette(uint8_t out[256][3]);
// The VGA BIOS's default 256-colour palette: 768 bytes, red, green, blue of
// each entry in 6-bit components; what the mode switch loads into the DAC.
const uint8_t* plat_default_palette();
// A 6-bit DAC component as the 8 bits of a picture file or a window's pixel:
// 0..63 to 0..255, 63 reaching full 255. For backends and picture tools.
constexpr uint8_t plat_dac_to_8bit(uint8_t c) { return static_cast<uint8_t>(c << 2 | c >> 4); }
inline void plat_palette_to_8bit(const uint8_t dac[256][3], uint8_t out[256][3]) {
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) out[i][c] = plat_dac_to_8bit(dac[i][c]);
}
// What the mode-13h switch does to the machine: default palette into the DAC,
// video memory cleared. Called by the backends' plat_set_video_mode.
void plat_machine_enter_mode13();

// Interrupt vectors, as DOS int 21h functions 35h (get) and 25h (set). Called by
// Install_Keyboard and Delete_Keyboard. Vector 9 starts out holding the BIOS's
// own keyboard handler, which reads the byte and drops it.
using plat_isr = void (*)();
plat_isr plat_get_vector(uint8_t number);
void plat_set_vector(uint8_t number, plat_isr handler);

// The keyboard controller: latches one scan-code byte into port 60h and raises
// IRQ 1, which calls whatever vector 9 holds, unless the previous interrupt was
// never acknowledged on port 20h. Called by the backends (host key events) and
// by runners (key scripts), never by the game.
void plat_key_byte(uint8_t byte);

// A runner's watch on the keyboard: every byte that plat_key_byte is about to
// hand to vector 9, from a backend or a runner alike, goes to the filter first.
// The filter sees the bytes in the order the game will, so a recorder can write
// them down; returning false keeps a byte from the machine, as if it was never
// typed (a replay in a window keeps the player's keys out of the run). One
// filter at a time; nullptr removes it.
using plat_key_filter = bool (*)(void* context, uint8_t byte);
void plat_set_key_filter(plat_key_filter filter, void* context);

// Console text onto the visible screen while mode 13h is on: 40 x 25 cells of
// 8 x 8 pixels, light glyphs on a dark cell, drawn into video memory. Column and
// row count from 1. Called by the frame's drawing for the status line, after
// the frame is presented.
void plat_gotoxy(int column, int row);
void plat_cprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The 8 x 8 glyph of a printable ASCII character (32..126), one byte a row,
// bit 7 the leftmost pixel; other characters show as a blank cell.
const uint8_t* plat_glyph(unsigned char c);

// The frame loop every backend runs: calls frame(context), then waits until
// the tick word differs from what it was just before that call (a 16-bit
// difference, so 65535 -> 0 is a tick like any other), calling idle() between
// two reads of it; again, until frame returns false, whose wait is still
// waited. Called by the backends' plat_run_frames.
using plat_frame_step = bool (*)(void* context);
void plat_machine_run_frames(plat_frame_step frame, void* context, void (*idle)());
