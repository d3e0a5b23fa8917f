// The palette the VGA BIOS loads on the switch to mode 13h. The game never sets
// a colour of its own, so these 256 entries are its colours: the 16 text-mode
// colours, a 16-step grey ramp, nine rings of 24 hues (three brightnesses times
// three saturations) and eight blacks. Components are 6-bit (0..63).
#include "machine/machine.h"

namespace {

struct palette_table {
  uint8_t rgb[256][3];
};

// One ring of 24 hues from blue round through red, green and back, built from
// the ring's five levels: lo, three in between, hi.
constexpr void hue_ring(uint8_t out[][3], const uint8_t level[5]) {
  // Each hue is a corner walk of the colour cube: one component climbs or falls
  // through the five levels while the other two hold at lo or hi.
  const uint8_t lo = level[0], hi = level[4];
  int n = 0;
  for (int i = 0; i < 4; ++i, ++n)
    out[n][0] = level[i], out[n][1] = lo, out[n][2] = hi;  // blue to magenta
  for (int i = 4; i > 0; --i, ++n)
    out[n][0] = hi, out[n][1] = lo, out[n][2] = level[i];  // magenta to red
  for (int i = 0; i < 4; ++i, ++n)
    out[n][0] = hi, out[n][1] = level[i], out[n][2] = lo;  // red to yellow
  for (int i = 4; i > 0; --i, ++n)
    out[n][0] = level[i], out[n][1] = hi, out[n][2] = lo;  // yellow to green
  for (int i = 0; i < 4; ++i, ++n)
    out[n][0] = lo, out[n][1] = hi, out[n][2] = level[i];  // green to cyan
  for (int i = 4; i > 0; --i, ++n)
    out[n][0] = lo, out[n][1] = level[i], out[n][2] = hi;  // cyan to blue
}

constexpr uint8_t kText[16][3] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
    {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
};
constexpr uint8_t kGrey[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
constexpr uint8_t kRings[9][5] = {
    {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
    {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
    {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
};

constexpr palette_table build() {
  palette_table t{};
  for (int i = 0; i < 16; ++i)
    for (int c = 0; c < 3; ++c) t.rgb[i][c] = kText[i][c];
  for (int i = 0; i < 16; ++i) t.rgb[16 + i][0] = t.rgb[16 + i][1] = t.rgb[16 + i][2] = kGrey[i];
  for (int r = 0; r < 9; ++r) hue_ring(&t.rgb[32 + 24 * r], kRings[r]);
  return t;  // 248..255 stay black
}

constexpr palette_table kTable = build();

}  // namespace

const uint8_t* plat_default_palette() { return &kTable.rgb[0][0]; }
