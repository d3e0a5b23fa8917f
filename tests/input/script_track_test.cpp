// The track a key script's replay line names, as --record and the best
// laps' files write it: a table of lines.
#include "input/script_track.h"

#include <gtest/gtest.h>

namespace {

// The text is a whole key script. The word is the track as the replay line gives it with the
// shell's quoting undone, so '/tmp/my '\''ring'\''.pcx' reads as /tmp/my 'ring'.pcx, or 1 when the
// line has no --track.
struct track_case {
  const char* what;
  std::string text;
  bool named;
  std::string word;
};

TEST(script_track, the_replay_line_names_the_track) {
  const track_case cases[] = {
      {"a recording on track 2",
       "0 +up\n# 800 frames: vantrel-replay --keys t.keys --frames 800 --track 2\n", true, "2"},
      {"a recording on the default track",
       "# 80 frames: vantrel-replay --keys t.keys --frames 80\n", true, "1"},
      {"a best lap's file",
       "# The best lap...\n# vantrel-replay --keys lap.keys --laps --frames 975 --track 3\n", true,
       "3"},
      {"a picture of the player's, quoted",
       "# 9 frames: vantrel-replay --keys a.keys --frames 9 --track '/tmp/my '\\''ring'\\''.pcx'\n",
       true, "/tmp/my 'ring'.pcx"},
      {"a file name with a space",
       "# 9 frames: vantrel-replay --keys 'my keys' --frames 9 --track 2\n", true, "2"},
      {"no replay line", "# One lap of track 2 (Frozen Lake)\n0 +up\n", false, ""},
      {"the words outside a comment", "0 +up\nvantrel-replay --keys x --track 2\n", false, ""},
      {"nothing", "", false, ""},
  };
  for (const track_case& c : cases) {
    // Puts the row's description on a failure of either check below, which print none themselves.
    SCOPED_TRACE(c.what);
    std::string word;
    EXPECT_EQ(script_track_word(c.text, &word), c.named);
    // The word is compared only where a track is named; what a false result leaves in it is not
    // tested.
    if (c.named) {
      EXPECT_EQ(word, c.word);
    }
  }
}

}  // namespace
