// The sprite scaler: a bitmap drawn at any size, nearest sample, centred on a
// point, colour 0 optionally left out, never outside the screen.
//
// The image steps through its source by two error accumulators, one across
// and one down. Each steps only while it is strictly greater than the scaled
// size, so scaled column c shows source column max(0, ceil(c * width /
// scaled width) - 1), and rows likewise: at scale 1.0 the first source column
// and row are shown twice and the last ones not at all.
//
// Only the part of the image on the screen is walked: the accumulators are
// set to where they stand at its first visible column and row, and the
// source column and row of every visible one are worked out once.
#include <cstring>

#include "fpu/fpu.h"
#include "gfx/screen.h"
#include "view/sprite.h"

namespace {

// Where the walk through the source stands at scaled position k: how far it
// has stepped, and the accumulator left over. Once anything has been added,
// k * size = steps * scaled + accumulator with the accumulator in
// 1..scaled, as the strictly-greater test leaves it.
struct source_walk {
  int steps, accumulator;
  int quot, rem;  // size = quot * scaled + rem: one position's worth
  int scaled;
};

source_walk walk_to(int k, int size, int scaled) {
  source_walk w{0, 0, size / scaled, size % scaled, scaled};
  const int64_t along = static_cast<int64_t>(k) * size;
  if (along == 0) return w;
  const int64_t steps = (along - 1) / scaled;
  w.steps = static_cast<int>(steps);
  w.accumulator = static_cast<int>(along - steps * scaled);
  return w;
}

// One scaled position on, from any position but the first: the accumulator
// is above 0, so adding a position's worth passes `scaled` quot times, and
// once more if the remainder takes it past. Whether it does is as good as
// random, so it is added in rather than branched on.
inline void step(source_walk& w) {
  w.accumulator += w.rem;
  const int carry = w.accumulator > w.scaled;
  w.accumulator -= w.scaled & -carry;
  w.steps += w.quot + carry;
}

// The source position shown at each of the scaled positions first..last.
void source_positions(int first, int last, int size, int scaled, int16_t* out) {
  int k = first;
  if (k == 0) *out++ = 0, ++k;  // the first position, before anything is added
  if (k > last) return;
  source_walk w = walk_to(k, size, scaled);
  for (; k <= last; ++k) {
    *out++ = static_cast<int16_t>(w.steps);
    step(w);
  }
}

// The colour-0 pixels of a scaled row keep what the frame holds; the others
// go over it. Sixteen pixels at a time, sixteen byte selects in one.
typedef uint8_t pixels16 __attribute__((vector_size(16)));

void put_over(uint8_t* frame, const uint8_t* line, int count) {
  int c = 0;
  for (; c + 16 <= count; c += 16) {
    pixels16 src, dst;
    std::memcpy(&src, line + c, 16);
    std::memcpy(&dst, frame + c, 16);
    const pixels16 keep = (pixels16)(src == 0);
    dst = (dst & keep) | (src & ~keep);
    std::memcpy(frame + c, &dst, 16);
  }
  for (; c < count; ++c)
    if (line[c] != 0) frame[c] = line[c];
}

}  // namespace

void draw_scaled_bitmap(int16_t center_x, int16_t center_y, int16_t width, int16_t height,
                        const uint8_t* bitmap, double scale, int16_t transparent,
                        int16_t /* clip */) {
  if (width <= 0 || height <= 0) return;
  const int scaled_width = trunc16(width * scale), scaled_height = trunc16(height * scale);
  if (scaled_width <= 0 || scaled_height <= 0) return;
  // The shift drops the odd pixel: an even size has one more pixel before
  // the centre than after it.
  const int left = center_x - (scaled_width >> 1), top = center_y - (scaled_height >> 1);

  const int c_first = left < 0 ? -left : 0;
  const int c_last =
      left + scaled_width > kScreenWidth ? kScreenWidth - 1 - left : scaled_width - 1;
  const int r_first = top < 0 ? -top : 0;
  const int r_last =
      top + scaled_height > kScreenHeight ? kScreenHeight - 1 - top : scaled_height - 1;
  if (c_first > c_last || r_first > r_last) return;
  const int count = c_last - c_first + 1;

  int16_t source_column[kScreenWidth], source_row[kScreenHeight];
  source_positions(c_first, c_last, width, scaled_width, source_column);
  source_positions(r_first, r_last, height, scaled_height, source_row);
  const int rows = r_last - r_first + 1;

  // Each source row is expanded once into the scaled row it becomes, which
  // then goes onto every screen row that shows it.
  uint8_t line[kScreenWidth];
  for (int r = 0; r < rows; ++r) {
    if (r == 0 || source_row[r] != source_row[r - 1]) {
      const uint8_t* from = bitmap + source_row[r] * width;
      for (int i = 0; i < count; ++i) line[i] = from[source_column[i]];
    }
    uint8_t* frame = double_buffer + (top + r_first + r) * kScreenWidth + left + c_first;
    if (transparent)
      put_over(frame, line, count);
    else
      std::memcpy(frame, line, count);
  }
}
