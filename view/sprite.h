// The car in view: placement, culling, choice of image, and the scaler.
#pragma once

#include <cstdint>

#include "game/car_state.h"

void draw_car(double half_view_angle, double row_angle_step, const car_state* car,
              const car_state* camera, const uint8_t* car_sprites);
void draw_scaled_bitmap(int16_t center_x, int16_t center_y, int16_t width, int16_t height,
                        const uint8_t* bitmap, double scale, int16_t transparent, int16_t clip);
