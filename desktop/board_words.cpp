/*
 * Wraps a message once, when it is set, then redraws the kept lines while a count of frames runs
 * down. A new message replaces the old lines and restarts the count.
 */
#include "desktop/board_words.h"

#include "game/overlay.h"
#include "system/system.h"

std::vector<std::string> wrap_words(const std::string& text, size_t columns, size_t most) {
  std::vector<std::string> lines;
  std::string line;
  size_t at = 0;
  bool more = false;
  while (at < text.size()) {
    const size_t space = text.find(' ', at);
    std::string word = text.substr(at, space == std::string::npos ? space : space - at);
    at = space == std::string::npos ? text.size() : space + 1;
    if (word.size() > columns) word.resize(columns);
    if (word.empty()) continue;
    if (!line.empty() && line.size() + 1 + word.size() > columns) {
      // The word needs another line but this one is the last allowed, so it stays in `line` to
      // take the dots.
      if (lines.size() + 1 == most) {
        more = true;
        break;
      }
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (more) {
    while (line.size() + 3 > columns && line.find(' ') != std::string::npos)
      line.resize(line.rfind(' '));
    // One word alone is still too long: at 29 columns a 28-letter word is cut to 26, and the dots
    // fill the line.
    if (line.size() + 3 > columns) line.resize(columns - 3);
    line += "...";
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

void board_words_set(board_words* w, const std::string& text) {
  w->lines = wrap_words(text, kBoardWordsColumns, kBoardWordsLines);
  w->frames = kBoardWordsFrames;
}

void board_words_frame(board_words* w) {
  if (w->frames <= 0) return;
  --w->frames;
  int row = kBoardWordsRow;
  for (const std::string& line : w->lines)
    overlay_line_at(plat_overlay(), row++, kBoardWordsLeft, line);
}
