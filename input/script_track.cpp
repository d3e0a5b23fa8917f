#include "input/script_track.h"

#include <vector>

namespace {

// The words of a line as a shell splits them: spaces between, '...' quoting
// (and '\'' for a quote inside, as shell_word writes it).
std::vector<std::string> shell_words(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false, quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '\'')
        quoted = false;
      else
        word += c;
    } else if (c == '\'') {
      quoted = in_word = true;
    } else if (c == '\\' && i + 1 < line.size()) {
      word += line[++i];
      in_word = true;
    } else if (c == ' ' || c == '\t') {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (in_word) words.push_back(word);
  return words;
}

}  // namespace

bool script_track_word(const std::string& text, std::string* word) {
  const std::string kReplay = "vantrel-replay --keys ";
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    const size_t replay = line.find(kReplay);
    if (line.empty() || line[0] != '#' || replay == std::string::npos) continue;
    const std::vector<std::string> words = shell_words(line.substr(replay));
    word->assign(1, '1');  // the default; assign, not a literal: GCC 12 warns falsely
    for (size_t i = 0; i + 1 < words.size(); ++i)
      if (words[i] == "--track") *word = words[i + 1];
    return true;
  }
  return false;
}
