// The chase camera's view of the ground: each screen row below the horizon is
// a line on the ground across the heading, sampled from its left edge point
// to its right one.
#include "view/ground.h"

#include "fpu/fpu.h"
#include "gfx/screen.h"

namespace {
constexpr double kFixed = 32.0;     // ground positions in 1/32 texel...
constexpr int16_t kFixedShift = 5;  // ...which the span shifts off again
}  // namespace

void ground_edge_angles(double heading, double half_view_angle, double* column0_angle,
                        double* column319_angle) {
  double a0 = heading + half_view_angle;
  double a1 = heading - half_view_angle;
  if (heading < half_view_angle)
    a1 = heading - half_view_angle + kFullTurn;
  else if (heading > kFullTurn - half_view_angle)
    a0 = heading + half_view_angle - kFullTurn;
  *column0_angle = a0;
  *column319_angle = a1;
}

void project_ground_rows(double half_view_angle, const double* row_distance,
                         const view_pose* camera, ground_span spans[kGroundRows]) {
  // The edge rays are the same for every row; only their length changes.
  double a0, a1;
  ground_edge_angles(camera->heading, half_view_angle, &a0, &a1);
  const fpu_sin_cos ray0 = fpu_sincos(a0), ray1 = fpu_sincos(a1);
  const double sin0 = ray0.sin, cos0 = ray0.cos;
  const double sin1 = ray1.sin, cos1 = ray1.cos;
  for (int i = 0; i < kGroundRows; ++i) {
    const double d = row_distance[i];
    ground_span& s = spans[i];
    s.first_column = 0;
    s.last_column = kScreenWidth - 1;
    s.x_first = (sin0 * d + camera->x) * kFixed;
    s.y_first = (cos0 * d + camera->y) * kFixed;
    s.x_last = (sin1 * d + camera->x) * kFixed;
    s.y_last = (cos1 * d + camera->y) * kFixed;
  }
}

void draw_track(double half_view_angle, const double* row_distance, const view_pose* camera,
                const uint8_t* track_map) {
  // Far to near: row 100 looks at the horizon's edge, row 199 just ahead.
  ground_span spans[kGroundRows];
  project_ground_rows(half_view_angle, row_distance, camera, spans);
  for (int16_t i = 0; i < kGroundRows; ++i)
    draw_tex_hline(static_cast<int16_t>(kFirstGroundRow + i), kFixedShift, spans[i], track_map);
}
