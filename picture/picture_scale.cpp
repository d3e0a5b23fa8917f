#include "picture/picture_scale.h"

#include <algorithm>
#include <cstring>

#include "machine/mode13.h"

namespace {

constexpr int kColumns = kScreenWidth, kRows = kScreenHeight;

// a and b mixed channel by channel, b weighing next/256.
inline uint32_t blend(uint32_t a, uint32_t b, uint32_t next) {
  if (next == 0) return a;
  const uint32_t keep = 256 - next;
  const uint32_t even = ((a & 0x00FF00FFu) * keep + (b & 0x00FF00FFu) * next) >> 8 & 0x00FF00FFu;
  const uint32_t odd =
      ((a >> 8 & 0x00FF00FFu) * keep + (b >> 8 & 0x00FF00FFu) * next) & 0xFF00FF00u;
  return even | odd;
}

}  // namespace

picture_rect picture_layout(int width, int height, scaling_mode mode) {
  if (width < 1 || height < 1) return {0, 0, 0, 0};
  int w = width, h = height;
  if (mode == scaling_mode::whole && width >= kColumns && height >= kRows) {
    // Rows as tall as fit; columns the whole width nearest 5/6 of that,
    // no wider than fits.
    const int ky = height / kRows;
    const int kx = std::clamp((ky * 5 + 3) / 6, 1, width / kColumns);
    w = kColumns * kx, h = kRows * ky;
  } else if (width * 3 > height * 4) {
    w = height * 4 / 3;
  } else {
    h = width * 3 / 4;
  }
  return {(width - w) / 2, (height - h) / 2, w, h};
}

void line_sources(int source, int size, line_source* out) {
  for (int i = 0; i < size; ++i) {
    // Picture line i covers [i, i + 1) * source / size of the screen's lines.
    const long from = static_cast<long>(i) * source, to = from + source;
    const int first = static_cast<int>(from / size);
    const int last = static_cast<int>((to - 1) / size);
    line_source s{static_cast<int16_t>(first), 0};
    if (size < source) {
      // Smaller than the screen: the line under the picture line's centre.
      s.line = static_cast<int16_t>((2 * from + source) / (2 * size));
    } else if (last != first) {
      // Larger: at most two screen lines under it; the share of the second.
      const long share = to - static_cast<long>(last) * size;
      s.next = static_cast<uint16_t>((share * 256 + source / 2) / source);
    }
    out[i] = s;
  }
}

void scale_picture(const uint8_t* screen, const uint32_t colour[256], int width, int height,
                   uint32_t* out, int pitch) {
  width = std::min(width, kMaxPictureSide), height = std::min(height, kMaxPictureSide);
  if (width < 1 || height < 1) return;
  static line_source columns[kMaxPictureSide], rows[kMaxPictureSide];
  line_sources(kColumns, width, columns);
  line_sources(kRows, height, rows);
  // Each screen row is widened once; picture rows are copies of a widened
  // row, or two of them mixed where a screen row ends.
  static uint32_t widened[2][kMaxPictureSide];
  int widened_row[2] = {-1, -1};
  auto widen = [&](int row) -> const uint32_t* {
    for (int k = 0; k < 2; ++k)
      if (widened_row[k] == row) return widened[k];
    // Rows come in order: the slot with the older row is free.
    const int k = widened_row[0] < widened_row[1] ? 0 : 1;
    const uint8_t* from = screen + row * kColumns;
    uint32_t* to = widened[k];
    for (int x = 0; x < width; ++x) {
      const line_source c = columns[x];
      const int next = std::min(c.line + 1, kColumns - 1);
      to[x] = blend(colour[from[c.line]], colour[from[next]], c.next);
    }
    widened_row[k] = row;
    return to;
  };
  for (int y = 0; y < height; ++y) {
    uint32_t* line = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(out) + y * pitch);
    const line_source r = rows[y];
    const uint32_t* upper = widen(r.line);
    if (r.next == 0) {
      std::memcpy(line, upper, width * sizeof *line);
      continue;
    }
    const uint32_t* lower = widen(std::min(r.line + 1, kRows - 1));
    for (int x = 0; x < width; ++x) line[x] = blend(upper[x], lower[x], r.next);
  }
}
