// vantrel-mkicon: the desktop icon, made from the car picture. The car seen
// from behind and a little to its side, as the chase camera sees it in a
// bend, on a rounded tile of blue ice; written at each of the usual icon
// sizes as OUT/NxN/apps/vantrel.png, the layout of an icon theme.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/pcx.h"
#include "gfx/screen.h"
#include "host/png_file.h"
#include "host/read_file.h"
#include "picture/picture.h"
#include "platform/platform.h"
#include "system/system.h"
#include "view/sprite.h"

namespace {

constexpr int kTile = kCarSpriteWidth;  // the icon is drawn on a square as wide as a car's view
constexpr int kView = 1;                // 45 degrees round from behind
constexpr int kCarTop = 12;             // the sprite's row 0 on the tile
constexpr int kCorner = 9;              // radius of the tile's rounded corners
constexpr uint8_t kIce = 78, kIceDark = 79, kIceLight = 101, kTransparent = 0;
constexpr int kSizes[] = {16, 24, 32, 48, 64, 128, 256};

[[noreturn]] void fail(const std::string& message) {
  plat_message("%s", message.c_str());
  std::exit(1);
}

// How far (x, y) lies inside the rounded tile: 0 outside, 1 on its rim, 2 within.
int tile_depth(int x, int y) {
  const int cx = x < kCorner ? kCorner : x >= kTile - kCorner ? kTile - 1 - kCorner : x;
  const int cy = y < kCorner ? kCorner : y >= kTile - kCorner ? kTile - 1 - kCorner : y;
  const int dx = 2 * (x - cx), dy = 2 * (y - cy), r = 2 * kCorner + 1;
  const int d2 = dx * dx + dy * dy;
  if (d2 > r * r) return 0;
  if (d2 > (r - 2) * (r - 2) || x == 0 || y == 0 || x == kTile - 1 || y == kTile - 1) return 1;
  return 2;
}

// The tile in colour indices, -1 where nothing is drawn.
void compose(const uint8_t* frame, int tile[kTile][kTile]) {
  for (int y = 0; y < kTile; ++y) {
    for (int x = 0; x < kTile; ++x) {
      const int depth = tile_depth(x, y);
      int c = depth == 0 ? -1 : depth == 1 ? kIceDark : kIce;
      // Polished streaks across the ice, falling to the right.
      if (depth == 2 && (x + 2 * y) % 13 == 0 && y > kCarTop + kCarSpriteHeight - 2) c = kIceLight;
      if (depth == 2 && (x + 2 * y) % 17 == 0 && y < kCarTop) c = kIceLight;
      const int sy = y - kCarTop;
      if (sy >= 0 && sy < kCarSpriteHeight) {
        const uint8_t s = frame[sy * kScreenWidth + kView * kCarSpriteWidth + x];
        if (s != kTransparent) c = s;
      }
      tile[y][x] = c;
    }
  }
}

// Each icon pixel is the area-weighted mean of the tile texels it covers, in
// premultiplied alpha: sharp where the size is a whole multiple, one blended
// line between texels otherwise.
void render(const int tile[kTile][kTile], const uint8_t rgb[256][3], int size, uint8_t* out) {
  for (int i = 0; i < size; ++i) {
    for (int j = 0; j < size; ++j) {
      long sum[4] = {0, 0, 0, 0};
      // The icon pixel spans [i * kTile, (i + 1) * kTile) in units of 1/size texel.
      for (int y = i * kTile / size; y < kTile && y * size < (i + 1) * kTile; ++y) {
        const long wy = std::min((y + 1) * size, (i + 1) * kTile) - std::max(y * size, i * kTile);
        for (int x = j * kTile / size; x < kTile && x * size < (j + 1) * kTile; ++x) {
          const long wx = std::min((x + 1) * size, (j + 1) * kTile) - std::max(x * size, j * kTile);
          if (tile[y][x] < 0) continue;
          const uint8_t* c = rgb[tile[y][x]];
          for (int k = 0; k < 3; ++k) sum[k] += wx * wy * c[k];
          sum[3] += wx * wy * 255;
        }
      }
      uint8_t* p = out + 4 * (i * size + j);
      const long area = static_cast<long>(kTile) * kTile;
      p[3] = static_cast<uint8_t>((sum[3] + area / 2) / area);
      for (int k = 0; k < 3; ++k)
        p[k] = sum[3] == 0 ? 0 : static_cast<uint8_t>((sum[k] * 255 + sum[3] / 2) / sum[3]);
    }
  }
}

void make_folder(const std::string& path) {
  if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
    fail(path + ": cannot make the folder: " + std::strerror(errno));
}

}  // namespace

int main(int argc, char** argv) {
  plat_set_program_name("vantrel-mkicon");
  if (argc != 3) {
    std::fprintf(stderr, "usage: vantrel-mkicon CARS.pcx OUT\n");
    return 2;
  }
  std::string bytes, why;
  if (!host_read_file(argv[1], kMaxReadBytes, &bytes, &why))
    fail(std::string(argv[1]) + ": cannot read: " + why);
  static uint8_t frame[kFrameBytes];
  pcx_decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), frame);

  uint8_t dac[256][3], rgb[256][3];
  std::memcpy(dac, plat_default_palette(), sizeof dac);
  plat_palette_to_8bit(dac, rgb);
  static int tile[kTile][kTile];
  compose(frame, tile);

  const std::string out = argv[2];
  make_folder(out);
  for (int size : kSizes) {
    const std::string folder = out + "/" + std::to_string(size) + "x" + std::to_string(size);
    make_folder(folder);
    make_folder(folder + "/apps");
    std::vector<uint8_t> pixels(4 * size * size);
    render(tile, rgb, size, pixels.data());
    std::string error;
    if (!write_png_rgba(folder + "/apps/vantrel.png", pixels.data(), {size, size}, &error))
      fail(error);
  }
  return 0;
}
