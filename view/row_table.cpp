// The distance from the camera to the two edge points of each ground row.
#include "fpu/fpu.h"
#include "view/ground.h"
#include "view/lens.h"

void build_row_distance(double* row_distance, double half_view_angle, double row_angle_step,
                        double camera_z) {
  // Ground row i is screen row 100 + i and looks down (i + 5) row steps below
  // the horizon at row 95. The camera height times the cotangent is how far
  // ahead the row's ground line lies; the edge rays, half_view_angle to either
  // side, reach it 1 / cos(half_view_angle) further out.
  for (int i = 0; i < kGroundRows; ++i) {
    const double a = static_cast<double>(i + kFirstGroundRow - kHorizonRow) * row_angle_step;
    const fpu_sin_cos row = fpu_sincos(a);
    double t = row.cos * camera_z;
    t = t / row.sin;
    row_distance[i] = t / fpu_cos(half_view_angle);
  }
}
