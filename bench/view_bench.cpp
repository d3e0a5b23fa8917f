// The view's cost per frame: the ground walked pixel by pixel as the
// accumulators are defined against the game's stretch walk, the car sprite
// likewise, and a whole headless frame, put together and as the frame step.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "assets/builtin.h"
#include "game/car_state.h"
#include "game/car_step.h"
#include "game/drive.h"
#include "game/game.h"
#include "gfx/pcx.h"
#include "gfx/screen.h"
#include "input/keyboard.h"
#include "tests/view/view_reference.h"
#include "view/ground.h"
#include "view/sprite.h"

namespace {

struct view_setup {
  track course;
  uint8_t car_sprites[kCarSheetBytes];
  double row_distance[kGroundRows];
  car_state player, camera;
};

// The built-in track and cars when they are there; otherwise a patchwork of
// colours, which costs the walks the same, as they cost by texel crossings.
view_setup make_setup() {
  view_setup s{};
  size_t size = 0;
  if (const uint8_t* pcx = builtin_picture("track1.pcx", &size)) {
    pcx_decode(pcx, size, double_buffer);
    load_track(s.course.map);
  } else {
    for (int i = 0; i < kTrackTexels; ++i) s.course.map[i] = static_cast<uint8_t>(i * 7 % 251 + 2);
  }
  if (const uint8_t* pcx = builtin_picture("cars.pcx", &size)) {
    pcx_decode(pcx, size, double_buffer);
    load_car_sprites(s.car_sprites);
  } else {
    for (int i = 0; i < kCarSheetBytes; ++i)
      s.car_sprites[i] = static_cast<uint8_t>(i % 5 ? 40 : 0);
  }
  init_car_states(s.course.start, &s.player, &s.camera);
  build_row_distance(s.row_distance, kHalfViewAngle, kRowAngleStep, s.camera.z);
  return s;
}

// Camera headings: the start (along the columns, no change across x) or a
// sweep of 32 headings from the map's middle, diagonals included.
view_pose camera_for(const view_setup& s, int view) {
  view_pose c = pose_of(s.camera);
  if (view >= 0) {
    c.x = 100.0, c.y = 100.0;
    c.heading = kFullTurn * view / 32.0;
  }
  return c;
}

void ground(benchmark::State& state, bool literal) {
  static view_setup s = make_setup();
  const int views = state.range(0) == 0 ? 1 : 32;
  uint8_t* frame = double_buffer;
  for (auto _ : state) {
    for (int view = 0; view < views; ++view) {
      const view_pose camera = camera_for(s, state.range(0) == 0 ? -1 : view);
      if (literal) {
        ground_span spans[kGroundRows];
        project_ground_rows(kHalfViewAngle, s.row_distance, &camera, spans);
        for (int16_t i = 0; i < 100; ++i)
          reference_tex_hline(frame, 100 + i, 5, spans[i], s.course.map);
      } else {
        draw_track(kHalfViewAngle, s.row_distance, &camera, s.course.map);
      }
    }
    benchmark::DoNotOptimize(frame[kFrameBytes - 1]);
    benchmark::ClobberMemory();
  }
  // Time per frame drawn, whichever set of views.
  state.counters["per_frame"] = benchmark::Counter(
      views, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
void BM_GroundLiteral(benchmark::State& state) { ground(state, true); }
void BM_GroundFast(benchmark::State& state) { ground(state, false); }
// 0: the starting view; 1: the 32 headings.
BENCHMARK(BM_GroundLiteral)->Arg(0)->Arg(1);
BENCHMARK(BM_GroundFast)->Arg(0)->Arg(1);

// The car as it stands in play: 9 ahead of the camera, 133 x 66 pixels.
void sprite(benchmark::State& state, bool literal) {
  static view_setup s = make_setup();
  const double scale = 30.0 / 9.0;
  for (auto _ : state) {
    if (literal)
      reference_scaled_bitmap(double_buffer, 160, 149, 40, 20, s.car_sprites, scale, 1);
    else
      draw_scaled_bitmap(160, 149, 40, 20, s.car_sprites, scale, 1, 1);
    benchmark::ClobberMemory();
  }
}
void BM_SpriteLiteral(benchmark::State& state) { sprite(state, true); }
void BM_SpriteFast(benchmark::State& state) { sprite(state, false); }
BENCHMARK(BM_SpriteLiteral);
BENCHMARK(BM_SpriteFast);

// One whole frame of the game's loop, headless, without the wait: the car
// step, the band under the horizon, the ground, the car and the copy to video
// memory. Arg 0: the car standing at its start; 1: driving, Up and Left held.
void BM_Frame(benchmark::State& state) {
  static view_setup s = make_setup();
  car_state player = s.player, camera = s.camera;
  std::memset(const_cast<uint8_t*>(key_table), 0, kKeyTableSize);
  if (state.range(0) == 1) {
    key_table[kKeyUp] = 1;
    key_table[kKeyLeft] = 1;
  }
  long frames = 0;
  for (auto _ : state) {
    // Round and round; back to the start now and then so the car never sits
    // long against a wall.
    if (++frames % 2000 == 0) player = s.player, camera = s.camera;
    benchmark::DoNotOptimize(car_step(&player, &camera, key_table, s.course.map));
    for (int16_t r = 95; r <= 99; ++r) H_Line(0, 319, r, 9);
    const view_pose camera_pose = pose_of(camera), player_pose = pose_of(player);
    draw_track(kHalfViewAngle, s.row_distance, &camera_pose, s.course.map);
    draw_car(kHalfViewAngle, kRowAngleStep, &player_pose, &camera_pose, s.car_sprites);
    Double2Video();
    benchmark::ClobberMemory();
  }
  std::memset(const_cast<uint8_t*>(key_table), 0, kKeyTableSize);
}
BENCHMARK(BM_Frame)->Arg(0)->Arg(1);

// The frame itself, as every program's frame loop calls it (drive_frame): the
// race step and the lap clock, the drawing, the copy to video memory and the
// status line. Arg as for BM_Frame.
void BM_GameFrame(benchmark::State& state) {
  static drive d;
  drive_start(&d, drive_setup{});
  std::memset(const_cast<uint8_t*>(key_table), 0, kKeyTableSize);
  if (state.range(0) == 1) {
    key_table[kKeyUp] = 1;
    key_table[kKeyLeft] = 1;
  }
  const race_state start = d.game.race;
  long frames = 0;
  for (auto _ : state) {
    if (++frames % 2000 == 0) d.game.race = start;
    benchmark::DoNotOptimize(drive_frame(&d));
    benchmark::ClobberMemory();
  }
  drive_end(&d);
}
BENCHMARK(BM_GameFrame)->Arg(0)->Arg(1);

}  // namespace
