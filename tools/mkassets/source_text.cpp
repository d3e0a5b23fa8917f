/*
 * Turns a text source into numbered lines of words and checks single words as numbers. read_source
 * comes first; parse_int and parse_real then work on its words. Those two report only what is
 * wrong with a value, so source_error is there to put the file name and line number in front.
 */
#include "tools/mkassets/source_text.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "host/read_file.h"

namespace {

// A word for a message: printable, and cut if long.
std::string shown(const std::string& word) {
  // A word of 30 characters comes out as its first 24 and three dots; bytes outside 32 to 126
  // become '?'.
  std::string out;
  for (char c : word.substr(0, 24)) out += (c >= 32 && c < 127) ? c : '?';
  if (word.size() > 24) out += "...";
  return out;
}

}  // namespace

bool read_source(const std::string& path, source_file* file, std::string* error) {
  file->name = path;
  file->lines.clear();
  std::string whole, why;
  if (!host_read_file(path, kMaxReadBytes, &whole, &why)) {
    *error = path + ": cannot open: " + why;
    return false;
  }
  std::istringstream in(whole);
  std::string text;
  // Counts the dropped blank and comment lines too, so a message's number matches what an editor
  // shows.
  for (int number = 1; std::getline(in, text); ++number) {
    if (const size_t hash = text.find('#'); hash != std::string::npos) text.resize(hash);
    std::istringstream split(text);
    source_line line{number, {}};
    for (std::string word; split >> word;) line.words.push_back(word);
    if (!line.words.empty()) file->lines.push_back(line);
  }
  return true;
}

std::string source_error(const source_file& file, int line, const std::string& what) {
  return file.name + (line > 0 ? ":" + std::to_string(line) : "") + ": " + what;
}

bool parse_int(const std::string& word, long low, long high, long* value, std::string* what) {
  char* end = nullptr;
  // strtol sets errno on overflow but never clears it, so an old ERANGE would spoil a good word.
  errno = 0;
  const long v = std::strtol(word.c_str(), &end, 10);
  if (word.empty() || *end != '\0' || errno == ERANGE) {
    *what = "'" + shown(word) + "' is not a whole number";
    return false;
  }
  if (v < low || v > high) {
    *what = shown(word) + " is out of range (" + std::to_string(low) + " to " +
            std::to_string(high) + ")";
    return false;
  }
  *value = v;
  return true;
}

bool parse_real(const std::string& word, double low, double high, double* value,
                std::string* what) {
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(word.c_str(), &end);
  // NaN must go here: it compares false with both bounds and would pass the range test below.
  if (word.empty() || *end != '\0' || errno == ERANGE || v != v) {
    *what = "'" + shown(word) + "' is not a number";
    return false;
  }
  if (v < low || v > high) {
    std::ostringstream range;
    range << shown(word) << " is out of range (" << low << " to " << high << ")";
    *what = range.str();
    return false;
  }
  *value = v;
  return true;
}
