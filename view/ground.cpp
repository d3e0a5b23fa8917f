// Placeholder until the perspective ground lands: plain ground colour.
#include "view/ground.h"

#include <cstring>

#include "gfx/screen.h"

void build_row_distance(double*, double, double, double) {}
void draw_track(double, const double*, const car_state*, const uint8_t*) {
  std::memset(double_buffer + 100 * 320, 15, 100 * 320);
}
void draw_tex_hline(int16_t, int16_t, ground_span, const uint8_t*) {}
