// The ghost in a replay's frames, through the real runner: the committed lap
// replayed with and without --ghost of another lap. Outside the ghost's own
// sprite rectangle, on every other pixel inside it, and on every pixel of
// the player's own car (which the ghost close behind never hides), the
// frames are the plain ones; the ghost shows from the frame after the car leaves the line
// to the end of its own lap (and again when the car sets off on its next),
// and nowhere else. Without --ghost the frames are the golden ones.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "fpu/fpu.h"
#include "game/car_step.h"
#include "game/game.h"
#include "game/race.h"
#include "gfx/pcx.h"
#include "gfx/screen.h"
#include "input/keyboard.h"
#include "tests/files.h"
#include "tests/run_program.h"
#include "tests/temp_folder.h"
#include "tools/replay/checksum.h"
#include "tools/replay/runner.h"
#include "view/lens.h"
#include "view/sprite.h"

namespace {

const std::string kSource = VANTREL_SOURCE_DIR;
const std::string kRunner = std::string(VANTREL_BINARY_DIR) + "/tools/vantrel-replay";
constexpr long kFrames = 1000;
// Both laps leave the line in frame 14; the ghost's is back on it 947 frames
// later, the car's in frame 973, and the car sets off again a little after.
constexpr long kLeaves = 14, kGhostLap = 947;

// A run's bodies frame by frame by the race rules alone: the car and its
// camera after each frame.
struct drive {
  std::vector<car_state> car, camera;
  std::vector<int16_t> ground;
};
drive drive_of(const std::string& keys_path, const track& t) {
  std::vector<key_event> keys;
  std::string error;
  EXPECT_TRUE(load_key_script(keys_path, &keys, &error)) << error;
  uint8_t held[kKeyTableSize] = {};
  race_state race;
  race_start(&race, &t, held);
  key_feed feed{keys.data(), keys.size(), 0};
  drive d;
  for (long f = 0; f < kFrames; ++f) {
    feed_keys(&feed, f, [&held](uint8_t byte) { key_table_byte(held, byte); });
    race_step(&race);
    d.car.push_back(race.cars[0].body);
    d.camera.push_back(race.camera);
    d.ground.push_back(race.cars[0].ground_colour);
  }
  return d;
}

struct rect {
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom outside
  bool has(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// Where the sprite of a car at `body` lands for `camera`, as the scaler
// covers it; empty when out of view.
rect sprite_rect(const car_state& body, const car_state& camera) {
  const view_pose car = pose_of(body), eye = pose_of(camera);
  car_placement p;
  rect r;
  if (!place_car(kHalfViewAngle, kRowAngleStep, &car, &eye, &p)) return r;
  const int w = trunc16(kCarSpriteWidth * p.scale), h = trunc16(kCarSpriteHeight * p.scale);
  r.left = p.column - (w >> 1), r.top = p.row - (h >> 1);
  r.right = r.left + w, r.bottom = r.top + h;
  return r;
}

class GhostFrames : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new temp_folder;
    const std::string common = "'" + kRunner + "' --assets '" + kSource + "/assets' --keys '" +
                               kSource + "/tests/runs/lap.keys' --frames " +
                               std::to_string(kFrames);
    plain_ok_ = run_program(folder_->path, common + " --dump plain").status == 0;
    ghost_ok_ = run_program(folder_->path, common + " --dump ghost --ghost '" + kSource +
                                               "/tests/runs/ghost.keys'")
                    .status == 0;
  }
  static void TearDownTestSuite() { delete folder_; }

  static std::string frame_path(const char* run, long f) {
    char name[40];
    std::snprintf(name, sizeof name, "/%s/frame-%06ld.raw", run, f);
    return folder_->path + name;
  }

