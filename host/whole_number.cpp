#include "host/whole_number.h"

namespace {

// 18 digits stay below 2^63, so adding one more digit can never overflow.
constexpr size_t kMostDigits = 18;
constexpr size_t kShownBytes = 40;

// The text as a message may show it: cut, and no control bytes.
std::string shown(const std::string& text) {
  std::string s;
  for (char c : text.substr(0, kShownBytes)) s += (c >= 0x20 && c != 0x7f) ? c : '?';
  return text.size() > kShownBytes ? s + "..." : s;
}

}  // namespace

bool parse_whole(const std::string& text, long lo, long hi, long* value, std::string* why) {
  const auto bounds = [&] {
    *why = "'" + text + "' is not from " + std::to_string(lo) + " to " + std::to_string(hi);
    return false;
  };
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
    *why = "'" + shown(text) + "' is not a whole number";
    return false;
  }
  const size_t first = text.find_first_not_of('0');
  if (first != std::string::npos && text.size() - first > kMostDigits) return bounds();
  long n = 0;
  for (char c : text) n = n * 10 + (c - '0');
  if (n < lo || n > hi) return bounds();
  *value = n;
  return true;
}
