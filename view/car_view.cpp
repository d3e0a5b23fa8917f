// The player's car as the chase camera sees it: how far ahead and to the side
// it stands, where that lands on the screen, how large, and which view of the
// car faces the camera.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "fpu/fpu.h"
#include "gfx/pcx.h"
#include "gfx/screen.h"
#include "view/lens.h"
#include "view/sprite.h"

namespace {
constexpr double kNearest = 1.0, kFarthest = 50.0;   // depths beyond which no car is drawn
constexpr int16_t kCentreColumn = kScreenWidth / 2;  // the view axis; also columns to either edge
constexpr double kDegreesPerRadian = 57.296;         // the game's figure, not 180 / pi
constexpr double kOwnSizeDepth = 30.0;               // a car this far ahead is drawn 40 x 20
}  // namespace

void load_car_sprites(uint8_t sprites[kCarSheetBytes]) {
  for (int16_t k = 0; k < kCarViews; ++k)
    load_bitmap(static_cast<int16_t>(kCarSpriteWidth * k), 0, kCarSpriteWidth, kCarSpriteHeight,
                sprites + kCarSpriteBytes * k);
}

int16_t sprite_for_heading(double heading_difference) {
  int16_t deg = trunc16(heading_difference * kDegreesPerRadian);
  while (deg < 0) deg = static_cast<int16_t>(deg + 360);
  while (deg >= 360) deg = static_cast<int16_t>(deg - 360);
  // Eight views 45 degrees apart; view 0 covers 338..359 and 0..22.
  return static_cast<int16_t>((deg + 22) / 45 % 8);
}

double car_depth(const view_pose* camera, double x, double y) {
  const fpu_sin_cos along = fpu_sincos(camera->heading);
  return along.sin * (x - camera->x) + along.cos * (y - camera->y);
}

bool place_car(double half_view_angle, double row_angle_step, const view_pose* car,
               const view_pose* camera, car_placement* placement) {
  const fpu_sin_cos h = fpu_sincos(camera->heading);
  const double dx = car->x - camera->x, dy = car->y - camera->y;
  // Ahead along the camera's heading (sin h, cos h), and across it along
  // (cos h, -sin h): positive to the left of the screen's centre.
  const double depth = h.sin * dx + h.cos * dy;
  if (!(kNearest < depth)) return false;
  if (!(depth < kFarthest)) return false;
  const double lateral = dx * h.cos + dy * (-h.sin);
  const double ratio = lateral / depth;
  const fpu_sin_cos half = fpu_sincos(half_view_angle);
  if (!(std::fabs(ratio) < half.sin / half.cos)) return false;

  // The screen edges lie tan(half_view_angle) to either side at depth 1;
  // one row step is row_angle_step below the one above.
  const double columns_per_ratio = half.cos * kCentreColumn / half.sin;
  placement->column = static_cast<int16_t>(kCentreColumn - trunc16(ratio * columns_per_ratio));
  const fpu_sin_cos step = fpu_sincos(row_angle_step);
  placement->row = static_cast<int16_t>(
      kHorizonRow + trunc16((step.cos / step.sin) * ((camera->z - car->z) / depth)));
  placement->sprite = sprite_for_heading(camera->heading - car->heading);
  placement->scale = kOwnSizeDepth / depth;
  return true;
}

void draw_car(double half_view_angle, double row_angle_step, const view_pose* car,
              const view_pose* camera, const uint8_t* car_sprites) {
  car_placement p;
  if (!place_car(half_view_angle, row_angle_step, car, camera, &p)) return;
  draw_scaled_bitmap(p.column, p.row, kCarSpriteWidth, kCarSpriteHeight,
                     car_sprites + kCarSpriteBytes * p.sprite, p.scale, 1, 1);
}

void draw_car_see_through(double half_view_angle, double row_angle_step, const view_pose* car,
                          const view_pose* camera, const uint8_t* car_sprites) {
  car_placement p;
  if (!place_car(half_view_angle, row_angle_step, car, camera, &p)) return;
  // The rectangle the scaler covers, as it works it out, on the screen.
  const int width = trunc16(kCarSpriteWidth * p.scale),
            height = trunc16(kCarSpriteHeight * p.scale);
  if (width <= 0 || height <= 0) return;
  const int left = std::max(0, p.column - (width >> 1)), top = std::max(0, p.row - (height >> 1));
  const int right = std::min<int>(kScreenWidth, p.column - (width >> 1) + width);
  const int bottom = std::min<int>(kScreenHeight, p.row - (height >> 1) + height);
  if (left >= right || top >= bottom) return;
  // Drawn whole, then every other pixel of it given back: a checker.
  static uint8_t under[kFrameBytes];
  for (int y = top; y < bottom; ++y)
    std::memcpy(under + y * kScreenWidth + left, double_buffer + y * kScreenWidth + left,
                right - left);
  draw_scaled_bitmap(p.column, p.row, kCarSpriteWidth, kCarSpriteHeight,
                     car_sprites + kCarSpriteBytes * p.sprite, p.scale, 1, 1);
  for (int y = top; y < bottom; ++y)
    for (int x = left + ((left + y + 1) & 1); x < right; x += 2)
      double_buffer[y * kScreenWidth + x] = under[y * kScreenWidth + x];
}
