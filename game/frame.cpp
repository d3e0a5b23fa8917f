// The frame's drawing: the ground and the cars, then the present.
#include "game/game.h"
#include "gfx/screen.h"
#include "platform/platform.h"
#include "view/ground.h"
#include "view/sprite.h"

void draw_frame(const game_state* g) {
  const race_state& r = g->race;
  for (int16_t row = 95; row <= 99; ++row) H_Line(0, 319, row, kSkyColour);
  const view_pose camera = pose_of(r.camera);
  draw_track(g->half_view_angle, g->row_distance, &camera, g->course.map);
  // The farthest car first: each nearer one goes over it. The player's car
  // goes last of any at its own depth.
  int order[kMaxCars], count = 0;
  double depth[kMaxCars];
  for (int i = r.car_count - 1; i >= 0; --i) {
    if (g->car_look[i] == kCarHidden) continue;
    const double d = car_depth(&camera, r.cars[i].body.x, r.cars[i].body.y);
    int at = count++;
    for (; at > 0 && depth[at - 1] < d; --at) order[at] = order[at - 1], depth[at] = depth[at - 1];
    order[at] = i, depth[at] = d;
  }
  // A see-through car never goes over the player's own: one nearer than it
  // is drawn just before it, so that the player's car covers it.
  int player_at = 0;
  while (player_at < count && order[player_at] != 0) ++player_at;
  for (int k = player_at + 1; k < count; ++k) {
    if (g->car_look[order[k]] != kCarSeeThrough) continue;
    const int nearer = order[k];
    for (int j = k; j > player_at; --j) order[j] = order[j - 1];
    order[player_at++] = nearer;
  }
  for (int k = 0; k < count; ++k) {
    const view_pose car = pose_of(r.cars[order[k]].body);
    if (g->car_look[order[k]] == kCarSeeThrough)
      draw_car_see_through(g->half_view_angle, g->row_angle_step, &car, &camera, g->car_sprites);
    else
      draw_car(g->half_view_angle, g->row_angle_step, &car, &camera, g->car_sprites);
  }
  Double2Video();
}
