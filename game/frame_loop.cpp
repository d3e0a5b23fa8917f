// Start-up, the frame loop and shutdown: the whole game in order.
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/car_step.h"
#include "game/game.h"
#include "gfx/pcx.h"
#include "gfx/screen.h"
#include "input/keyboard.h"
#include "platform/platform.h"
#include "view/ground.h"
#include "view/sprite.h"

namespace {

constexpr uint8_t kSky = 9;

std::string picture_path(const frame_hooks* hooks, const char* name) {
  if (!hooks || !hooks->asset_dir || !*hooks->asset_dir) return name;
  std::string path = hooks->asset_dir;
  if (path.back() != '/') path += '/';
  return path + name;
}

}  // namespace

void wait_for_tick(uint16_t start_tick) {
  // The frame ends once the tick has moved on; the 16-bit difference makes a
  // wrap from 65535 to 0 count as one tick like any other.
  for (;;) {
    const int16_t elapsed = static_cast<int16_t>(static_cast<uint16_t>(*clock_ptr - start_tick));
    if (std::abs(elapsed) >= 1) return;
    plat_idle();
  }
}

void run_game(const frame_hooks* hooks) {
  // Forty-odd kilobytes of state for the whole run, set up before the loop.
  game_state g{};

  init_car_states(g.course.start, &g.player, &g.camera);
  g.half_view_angle = 0.384;
  g.row_angle_step = 0.00245;
  build_row_distance(g.row_distance, g.half_view_angle, g.row_angle_step, g.camera.z);
  Set_Video_Mode(0x13);
  PCX_LoadandShow(picture_path(hooks, "cars.pcx").c_str());
  for (int16_t k = 0; k < 8; ++k) load_bitmap(40 * k, 0, 40, 20, g.car_sprites + 800 * k);
  PCX_LoadandShow(picture_path(hooks, "track1.pcx").c_str());
  load_track(g.course.map);
  Fill_Screen(kSky);
  Install_Keyboard();
  g.timer = lap_timer{};

  for (long frame = 0; !g.quit_requested; ++frame) {
    if (hooks && hooks->before_frame) hooks->before_frame(hooks->context, frame);
    g.frame_start_tick = *clock_ptr;
    g.ground_colour = car_step(&g.player, &g.camera, key_table, g.course.map, &g.quit_requested);
    if (!hooks || !hooks->rules_only) {
      for (int16_t r = 95; r <= 99; ++r) H_Line(0, 319, r, kSky);
      const view_pose camera = pose_of(g.camera), player = pose_of(g.player);
      draw_track(g.half_view_angle, g.row_distance, &camera, g.course.map);
      draw_car(g.half_view_angle, g.row_angle_step, &player, &camera, g.car_sprites);
      Double2Video();
    }
    if (hooks && hooks->rules_only)
      lap_timer_count(&g.timer, g.ground_colour);
    else
      lap_timer_step(&g.timer, g.ground_colour);
    const bool stop = hooks && hooks->after_frame && hooks->after_frame(hooks->context, frame, g);
    wait_for_tick(g.frame_start_tick);
    if (stop) g.quit_requested = 1;
  }

  Delete_Keyboard();
  Set_Video_Mode(3);
}
