// Pictures of runs: the screen enlarged and stretched to 4:3, PNG files that
// read back as the very pixels, GIF animations that a viewer shows as the very
// frames at the game's pace, and the runner writing both from a real run.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "host/png_file.h"
#include "machine/pc_timer.h"
#include "picture/picture.h"
#include "platform/platform.h"
#include "tests/png_read.h"
#include "tests/run_program.h"
#include "tests/temp_folder.h"
#include "tools/replay/gif_file.h"

namespace {

using picture = std::vector<uint8_t>;

using folder = temp_folder;

// A screen whose every pixel tells where it is: no two neighbours alike.
picture coded_screen() {
  picture s(kVideoBytes);
  // Steps of 7 across and 13 down, kept to a byte: pixel (3, 2) holds 21 + 26 = 47. A picture
  // shifted by one pixel either way therefore differs everywhere.
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      s[y * kScreenWidth + x] = static_cast<uint8_t>(x * 7 + y * 13);
  return s;
}

void default_palette_8bit(uint8_t out[256][3]) {
  uint8_t dac[256][3];
  // The default palette is copied as 768 plain bytes into an array of the shape that the
  // conversion takes. Its components are 6-bit, and the files need 8-bit ones.
  std::memcpy(dac, plat_default_palette(), sizeof dac);
  plat_palette_to_8bit(dac, out);
}

// ---- Enlarging ------------------------------------------------------------------

struct scale_case {
  int scale;
  bool aspect;
  int width, height;
};
std::ostream& operator<<(std::ostream& os, const scale_case& c) {
  return os << "scale " << c.scale << (c.aspect ? " at 4:3" : "");
}

class ScaleScreen : public testing::TestWithParam<scale_case> {};

TEST_P(ScaleScreen, EveryScreenPixelBecomesAWholeBlockInOrder) {
  const scale_case c = GetParam();
  const picture_size size = picture_size_for(c.scale, c.aspect);
  ASSERT_EQ(size.width, c.width);
  ASSERT_EQ(size.height, c.height);
  const picture screen = coded_screen();
  picture out(static_cast<size_t>(size.width) * size.height);
  scale_screen(screen.data(), size, out.data());
  // Column 0 of screen row r holds 13 r mod 256, different for every row:
  // it tells which screen row each picture row shows.
  int row_with[256];
  // The inverse of column 0: row 20 starts with 260 mod 256 = 4, so row_with[4] is 20.
  for (int r = 0; r < kScreenHeight; ++r) row_with[screen[r * kScreenWidth]] = r;
  std::vector<int> rows_of(kScreenHeight, 0);
  int last = 0;
  for (int y = 0; y < size.height; ++y) {
    const int r = row_with[out[y * size.width]];
    // Staying or moving on by one is all that is allowed, so no screen row can be skipped or come
    // back later.
    ASSERT_TRUE(r == last || r == last + 1) << "picture row " << y << " shows screen row " << r;
    // The screen row under the picture row's centre, as the window samples.
    const double centre = (y + 0.5) * kScreenHeight / size.height;
    // At scale 1 and 4:3, 240 picture rows show 200 screen rows. Picture row 3 has its centre at
    // 3.5 x 200 / 240 = 2.92 and shows row 2, and so does picture row 2 at 2.08. The first six
    // picture rows show 0, 1, 2, 2, 3, 4.
    ASSERT_TRUE(centre >= r && centre < r + 1) << "picture row " << y << " shows screen row " << r;
    // The width grows by the whole scale even at 4:3, so a plain division finds the screen column.
    // Only the height is stretched.
    for (int x = 0; x < size.width; ++x)
      ASSERT_EQ(out[y * size.width + x], screen[r * kScreenWidth + x / c.scale])
          << "row " << y << " column " << x;
    ++rows_of[r];
    last = r;
  }
  // Each screen row `scale` times; at 4:3, 6 scale rows for every 5.
  if (!c.aspect)
    for (int r = 0; r < kScreenHeight; ++r) EXPECT_EQ(rows_of[r], c.scale) << "screen row " << r;
  else
    for (int r = 0; r < kScreenHeight; r += 5) {
      // Five screen rows share 6 x scale picture rows, and none may get more than a fifth of the
      // scale, rounded up, on top of its own. At scale 1 that is one row shown twice; at scale 5
      // each row gets exactly 6.
      int band = 0;
      for (int i = 0; i < 5; ++i) {
        EXPECT_GE(rows_of[r + i], c.scale) << "screen row " << r + i;
        EXPECT_LE(rows_of[r + i], c.scale + (c.scale + 4) / 5) << "screen row " << r + i;
        band += rows_of[r + i];
      }
      EXPECT_EQ(band, 6 * c.scale) << "screen rows " << r << ".." << r + 4;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ScaleScreen,
    testing::Values(scale_case{1, false, 320, 200}, scale_case{3, false, 960, 600},
                    scale_case{1, true, 320, 240}, scale_case{2, true, 640, 480},
                    scale_case{5, true, 1600, 1200}, scale_case{8, true, 2560, 1920}));

TEST(Palette, SixBitComponentsSpreadOverEightBits) {
  uint8_t dac[256][3] = {}, out[256][3];
  // The full 6-bit value must reach the full 8-bit one: 63, 21 and 42 become 255, 85 and 170.
  // Shifting left by two alone would give 252, 84 and 168.
  dac[1][0] = 63, dac[1][1] = 21, dac[1][2] = 42;
  plat_palette_to_8bit(dac, out);
  EXPECT_EQ(out[0][0], 0);
  EXPECT_EQ(out[1][0], 255);
  EXPECT_EQ(out[1][1], 85);
  EXPECT_EQ(out[1][2], 170);
}

// ---- PNG ------------------------------------------------------------------------

TEST(Png, ReadsBackAsThePixelsInThePalettesColours) {
  folder out;
  uint8_t palette[256][3];
  default_palette_8bit(palette);
  const picture_size size = picture_size_for(2, true);
  const picture screen = coded_screen();
  picture pixels(static_cast<size_t>(size.width) * size.height);
  scale_screen(screen.data(), size, pixels.data());
  std::string error;
  ASSERT_TRUE(write_png(out.path + "/p.png", pixels.data(), size, palette, &error)) << error;
  int w = 0, h = 0;
  bool mapped = false;
  const std::vector<uint8_t> rgb = read_png_rgb(out.path + "/p.png", &w, &h, &mapped);
  ASSERT_EQ(w, 640);
  ASSERT_EQ(h, 480);
  EXPECT_TRUE(mapped) << "not a palette PNG";
  // The file is read back as three bytes a pixel, so each index written is looked up in the
  // palette before the two are compared.
  for (size_t i = 0; i < pixels.size(); ++i)
    ASSERT_EQ(0, std::memcmp(&rgb[i * 3], palette[pixels[i]], 3)) << "pixel " << i;
}

TEST(Png, AFileThatCannotBeMadeIsNamed) {
  uint8_t palette[256][3] = {};
  const picture pixels(kVideoBytes);
  std::string error;
  EXPECT_FALSE(write_png("/no/such/folder/p.png", pixels.data(), {kScreenWidth, kScreenHeight},
                         palette, &error));
  // Searching backwards from position 0 makes this a test of the beginning only. The system's
  // reason, which follows, is left open.
  EXPECT_EQ(error.rfind("/no/such/folder/p.png: cannot write the picture: ", 0), 0u) << error;
}

// ---- GIF ------------------------------------------------------------------------

// An animation as a viewer shows it: the picture after each stored image,
// and how long it stays.
struct shown_frame {
  picture pixels;
  int delay_cs;
  int left, top, width, height;  // the stored rectangle
  int transparent;
};

// A file that cannot be opened or decoded comes back with no frames, so tests check the size or
// the frame count before they look at a picture.
struct animation {
  int width = 0, height = 0;
  bool loops = false;
  std::vector<uint8_t> palette;  // 768 bytes of the global colour map
  std::vector<shown_frame> frames;
};

animation read_gif(const std::string& path) {
  animation a;
  int code = 0;
  GifFileType* f = DGifOpenFileName(path.c_str(), &code);
  if (!f) return a;
  if (DGifSlurp(f) != GIF_OK) {
    DGifCloseFile(f, &code);
    return a;
  }
  a.width = f->SWidth, a.height = f->SHeight;
  // The global colour map is optional in a GIF. Without one the palette stays empty, which the
  // check for 768 bytes would catch.
  if (f->SColorMap)
    for (int i = 0; i < f->SColorMap->ColorCount; ++i) {
      const GifColorType c = f->SColorMap->Colors[i];
      a.palette.insert(a.palette.end(), {c.Red, c.Green, c.Blue});
    }
  // One canvas serves all the images: what an image leaves out, by its rectangle or by
  // transparency, keeps showing what earlier ones painted. Disposal modes are not applied.
  picture canvas(static_cast<size_t>(a.width) * a.height, 0);
  for (int i = 0; i < f->ImageCount; ++i) {
    const SavedImage& image = f->SavedImages[i];
    for (int e = 0; e < image.ExtensionBlockCount; ++e) {
      const ExtensionBlock& b = image.ExtensionBlocks[e];
      // This application block is the customary mark of a looping animation. The length is checked
      // first because the bytes are not a terminated string. The repeat count itself is not read.
      if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
          std::memcmp(b.Bytes, "NETSCAPE2.0", 11) == 0)
        a.loops = true;
    }
    GraphicsControlBlock gcb{};
    // Colour 0 is a real colour, so a zeroed block would read as making it transparent. This value
    // says that no colour is.
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(f, i, &gcb);
    const GifImageDesc& d = image.ImageDesc;
    for (int y = 0; y < d.Height; ++y)
      for (int x = 0; x < d.Width; ++x) {
        const uint8_t c = image.RasterBits[y * d.Width + x];
        // The raster is packed to the rectangle's own width, while the canvas is as wide as the
        // screen: in a box at left 7, top 5 on a 40-wide canvas, the first pixel lands at 5 x 40 +
        // 7 = 207.
        if (c != gcb.TransparentColor) canvas[(d.Top + y) * a.width + d.Left + x] = c;
      }
    // The canvas is copied into the frame, so painting the next image does not change the ones
    // already kept.
    a.frames.push_back(
        {canvas, gcb.DelayTime, d.Left, d.Top, d.Width, d.Height, gcb.TransparentColor});
  }
  DGifCloseFile(f, &code);
  return a;
}

class Gif : public testing::Test {
 protected:
  folder out;
  // Built from the folder above it, so it must stay declared after it.
  std::string path = out.path + "/a.gif";
  uint8_t palette[256][3];
  gif_animation gif;
  std::string error;
  // Small enough to be quick, yet its 1,200 pixels have room for all 256 colours at once.
  picture_size size{40, 30};
  void SetUp() override {
    default_palette_8bit(palette);
    ASSERT_TRUE(gif_open(&gif, path, size, palette, &error)) << error;
  }
  picture blank(uint8_t colour) const {
    return picture(static_cast<size_t>(size.width) * size.height, colour);
  }
  void add(const picture& p, long delay) {
    ASSERT_TRUE(gif_add_frame(&gif, p.data(), delay, &error)) << error;
  }
  // The file is read only after it is closed, when the writer has nothing left to add, so a test
  // calls this once, after its last frame.
  animation finish() {
    EXPECT_TRUE(gif_close(&gif, &error)) << error;
    return read_gif(path);
  }
};

TEST_F(Gif, OnlyTheChangedRectangleIsStoredAndStillFramesAddTheirTime) {
  const picture sky = blank(9);
  picture moved = sky;
  moved[5 * 40 + 7] = 4, moved[8 * 40 + 12] = 4;  // two pixels: a 6 x 4 box
  // Every colour, each on a pixel that changes: nothing free for "unchanged".
  picture every = moved;
  // Where the sky's 9 would come round again a 10 is put instead, so those pixels change too.
  for (size_t i = 0; i < every.size(); ++i) every[i] = static_cast<uint8_t>(i % 256 == 9 ? 10 : i);
  // Pixel 207 was 4 in the frame before, so 9 is a change there. This brings the one missing
  // colour back and all 256 are in use.
  every[5 * 40 + 7] = 9;
  add(sky, 5);
  add(moved, 6);
  add(moved, 5);  // no change: the frame before stays up 11
  add(every, 6);
  const animation a = finish();
  ASSERT_EQ(a.width, 40);
  // Four frames went in; the repeated one became time on the second image.
  ASSERT_EQ(a.frames.size(), 3u);
  EXPECT_TRUE(a.loops);
  ASSERT_EQ(a.palette.size(), 768u);
  EXPECT_EQ(0, std::memcmp(a.palette.data(), palette, 768));

  EXPECT_EQ(a.frames[0].pixels, sky);
  EXPECT_EQ(a.frames[0].delay_cs, 5);
  EXPECT_EQ(a.frames[0].width * a.frames[0].height, 40 * 30);
  EXPECT_EQ(a.frames[0].transparent, NO_TRANSPARENT_COLOR);

  EXPECT_EQ(a.frames[1].pixels, moved);
  EXPECT_EQ(a.frames[1].delay_cs, 11);
  EXPECT_EQ(a.frames[1].left, 7);
  EXPECT_EQ(a.frames[1].top, 5);
  EXPECT_EQ(a.frames[1].width, 6);
  EXPECT_EQ(a.frames[1].height, 4);
  // Only 2 of the box's 24 pixels changed, and the other 22 are expected to be stored as
  // transparent.
  EXPECT_NE(a.frames[1].transparent, NO_TRANSPARENT_COLOR);

  EXPECT_EQ(a.frames[2].pixels, every);
  EXPECT_EQ(a.frames[2].transparent, NO_TRANSPARENT_COLOR);
}

TEST_F(Gif, UnchangedPixelsInsideTheRectangleKeepWhatIsShown) {
  picture a = blank(0), b = blank(0);
  // Changes in two corners: the rectangle spans the frame, the pixels
  // between keep the first frame's pattern through transparency.
  for (size_t i = 0; i < a.size(); ++i) a[i] = b[i] = static_cast<uint8_t>(i % 200);
  // The pattern uses colours 0 to 199 only, which leaves indices free to mean "unchanged" beside
  // the two new colours. With the first and last pixels changed, the box has to cover all 1,200.
  b[0] = 250, b[b.size() - 1] = 251;
  add(a, 5);
  add(b, 5);
  const animation shown = finish();
  ASSERT_EQ(shown.frames.size(), 2u);
  EXPECT_EQ(shown.frames[1].pixels, b);
  EXPECT_EQ(shown.frames[1].width * shown.frames[1].height, 40 * 30);
  EXPECT_NE(shown.frames[1].transparent, NO_TRANSPARENT_COLOR);
}

// A GIF delay is a 16-bit number of hundredths, at most 65,535. The 120,000 here need a second
// image, which must change nothing on screen and lose none of the time.
TEST_F(Gif, AStillStretchLongerThanOneDelayGoesOnAsFramesOfNoChange) {
  const picture sky = blank(9);
  for (int i = 0; i < 20000; ++i) add(sky, 6);  // 1,200 s still
  const animation a = finish();
  long total = 0;
  for (const shown_frame& f : a.frames) {
    total += f.delay_cs;
    EXPECT_EQ(f.pixels, sky);
  }
  EXPECT_EQ(total, 120000);
  EXPECT_EQ(a.frames.size(), 2u);
}

TEST(GifDelays, FiveOrSixHundredthsKeepingToTheTick) {
  // 65,536 periods of 1,193,182 Hz: 18.2065 ticks a second.
  long total = 0;
  for (long f = 0; f < 18207; ++f) {
    const long d = tick_delay_cs(f);
    // One tick lasts 5.49 hundredths and a GIF delay is a whole number, so frames have to mix
    // fives and sixes.
    ASSERT_TRUE(d == 5 || d == 6) << "frame " << f << ": " << d;
    total += d;
  }
  // The rounding may show only once, in the total: 100,002.68 becomes 100,002. Using 5 for every
  // frame would give 91,035 and run about 90 seconds short.
  EXPECT_EQ(total, 18207 * kPulsesPerTick * 100 / kTimerHz);  // 1000.03 s, to the hundredth
  EXPECT_NEAR(total, 18207.0 * kPulsesPerTick / kTimerHz * 100, 1.0);
}

TEST(GifFile, AFileThatCannotBeMadeIsNamed) {
  gif_animation gif;
  uint8_t palette[256][3] = {};
  std::string error;
  EXPECT_FALSE(
      gif_open(&gif, "/no/such/folder/a.gif", {kScreenWidth, kScreenHeight}, palette, &error));
  EXPECT_EQ(error.rfind("/no/such/folder/a.gif: cannot write the animation: ", 0), 0u) << error;
  // Closing an animation that never opened succeeds, so a caller may close without knowing whether
  // the opening worked.
  EXPECT_TRUE(gif_close(&gif, &error));
}

// ---- Through the runner ----------------------------------------------------------

program_run run(const folder& in, const std::string& arguments) {
  // The program runs inside the test's folder, so the plain file names in the arguments are made
  // there and removed with it.
  return run_program(in.path, "'" VANTREL_BINARY_DIR "/tools/vantrel-replay' " + arguments);
}

// A little drive: off the line with a turn, so every frame is new.
const char* kDrive = "0 +up\n5 +left\n9 -left\n";

TEST(RunnerPictures, APngIsTheScreenStatusLineIncluded) {
  folder out;
  std::ofstream(out.path + "/k.keys") << kDrive;
  // The pictures are asked for out of order, 30 before 0, and each must still show its own frame.
  // The dump gives the raw frames to compare them with.
  const program_run r = run(out, "--keys k.keys --frames 40 --dump d --png 30:a.png --png 0:b.png");
  ASSERT_EQ(r.status, 0) << r.err;
  uint8_t palette[256][3];
  default_palette_8bit(palette);
  for (const auto& [frame, file] : {std::pair{30, "a.png"}, std::pair{0, "b.png"}}) {
    int w = 0, h = 0;
    bool mapped = false;
    const std::vector<uint8_t> rgb = read_png_rgb(out.path + "/" + file, &w, &h, &mapped);
    ASSERT_EQ(w, kScreenWidth);
    ASSERT_EQ(h, kScreenHeight);
    char dump[40];
    std::snprintf(dump, sizeof dump, "/d/frame-%06d.raw", frame);
    const std::string frame_bytes = file_text(out.path + dump);
    ASSERT_EQ(frame_bytes.size(), size_t{kVideoBytes});
    // Below the status line's row of cells the screen is the off-screen frame.
    for (int i = 8 * kScreenWidth; i < kVideoBytes; ++i)
      ASSERT_EQ(0, std::memcmp(&rgb[i * 3], palette[static_cast<uint8_t>(frame_bytes[i])], 3))
          << file << " pixel " << i;
    // The status line is written over the frame: its cells differ from it.
    int text = 0;
    // Counts the pixels that differ in the top eight rows, 2,560 in all. Text covers only some of
    // them, hence a threshold and not an exact number.
    for (int i = 0; i < 8 * kScreenWidth; ++i)
      text += std::memcmp(&rgb[i * 3], palette[static_cast<uint8_t>(frame_bytes[i])], 3) != 0;
    EXPECT_GT(text, 100) << file << ": no status line";
  }
}

TEST(RunnerPictures, TheGifShowsEachFrameAtItsTick) {
  folder out;
  std::ofstream(out.path + "/k.keys") << kDrive;
  const program_run r = run(out, "--keys k.keys --frames 40 --dump d --gif a.gif --scale 2");
  ASSERT_EQ(r.status, 0) << r.err;
  const animation a = read_gif(out.path + "/a.gif");
  ASSERT_EQ(a.width, 640);
  ASSERT_EQ(a.height, 400);
  ASSERT_FALSE(a.frames.empty());
  // Frame f goes up at hundredth f x 6553600 / 1193182; find what shows then.
  size_t image = 0;
  // The hundredth at which the current image goes up; it moves on together with the image index.
  long image_start = 0;
  for (long f = 0; f < 40; ++f) {
    const long at = f * kPulsesPerTick * 100 / kTimerHz;
    // An image whose time ends exactly at this moment has already given way: with a first delay of
    // 5, frame 1 at hundredth 5 is on the second image. Frames that changed nothing share an
    // image, so the index may also stay. The last image is never left.
    while (image + 1 < a.frames.size() && image_start + a.frames[image].delay_cs <= at)
      image_start += a.frames[image++].delay_cs;
    char dump[40];
    std::snprintf(dump, sizeof dump, "/d/frame-%06ld.raw", f);
    const std::string frame_bytes = file_text(out.path + dump);
    ASSERT_EQ(frame_bytes.size(), size_t{kVideoBytes});
    // The status line's rows are left out because the dumped frame does not hold it. At scale 2
    // each screen pixel is a block of four, and its lower right one is read: screen row 8 is
    // looked up in picture row 17.
    for (int y = 8; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x)
        ASSERT_EQ(a.frames[image].pixels[(2 * y + 1) * 640 + 2 * x + 1],
                  static_cast<uint8_t>(frame_bytes[y * kScreenWidth + x]))
            << "frame " << f << " (" << x << ", " << y << ")";
  }
  long total = 0;
  for (const shown_frame& f : a.frames) total += f.delay_cs;
  // 40 ticks are 219.70 hundredths, so the delays add up to 219.
  EXPECT_EQ(total, 40 * kPulsesPerTick * 100 / kTimerHz);
}

TEST(RunnerPictures, AGifFromAFrameOnIsAClipOfTheRun) {
  folder out;
  std::ofstream(out.path + "/k.keys") << kDrive;
  const program_run r = run(out, "--keys k.keys --frames 40 --dump d --gif a.gif --gif-from 30");
  ASSERT_EQ(r.status, 0) << r.err;
  const animation a = read_gif(out.path + "/a.gif");
  ASSERT_FALSE(a.frames.empty());
  const std::string first = file_text(out.path + "/d/frame-000030.raw");
  ASSERT_EQ(first.size(), size_t{kVideoBytes});
  // The clip's first image has no earlier one to build on, so it must hold the whole of frame 30.
  // At scale 1 the two are compared index by index.
  for (int i = 8 * kScreenWidth; i < kVideoBytes; ++i)
    ASSERT_EQ(a.frames[0].pixels[i], static_cast<uint8_t>(first[i])) << "pixel " << i;
  // Frames 30 to 39, each at its tick.
  long total = 0;
  for (const shown_frame& f : a.frames) total += f.delay_cs;
  // Both ends are rounded down on the run's own clock: 219 - 164 = 55. Ten ticks counted from zero
  // would give 54, so the clip keeps the timing of the whole run.
  EXPECT_EQ(total, 40 * kPulsesPerTick * 100 / kTimerHz - 30 * kPulsesPerTick * 100 / kTimerHz);
}

struct failing_case {
  const char* name;
  const char* arguments;
  // A part of what the runner writes to its error output; the text around it is not checked.
  const char* message;
};
std::ostream& operator<<(std::ostream& os, const failing_case& c) { return os << c.name; }

class RunnerPictureErrors : public testing::TestWithParam<failing_case> {};

TEST_P(RunnerPictureErrors, SayWhatAndExitOne) {
  folder out;
  const failing_case c = GetParam();
  const program_run r = run(out, c.arguments);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
}

// Five frames are 0 to 4, so a picture of frame 5 can only be reported once the run has ended,
// even though the other picture asked for was within reach.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunnerPictureErrors,
    testing::Values(failing_case{"png_past_the_end", "--frames 5 --png 5:a.png --png 2:b.png",
                                 "vantrel-replay: --png 5:a.png: the run ended after frame 4\n"},
                    failing_case{"png_in_missing_folder", "--frames 5 --png 2:no/a.png",
                                 "no/a.png: cannot write the picture: No such file or directory"},
                    failing_case{
                        "gif_in_missing_folder", "--frames 5 --gif no/a.gif --trace t.csv",
                        "vantrel-replay: no/a.gif: cannot write the animation: No such file"}),
    [](const testing::TestParamInfo<failing_case>& info) { return info.param.name; });

TEST(RunnerPictures, AGifThatCannotBeMadeStopsTheRunBeforeItStarts) {
  folder out;
  EXPECT_EQ(run(out, "--frames 5 --gif no/a.gif --trace t.csv").status, 1);
  // Not one complete line may be in the trace, neither a heading nor a frame. The exit status
  // alone would not tell whether the run had gone ahead first.
  EXPECT_EQ(file_text(out.path + "/t.csv").find('\n', 0), std::string::npos) << "frames were run";
}

}  // namespace
