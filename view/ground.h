// The perspective ground: the row distance table, the projection of each
// ground row and the textured span that draws it.
#pragma once

#include <cstdint>

#include "view/lens.h"
#include "view/view_pose.h"

// One textured screen run; coordinates in fixed point of 1/2^shift texel.
struct ground_span {
  int16_t first_column, last_column;
  double x_first, x_last, y_first, y_last;
};

// Fills the kGroundRows entries, one for each ground row, from the camera height.
void build_row_distance(double* row_distance, double half_view_angle, double row_angle_step,
                        double camera_z);
// The directions of the rays seen at column 0 (heading + half_view_angle) and
// column 319 (heading - half_view_angle); the one that would leave 0..6.283
// is wrapped by 6.283.
void ground_edge_angles(double heading, double half_view_angle, double* column0_angle,
                        double* column319_angle);
// The spans of screen rows 100..199 (spans[0] is row 100) as the camera sees
// them: columns 0..319, edge points in 1/32 texel.
void project_ground_rows(double half_view_angle, const double* row_distance,
                         const view_pose* camera, ground_span spans[kGroundRows]);
// Draws screen rows 100..199 of double_buffer as the camera sees the map.
void draw_track(double half_view_angle, const double* row_distance, const view_pose* camera,
                const uint8_t* track_map);
// Samples texture, a track map (track/track.h), along the span into one row
// of double_buffer. Off the map the colour is the ground beyond its edge.
// Only pixels inside the frame are written.
void draw_tex_hline(int16_t row, int16_t shift, ground_span span, const uint8_t* texture);
