// The board's words in the window: wrapped into the room left of the map,
// drawn into the layer over the picture for a few seconds, never into video
// memory and never over the map.
#include "desktop/board_words.h"

#include <gtest/gtest.h>

#include <cstring>

#include "game/track_inset.h"
#include "machine/machine.h"
#include "system/system.h"

namespace {

// An empty `lines` means that no line comes back at all, not one empty line.
struct wrap_case {
  const char* what;
  std::string text;
  std::vector<std::string> lines;
};

TEST(board_words, wrap_into_the_room_left_of_the_map) {
  const wrap_case cases[] = {
      {"short", "Rank 4 of 37", {"Rank 4 of 37"}},
      {"the board away",
       "the board does not answer: the lap waits (1)",
       {"the board does not answer:", "the lap waits (1)"}},
      {"a taken name",
       "the board refused the lap: Paige is taken; see vantrel.conf",
       {"the board refused the lap:", "Paige is taken; see", "vantrel.conf"}},
      {"too much for three lines",
       "the board refused the lap: the keys drive no complete lap on this track at all, ever",
       {"the board refused the lap:", "the keys drive no complete",
        "lap on this track at all,..."}},
      {"a word longer than a line", std::string(40, 'x'), {std::string(29, 'x')}},
      {"spaces", "  two   spaces ", {"two spaces"}},
      {"nothing", "", {}},
  };
  for (const wrap_case& c : cases) {
    SCOPED_TRACE(c.what);
    // The table works with 29 columns and three lines: "the keys drive no complete" is 26
    // characters and " lap" would make 30, so it breaks there. The last line ends at "all," with
    // 25, since " ever" would make 30 too, and the dots bring it to 28.
    const std::vector<std::string> lines = wrap_words(c.text, kBoardWordsColumns, kBoardWordsLines);
    EXPECT_EQ(lines, c.lines);
    for (const std::string& l : lines) EXPECT_LE(l.size(), kBoardWordsColumns);
  }
}

TEST(board_words, drawn_in_the_layer_beside_the_map_for_a_while) {
  // Each buffer starts at one known value, so that a pixel drawn in the layer, or a colour put
  // into video memory, stands out below.
  std::memset(plat_overlay(), kOverlayClear, kVideoBytes);
  std::memset(plat_video_memory(), 0, kVideoBytes);
  board_words w;
  board_words_set(&w, "the board refused the lap: Paige is taken; see vantrel.conf");
  int frames = 0;
  for (; w.frames > 0; ++frames) board_words_frame(&w);
  EXPECT_EQ(frames, kBoardWordsFrames);
  // Read after the last counted frame: the words must still be in the layer then. This text wraps
  // to three lines, which is why three rows of 8 pixels are allowed.
  const uint8_t* layer = plat_overlay();
  int drawn = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      if (layer[y * 320 + x] != kOverlayClear) {
        ++drawn;
        EXPECT_TRUE(y >= kBoardWordsRow * 8 && y < (kBoardWordsRow + 3) * 8) << x << "," << y;
        EXPECT_LT(x, kInsetLeft) << "over the map at " << x << "," << y;
      }
  // Without this, drawing nothing would pass the bounds checks above.
  EXPECT_GT(drawn, 0);
  for (int i = 0; i < kVideoBytes; ++i) ASSERT_EQ(plat_video_memory()[i], 0) << i;
  // Once the time is over, nothing more is drawn.
  std::memset(plat_overlay(), kOverlayClear, kVideoBytes);
  // With `frames` at zero a further call must leave the layer alone.
  board_words_frame(&w);
  for (int i = 0; i < kVideoBytes; ++i) ASSERT_EQ(plat_overlay()[i], kOverlayClear) << i;
}

}  // namespace
