// The car in view: placement, culling, choice of image, and the scaler.
#pragma once

#include <cstdint>

#include "view/view_pose.h"

// The car sheet, cars.pcx: the car seen from eight sides, each view 40 x 20
// texels, side by side along the top of the picture.
inline constexpr int kCarViews = 8;
inline constexpr int16_t kCarSpriteWidth = 40, kCarSpriteHeight = 20;
inline constexpr int kCarSpriteBytes = kCarSpriteWidth * kCarSpriteHeight;
inline constexpr int kCarSheetBytes = kCarViews * kCarSpriteBytes;

// Cuts the eight views out of the car sheet decoded into double_buffer, one
// after the other, kCarSpriteBytes each.
void load_car_sprites(uint8_t sprites[kCarSheetBytes]);

// Where and how large a car appears: the centre of its sprite on the screen,
// which of the eight images, and the size factor.
struct car_placement {
  int16_t column, row;
  int16_t sprite;  // 0..7, by the heading of the car relative to the camera
  double scale;
};

// Places the car as the camera sees it. False when it is too near (depth 1.0
// or less), too far (50.0 or more) or beside the field of view; *placement is
// then unchanged.
bool place_car(double half_view_angle, double row_angle_step, const view_pose* car,
               const view_pose* camera, car_placement* placement);
// Which of the eight images shows a car whose heading differs from the
// camera's by this much (camera minus car, radians).
int16_t sprite_for_heading(double heading_difference);
// Draws the car into double_buffer if it is in view.
void draw_car(double half_view_angle, double row_angle_step, const view_pose* car,
              const view_pose* camera, const uint8_t* car_sprites);
// The same car see-through, as a ghost: only the pixels whose column and row
// add up to an even number are drawn, so the ground shows through the others.
void draw_car_see_through(double half_view_angle, double row_angle_step, const view_pose* car,
                          const view_pose* camera, const uint8_t* car_sprites);
// How far ahead of the camera, along its heading, a point on the track lies.
double car_depth(const view_pose* camera, double x, double y);
// Draws the width x height bitmap scaled and centred on (center_x, center_y),
// colour 0 left out when transparent is non-zero. Pixels off the screen are
// never written, whatever clip says.
void draw_scaled_bitmap(int16_t center_x, int16_t center_y, int16_t width, int16_t height,
                        const uint8_t* bitmap, double scale, int16_t transparent, int16_t clip);
