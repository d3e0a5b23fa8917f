// Start-up and shutdown: everything set up before the first frame, in order,
// and given back after the last.
#include "game/game.h"
#include "gfx/pcx.h"
#include "gfx/screen.h"
#include "view/ground.h"
#include "view/lens.h"
#include "view/sprite.h"

void game_start(game_state* g, const char* asset_dir, const track_choice* track) {
  g->chosen = track ? *track : track_choice{};
  // Only the course's start is read here; the map is filled later through the kept pointer. The
  // camera this places supplies the height for the row distances below.
  race_start(&g->race, &g->course, key_table);
  g->frame = 0;
  g->rules_only = false;
  for (uint8_t& look : g->car_look) look = kCarSolid;
  g->half_view_angle = kHalfViewAngle;
  g->row_angle_step = kRowAngleStep;
  build_row_distance(g->row_distance, g->half_view_angle, g->row_angle_step, g->race.camera.z);
  Set_Video_Mode(0x13);
  // The sprite and track loaders are given no file name, so each must directly follow the showing
  // of its own picture.
  PCX_LoadandShow(picture_path(asset_dir, "cars.pcx").c_str());
  load_car_sprites(g->car_sprites);
  PCX_LoadandShow(track_picture_path(g->chosen, asset_dir).c_str());
  load_track(g->course.map);
  Fill_Screen(kSkyColour);
  Install_Keyboard();
  g->race.timer = lap_timer{};
}

int game_add_scripted_car(game_state* g, const key_event* events, size_t count) {
  const int n = g->race.car_count;
  // Checked before n indexes the key tables and feeds.
  if (n >= kMaxCars) return -1;
  for (uint8_t& k : g->car_keys[n]) k = 0;
  // The feed holds the caller's pointer, so the events must outlive the race.
  g->car_feeds[n] = key_feed{events, count, 0};
  return race_add_car(&g->race, g->car_keys[n]);
}

void game_end(game_state*) {
  Delete_Keyboard();
  Set_Video_Mode(3);
}
