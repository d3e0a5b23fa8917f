// The track checker on small tracks made here: a plain ring that is sound,
// and one spoilt copy of it for each problem a track maker can make.
#include "trackcheck/track_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/trackcheck/test_tracks.h"

namespace {

using namespace test_tracks;

struct broken_track {
  const char* name;
  std::function<void(std::vector<uint8_t>* file, picture* p)> spoil;  // the picture, or the file
  const char* check;     // the check that must fail, the only one
  const char* expected;  // words its line must hold
};

void PrintTo(const broken_track& t, std::ostream* os) { *os << t.name; }

class BrokenTrack : public ::testing::TestWithParam<broken_track> {};

TEST(TrackCheck, TheRingIsSound) {
  static track_report r;
  check_track_file("ring.pcx", as_pcx(ring()), &r);
  EXPECT_TRUE(r.sound()) << format_report(r);
  EXPECT_EQ(7u, r.findings.size()) << format_report(r);
  EXPECT_NE(std::string::npos, format_report(r).find("ring.pcx: sound\n"));
}

TEST_P(BrokenTrack, IsReportedWithWhere) {
  const broken_track& t = GetParam();
  picture p = ring();
  std::vector<uint8_t> file;
  t.spoil(nullptr, &p);
  file = as_pcx(p);
  t.spoil(&file, nullptr);
  static track_report r;
  check_track_file("broken.pcx", file, &r);
  const std::string text = format_report(r);
  EXPECT_FALSE(r.sound()) << text;
  // One map check fails, the one spoilt; a gap in the wall may leave traps
  // in the gap besides, which the car finds when it drives.
  int failed = 0;
  for (const finding& f : r.findings)
    if (!f.ok && f.check != "traps") {
      ++failed;
      EXPECT_EQ(t.check, f.check) << text;
      EXPECT_NE(std::string::npos, f.text.find(t.expected)) << text;
    }
  EXPECT_EQ(1, failed) << text;
  EXPECT_NE(std::string::npos, text.find("\nbroken.pcx: ")) << text;
  EXPECT_EQ(std::string::npos, text.find("broken.pcx: sound")) << text;
}

// Spoils the picture only, or the file only.
auto in_picture(std::function<void(picture*)> f) {
  return [f](std::vector<uint8_t>* file, picture* p) {
    if (!file) f(p);
  };
}
auto in_file(std::function<void(std::vector<uint8_t>*)> f) {
  return [f](std::vector<uint8_t>* file, picture*) {
    if (file) f(file);
  };
}

const broken_track kBroken[] = {
    {"NotAPcx", in_file([](auto* f) { (*f)[0] = 0x89; }), "picture",
     "its first byte is 89h, not 0Ah"},
    {"ShorterThanTheHeader", in_file([](auto* f) { f->resize(100); }), "picture",
     "ends inside its 128-byte header, after 100 bytes"},
    {"WrongSize", in_file([](auto* f) { (*f)[8] = 0x7F, (*f)[9] = 0x02; }), "picture",
     "640 x 200 pixels, not 320 x 200"},
    {"SixteenColours", in_file([](auto* f) { (*f)[3] = 4; }), "picture", "4 bits a pixel, not 8"},
    {"OldVersion", in_file([](auto* f) { (*f)[1] = 3; }), "picture", "version 3, not 5"},
    {"WrongLineLength", in_file([](auto* f) { (*f)[66] = 0x80, (*f)[67] = 0x02; }), "picture",
     "640 bytes a line, not 320"},
    {"PixelsCutShort", in_file([](auto* f) { f->resize(128 + 300); }), "picture",
     "ends after 7,375 of 64,000 pixels (the rest is colour 255)"},
    {"StartOffTheLine", in_picture([](picture* p) {
       fill(p, 74, 164, 77, 192, kRoad);
       fill(p, 100, 164, 103, 192, kDark);
     }),
     "start",
     "no black finish line under the start at (75, 182): the car stands on colour 78, grey road in "
     "the colour key; the line is colours 16 to 31"},
    {"StartOnAWall", in_picture([](picture* p) { put(p, 75, 182, kYellow); }), "start",
     "the start at (75, 182) is on a wall (colour 14, yellow wall in the colour key)"},
    {"GapInTheWall", in_picture([](picture* p) { fill(p, 120, 192, 123, 200, kRoad); }), "walls",
     "a gap in the wall at (120, 192), 3 texels across, lets the car off the map at (120, 199)"},
    // Wall texels that touch only at their corners hold no car.
    {"GapBetweenCorners", in_picture([](picture* p) {
       for (int k = 0; k < 8; ++k) put(p, 130 + k, 192 + k, kRoad);
     }),
     "walls",
     "a gap in the wall at (130, 192), one texel across, lets the car off the map at (137, 199)"},
    // The gap is where the way leaves the walled road, not the first narrow
    // place on its way there (the post at the bend).
    {"GapInAThinEastWall", in_picture(open_the_east_wall), "walls",
     "a gap in the wall at (174, 109), 5 texels across, lets the car off the map at (199, 84)"},
    {"NoWallAtAll", in_picture([](picture* p) { fill(p, 100, 0, 200, 12, kRoad); }), "walls",
     "no wall closes the road: the car drives off the map at ("},
    {"NoLoop", in_picture([](picture* p) { fill(p, 100, 12, 102, 40, kBlue); }), "loop",
     "no loop: the road from just ahead of the black finish line does not lead round to it from "
     "behind: from (78, 181) it ends near (102, 12), short of (72, 182) behind the line"},
    {"WallRightBehindTheLine", in_picture([](picture* p) { fill(p, 72, 164, 74, 192, kBlue); }),
     "loop", "no road behind the line: along the car's heading it ends at a wall at (73, 182)"},
    {"LineShortOfTheWall", in_picture([](picture* p) { fill(p, 74, 186, 77, 192, kRoad); }),
     "finish", "can drive round the finish line instead of across it, past (7"},
    // A line that steps diagonally lets the car through between its corners.
    {"DiagonalLine", in_picture([](picture* p) {
       fill(p, 74, 164, 77, 192, kRoad);
       for (int y = 164; y < 192; ++y) put(p, 60 + (y - 164), y, kDark);
       put(p, 75, 182, kDark);
       fill(p, 74, 181, 77, 184, kDark);
     }),
     "finish",
     "no lap: the road from just ahead of the black finish line comes straight back to it from "
     "behind, round or through the line: the car can drive round the finish line"},
};

INSTANTIATE_TEST_SUITE_P(Tracks, BrokenTrack, ::testing::ValuesIn(kBroken),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

using namespace test_tracks;

// A wall across the top straight with a gap of one texel's corner in it:
// the road leads round, as the map checks find, but no car gets through.
TEST(TrackCheck, ADriveThatGetsStuckSaysWhere) {
  picture p = ring();
  for (int y = 12; y < 40; ++y) put(&p, 100 + (y >= 26), y, kBlue);
  static track_report r;
  check_track_file("stuck.pcx", as_pcx(p), &r);
  const std::string text = format_report(r);
  const finding* lap = nullptr;
  for (const finding& f : r.findings) {
    if (f.check == "lap") lap = &f;
    if (f.check == "loop") {
      EXPECT_TRUE(f.ok) << text;
    }
  }
  ASSERT_NE(nullptr, lap) << text;
  EXPECT_FALSE(lap->ok) << text;
  EXPECT_NE(std::string::npos, lap->text.find("the auto-driver gets no lap in 4000 frames: it got "
                                              "stuck at ("))
      << text;
  ASSERT_EQ(1u, lap->marks.size());
  EXPECT_NEAR(lap->marks[0].x, 100, 12) << text;
  EXPECT_LT(lap->marks[0].y, 40) << text;
}

}  // namespace