  static temp_folder* folder_;
  static bool plain_ok_, ghost_ok_;
};
temp_folder* GhostFrames::folder_ = nullptr;
bool GhostFrames::plain_ok_ = false, GhostFrames::ghost_ok_ = false;

// The pixels of the player's own car in a frame: the car drawn alone, as the
// game draws it, over nothing (colour 0 is the sprites' see-through colour).
std::vector<bool> car_pixels(const car_state& body, const car_state& camera,
                             const uint8_t* sprites) {
  std::memset(double_buffer, 0, kFrameBytes);
  const view_pose car = pose_of(body), eye = pose_of(camera);
  draw_car(kHalfViewAngle, kRowAngleStep, &car, &eye, sprites);
  std::vector<bool> on(kFrameBytes);
  for (int i = 0; i < kFrameBytes; ++i) on[i] = double_buffer[i] != 0;
  return on;
}

TEST_F(GhostFrames, ShowOnlyWhereTheGhostIsAsACheckerAndNeverOverTheCar) {
  ASSERT_TRUE(plain_ok_ && ghost_ok_) << "the runner failed";
  const std::string cars = file_text(kSource + "/assets/cars.pcx");
  pcx_decode(reinterpret_cast<const uint8_t*>(cars.data()), cars.size(), double_buffer);
  static uint8_t sprites[kCarSheetBytes];
  load_car_sprites(sprites);
  const std::string picture = file_text(kSource + "/assets/track1.pcx");
  auto t = std::make_unique<track>();
  pcx_decode(reinterpret_cast<const uint8_t*>(picture.data()), picture.size(), double_buffer);
  load_track(t->map);
  const drive player = drive_of(kSource + "/tests/runs/lap.keys", *t);
  const drive ghost = drive_of(kSource + "/tests/runs/ghost.keys", *t);

  // The frames in which the car leaves the finish line forwards: the first,
  // and the first off it after the lap (both straight along the start).
  std::vector<long> leaves = {kLeaves};
  for (long f = 974; f < kFrames; ++f)
    if (is_finish_line(player.ground[f - 1]) && !is_finish_line(player.ground[f])) {
      leaves.push_back(f);
      break;
    }
  ASSERT_EQ(leaves.size(), 2u);
  ASSERT_TRUE(is_finish_line(player.ground[973]) && !is_finish_line(player.ground[972]));

  long shown = 0, behind_car = 0;
  for (long f = 0; f < kFrames; ++f) {
    const std::string plain = file_text(frame_path("plain", f)),
                      with = file_text(frame_path("ghost", f));
    ASSERT_EQ(plain.size(), size_t{kFrameBytes}) << "frame " << f;
    ASSERT_EQ(with.size(), size_t{kFrameBytes}) << "frame " << f;
    // The ghost's lap runs from the frame after the car leaves, the ghost
    // where it was as many frames after its own lap began.
    long set_off = -1;
    for (long l : leaves)
      if (l < f && f <= l + kGhostLap) set_off = l;
    const bool running = set_off >= 0;
    const rect r =
        running ? sprite_rect(ghost.car[f - set_off + kLeaves], player.camera[f]) : rect{};
    const std::vector<bool> car = car_pixels(player.car[f], player.camera[f], sprites);
    bool differs = false, over_car = false;
    for (int y = 0; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x) {
        const int i = y * kScreenWidth + x;
        over_car = over_car || (r.has(x, y) && (x + y) % 2 == 0 && car[i]);
        if (plain[i] == with[i]) continue;
        ASSERT_FALSE(car[i]) << "frame " << f << ": the ghost hides the player's car at (" << x
                             << ", " << y << ")";
        ASSERT_TRUE(r.has(x, y) && (x + y) % 2 == 0)
            << "frame " << f << ": the ghost's frame differs at (" << x << ", " << y << ")"
            << (running ? "" : ", when no ghost should show");
        differs = true;
      }
    shown += differs;
    behind_car += over_car;
  }
  // Most of its lap the ghost is in sight, beside or ahead of the car; some
  // of it close behind, where its checker lies over the car.
  EXPECT_GT(shown, kGhostLap * 3 / 4);
  EXPECT_GT(behind_car, 0) << "the ghost never comes close behind the car";
}

// The ghost close behind, between the camera and the car: its checker lies
// over the car's sprite, and not one pixel of the car changes.
TEST(GhostCloseBehind, NeverHidesThePlayersCar) {
  static game_state g;
  game_start(&g, (kSource + "/assets").c_str());
  const int ghost = game_add_scripted_car(&g, nullptr, 0);
  ASSERT_GT(ghost, 0);
  const car_state& player = g.race.cars[0].body;
  long covered = 0;
  // From just behind the car to just in front of the camera.
  for (double back = 0.25; back < kCameraBehind - 1.0; back += 0.25) {
    car_state& body = g.race.cars[ghost].body;
    body = player;
    body.x -= back * fpu_sin(player.heading);
    body.y -= back * fpu_cos(player.heading);
    g.car_look[ghost] = kCarHidden;
    draw_frame(&g);
    const std::vector<uint8_t> plain(double_buffer, double_buffer + kFrameBytes);
    g.car_look[ghost] = kCarSeeThrough;
    draw_frame(&g);
    const std::vector<uint8_t> with(double_buffer, double_buffer + kFrameBytes);
    const std::vector<bool> car = car_pixels(player, g.race.camera, g.car_sprites);
    const rect r = sprite_rect(body, g.race.camera);
    for (int i = 0; i < kFrameBytes; ++i) {
      const int x = i % kScreenWidth, y = i / kScreenWidth;
      covered += car[i] && r.has(x, y) && (x + y) % 2 == 0;
      ASSERT_FALSE(car[i] && plain[i] != with[i])
          << back << " behind: the ghost hides the car at (" << x << ", " << y << ")";
    }
  }
  game_end(&g);
  EXPECT_GT(covered, 100) << "the ghost never lies over the car";
}

TEST_F(GhostFrames, WithoutTheGhostAreTheGoldenOnes) {
  ASSERT_TRUE(plain_ok_) << "the runner failed";
  std::ifstream sums(kSource + "/tests/golden/lap.sums");
  long checked = 0;
  for (std::string line; std::getline(sums, line);) {
    long f;
    char dump[17];
    if (std::sscanf(line.c_str(), "%ld %16s", &f, dump) != 2 || f >= kFrames) continue;
    const std::string frame = file_text(frame_path("plain", f));
    char sum[17];
    std::snprintf(sum, sizeof sum, "%016" PRIx64, fnv1a64(frame.data(), frame.size()));
    ASSERT_STREQ(sum, dump) << "frame " << f;
    ++checked;
  }
  EXPECT_EQ(checked, kFrames);
}

}  // namespace
