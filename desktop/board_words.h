// The board's state in the game's window, in a few words ("the board does
// not answer: the lap waits (1)", "the board refused the lap: Paige is
// taken; see vantrel.conf"): on the layer over the picture (plat_overlay),
// never in video memory, left of the map and under the first screen's keys, for a
// few seconds. The rank goes on the trial's own line instead.
#pragma once

#include <string>
#include <vector>

// Where the words go: character rows of the 40 x 25 cells, from the
// second column, short of the map's left edge.
inline constexpr int kBoardWordsRow = 8;  // under the first screen's keys, over the sky
inline constexpr int kBoardWordsLeft = 8;
inline constexpr size_t kBoardWordsColumns = 29;  // up to x 240, the map starts at 250
inline constexpr size_t kBoardWordsLines = 3;
inline constexpr int kBoardWordsFrames = 110;  // about six seconds

struct board_words {
  std::vector<std::string> lines;
  int frames = 0;  // still to show for
};

// The text in lines of at most `columns`, broken at spaces (a longer word is
// cut), at most `most` lines (the last ends in "..." when more would come).
std::vector<std::string> wrap_words(const std::string& text, size_t columns, size_t most);

// Shows the text from the next frame, for kBoardWordsFrames.
void board_words_set(board_words* words, const std::string& text);

// After each frame's overlay is drawn: the words into the layer, while
// they show.
void board_words_frame(board_words* words);
