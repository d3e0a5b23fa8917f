// Console text over the graphics screen: the font the lap timer's status line
// is drawn in, and where the printer puts its cells in video memory.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

constexpr uint8_t kInk = 15, kPaper = 0;
// Stands for the frame just presented under the text: neither ink nor paper,
// so any pixel the printer touches outside its cells shows.
constexpr uint8_t kGround = 7;

using glyph_bytes = std::array<uint8_t, 8>;

glyph_bytes glyph_of(unsigned char c) {
  glyph_bytes g;
  std::memcpy(g.data(), plat_glyph(c), g.size());
  return g;
}

TEST(ConsoleFont, PrintableGlyphsHaveInkKeepTheirGapAndDifferFromEachOther) {
  EXPECT_EQ(glyph_of(' '), glyph_bytes{}) << "space must be a blank cell";
  std::set<glyph_bytes> seen{glyph_of(' ')};
  for (int c = 33; c <= 126; ++c) {
    const glyph_bytes g = glyph_of(c);
    int ink = 0, rightmost_column = 0;
    for (uint8_t row : g) ink += __builtin_popcount(row), rightmost_column |= row & 0x01;
    EXPECT_GT(ink, 0) << "'" << char(c) << "' draws nothing";
    EXPECT_EQ(rightmost_column, 0)
        << "'" << char(c) << "' inks column 7 and runs into its neighbour";
    EXPECT_TRUE(seen.insert(g).second) << "'" << char(c) << "' looks like an earlier character";
  }
}

// The screen a test expects, pixel for pixel, beside the real video memory.
class ConsoleScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    plat_set_video_mode(0x13);
    std::memset(plat_video_memory(), kGround, kVideoBytes);
    expected_.assign(kVideoBytes, kGround);
  }

  // Cell column and row count from 0 here, as pixels do: cell (c, r) covers
  // pixels (8c .. 8c+7, 8r .. 8r+7).
  void expect_cell(int column, int row, unsigned char c) {
    const uint8_t* glyph = plat_glyph(c);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        expected_[(row * 8 + y) * kScreenWidth + column * 8 + x] =
            (glyph[y] << x) & 0x80 ? kInk : kPaper;
  }
  void expect_text(int column, int row, const std::string& text) {
    for (char c : text) expect_cell(column++, row, c);
  }

  ::testing::AssertionResult screen_as_expected() const {
    const uint8_t* video = plat_video_memory();
    for (int i = 0; i < kVideoBytes; ++i)
      if (video[i] != expected_[i])
        return ::testing::AssertionFailure()
               << "pixel (" << i % kScreenWidth << ", " << i / kScreenWidth << ") in cell ("
               << i % kScreenWidth / 8 << ", " << i / kScreenWidth / 8 << ") is " << int(video[i])
               << ", expected " << int(expected_[i]);
    return ::testing::AssertionSuccess();
  }

  std::vector<uint8_t> expected_;
};

TEST_F(ConsoleScreen, FirstCellIsTheTopLeftEightByEightInInkOnPaper) {
  plat_gotoxy(1, 1);
  plat_cprintf("L");
  expect_cell(0, 0, 'L');
  EXPECT_TRUE(screen_as_expected());
  int ink = 0, paper = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const uint8_t pixel = plat_video_memory()[y * kScreenWidth + x];
      ink += pixel == kInk, paper += pixel == kPaper;
    }
  EXPECT_GT(ink, 0);
  EXPECT_EQ(ink + paper, 64) << "a cell is ink and paper only, whatever lay under it";
}

TEST_F(ConsoleScreen, ShorterLineLeavesTheLongerLinesTail) {
  // Only the next frame's full-screen copy clears the old text; the printer
  // must not touch any cell it does not write.
  plat_gotoxy(1, 1);
  plat_cprintf("Lap: %d  Total: %d", 10, 345);
  plat_gotoxy(1, 1);
  plat_cprintf("Lap: %d  Total: %d", 0, 345);
  expect_text(0, 0, "Lap: 10  Total: 345");
  expect_text(0, 0, "Lap: 0  Total: 345");
  EXPECT_TRUE(screen_as_expected());
}

TEST_F(ConsoleScreen, LongTextStaysOnTheBottomRowAndInsideVideoMemory) {
  plat_gotoxy(40, 25);
  plat_cprintf("%s", std::string(300, '#').c_str());
  // The bottom row is written over and over, the screen never scrolls.
  for (int column = 0; column < 40; ++column) expect_cell(column, 24, '#');
  EXPECT_TRUE(screen_as_expected());
}

struct Placement {
  int column, row;  // as the game asks, from 1
  const char* text;
  struct Cell {
    int column, row;  // where it lands, from 0
    char c;
  };
  std::vector<Cell> cells;
};

void PrintTo(const Placement& p, std::ostream* out) {
  *out << "\"" << p.text << "\" at (" << p.column << ", " << p.row << ")";
}

class ConsolePlacement : public ConsoleScreen, public ::testing::WithParamInterface<Placement> {};

TEST_P(ConsolePlacement, TextLandsInTheRightCells) {
  const Placement& p = GetParam();
  plat_gotoxy(p.column, p.row);
  plat_cprintf("%s", p.text);
  for (const Placement::Cell& cell : p.cells) expect_cell(cell.column, cell.row, cell.c);
  EXPECT_TRUE(screen_as_expected());
}

INSTANTIATE_TEST_SUITE_P(
    Cursor, ConsolePlacement,
    ::testing::Values(Placement{2, 1, "7", {{1, 0, '7'}}}, Placement{1, 2, "7", {{0, 1, '7'}}},
                      Placement{17, 9, "ab", {{16, 8, 'a'}, {17, 8, 'b'}}},
                      Placement{40, 25, "Z", {{39, 24, 'Z'}}},
                      // Positions off the screen are pulled onto its edge.
                      Placement{0, 0, "Q", {{0, 0, 'Q'}}}, Placement{-3, 5, "Q", {{0, 4, 'Q'}}},
                      Placement{41, 1, "Q", {{39, 0, 'Q'}}}, Placement{1, 26, "Q", {{0, 24, 'Q'}}},
                      Placement{999, -999, "Q", {{39, 0, 'Q'}}},
                      // The end of a row goes on at the start of the next; the last row
                      // starts over at its own left end.
                      Placement{
                          39, 3, "abcd", {{38, 2, 'a'}, {39, 2, 'b'}, {0, 3, 'c'}, {1, 3, 'd'}}},
                      Placement{40, 25, "xyz", {{39, 24, 'x'}, {0, 24, 'y'}, {1, 24, 'z'}}}));

class ConsoleUnprintable : public ConsoleScreen, public ::testing::WithParamInterface<int> {};

TEST_P(ConsoleUnprintable, ShowsAsABlankCell) {
  const unsigned char c = GetParam();
  EXPECT_EQ(glyph_of(c), glyph_bytes{});
  plat_gotoxy(6, 6);
  plat_cprintf("%c", c);
  expect_cell(5, 5, ' ');
  EXPECT_TRUE(screen_as_expected());
}

// Not 0, which ends the text, nor line feed and carriage return, which move
// the cursor.
INSTANTIATE_TEST_SUITE_P(OutsidePrintableAscii, ConsoleUnprintable,
                         ::testing::Values(1, 9, 31, 127, 128, 200, 255));

}  // namespace
