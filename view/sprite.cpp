// Placeholder until the car sprite lands.
#include "view/sprite.h"

void draw_car(double, double, const car_state*, const car_state*, const uint8_t*) {}
void draw_scaled_bitmap(int16_t, int16_t, int16_t, int16_t, const uint8_t*, double, int16_t, int16_t) {}
