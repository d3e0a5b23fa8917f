#include "input/key_script.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <string_view>

#include "input/keyboard.h"

namespace {

struct key_name {
  std::string_view name;
  uint8_t make;
};
constexpr key_name kNames[] = {
    {"esc", kKeyEsc}, {"up", kKeyUp}, {"down", kKeyDown}, {"left", kKeyLeft}, {"right", kKeyRight}};

// Frame numbers past this are refused: no run is that long, and it keeps the
// arithmetic on them far from overflow.
constexpr long kMaxFrame = 1000000000L;

// The value 0 to 15, or -1 for any other character, so callers must test before doing sums with
// it.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A word for an error message: printable, and cut if long.
std::string shown(std::string_view word) {
  std::string out;
  for (char c : word.substr(0, 24)) out += (c >= 32 && c < 127) ? c : '?';
  if (word.size() > 24) out += "...";
  return out;
}

// Two short words alike, compared in place: names are a few letters, too
// few to be worth a call to the C library.
bool same_word(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

bool parse_event(std::string_view word, uint8_t* byte, std::string* why) {
  if (word[0] == '+' || word[0] == '-') {
    const std::string_view name = word.substr(1);
    for (const key_name& k : kNames)
      if (same_word(name, k.name)) {
        *byte = word[0] == '+' ? k.make : static_cast<uint8_t>(k.make + kKeyReleased);
        return true;
      }
    *why = "unknown key '" + shown(name) + "' (expected esc, up, down, left or right)";
    return false;
  }
  if (word.size() == 4 && word[0] == '0' && word[1] == 'x' && hex_digit(word[2]) >= 0 &&
      hex_digit(word[3]) >= 0) {
    *byte = static_cast<uint8_t>(hex_digit(word[2]) * 16 + hex_digit(word[3]));
    return true;
  }
  *why = "bad event '" + shown(word) + "' (expected +NAME, -NAME or a byte 0xNN)";
  return false;
}

// Digits only, so a sign is refused, while leading zeros pass: 007 is frame 7. The limit itself is
// still accepted.
bool parse_frame(std::string_view word, long* frame, std::string* why) {
  long value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') {
      *why = "bad frame number '" + shown(word) + "' (expected a whole number from 0)";
      return false;
    }
    value = value * 10 + (c - '0');
    if (value > kMaxFrame) {
      *why = "frame number '" + shown(word) + "' is too large";
      return false;
    }
  }
  *frame = value;
  return true;
}

}  // namespace

bool parse_key_script(const char* text, size_t size, std::vector<key_event>* events,
                      std::string* error) {
  events->clear();
  std::string_view all(text, size);
  // The mark an editor may put at the start of a UTF-8 file is no part of
  // the first line.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (all.substr(0, kByteOrderMark.size()) == kByteOrderMark)
    all.remove_prefix(kByteOrderMark.size());
  long line_number = 0, last_frame = 0;
  size_t at = 0;
  // A few bytes an event at the least: room for a board's scripts at once,
  // and no more than that for a larger one before it proves to be one.
  events->reserve(std::min<size_t>(all.size() / 8, size_t{1} << 16));
  std::vector<std::string_view> words;  // of the line, kept for the next one's
  while (at < all.size()) {
    // The line's end, its first NUL and its first '#' in one pass, which
    // looks no further than one byte past the longest line.
    constexpr size_t kNone = std::string_view::npos;
    const size_t limit = std::min(all.size(), at + kMaxKeyLineBytes + 1);
    size_t end = at, nul_at = kNone, hash_at = kNone;
    for (; end < limit; ++end) {
      const char c = all[end];
      if (c > '#') continue;  // most of a line: names, digits
      if (c == '\n') break;
      if (c == '\0' && nul_at == kNone) nul_at = end - at;
      if (c == '#' && hash_at == kNone) hash_at = end - at;
    }
    std::string_view line = all.substr(at, end - at);
    at = end + 1;
    ++line_number;
    if (line.size() > kMaxKeyLineBytes) {
      *error = "line " + std::to_string(line_number) + ": longer than " +
               std::to_string(kMaxKeyLineBytes) + " characters";
      return false;
    }
    // A NUL is in no text: the file is something else (and a C string would
    // end there, quietly losing the rest).
    if (nul_at != kNone) {
      *error = "line " + std::to_string(line_number) + ": a NUL byte at column " +
               std::to_string(nul_at + 1) + " (a key script is text)";
      return false;
    }
    if (hash_at != kNone) line = line.substr(0, hash_at);

    words.clear();
    size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
      const size_t start = i;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
      if (i > start) words.push_back(line.substr(start, i - start));
    }
    if (words.empty()) continue;

    std::string why;
    long frame = 0;
    bool ok = parse_frame(words[0], &frame, &why);
    if (ok && frame < last_frame) {
      why = "frame " + std::to_string(frame) + " comes after frame " + std::to_string(last_frame) +
            " (frame numbers must not decrease)";
      ok = false;
    }
    if (ok && words.size() == 1) {
      why = "frame " + std::to_string(frame) + " has no events";
      ok = false;
    }
    for (size_t w = 1; ok && w < words.size(); ++w) {
      uint8_t byte = 0;
      ok = parse_event(words[w], &byte, &why);
      if (ok) events->push_back({frame, byte});
    }
    if (!ok) {
      *error = "line " + std::to_string(line_number) + ": " + why;
      return false;
    }
    last_frame = frame;
  }
  return true;
}

std::string format_key_script(const std::vector<key_event>& events) {
  std::string out;
  out.reserve(events.size() * 8);  // a name and its space, a frame number now and then
  // Each event's words put together in a piece of their own and added at
  // once: a frame's number (at most 20 digits), a space and a name or byte.
  char piece[40];
  for (size_t i = 0; i < events.size(); ++i) {
    char* at = piece;
    if (i == 0 || events[i].frame != events[i - 1].frame) {
      if (i) *at++ = '\n';
      at = std::to_chars(at, piece + 24, events[i].frame).ptr;
    }
    *at++ = ' ';
    const uint8_t b = events[i].byte;
    bool named = false;
    for (const key_name& k : kNames) {
      if (b != k.make && b != k.make + kKeyReleased) continue;
      *at++ = b == k.make ? '+' : '-';
      at = std::copy(k.name.begin(), k.name.end(), at);
      named = true;
      break;
    }
    if (!named) {
      constexpr char kHex[] = "0123456789ABCDEF";
      at = std::copy_n("0x", 2, at);
      *at++ = kHex[b >> 4];
      *at++ = kHex[b & 15];
    }
    out.append(piece, static_cast<size_t>(at - piece));
  }
  if (!events.empty()) out += '\n';
  return out;
}
