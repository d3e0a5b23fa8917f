/*
 * Checks and normalises the names players ask for, and makes and checks the tokens that stand for
 * them. The functions share no state and do not call each other, so a caller that wants a tidied
 * name checked has to pass it through tidy_name first.
 */
#include "board/players.h"

#include <sodium.h>

#include <cctype>

#include "digest/digest.h"

namespace {

bool name_character(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == ' ' || c == '-' || c == '_' ||
         c == '.';
}

}  // namespace

std::string name_problem(const std::string& name) {
  if (name.empty()) return "the name is empty";
  if (name.size() > kMaxNameLength)
    return "the name is longer than " + std::to_string(kMaxNameLength) + " characters";
  // isalnum follows the C locale in force, so bytes from 0x80 up are refused whatever it says.
  for (char c : name)
    if (!name_character(c) || static_cast<unsigned char>(c) >= 0x80)
      return "the name may hold only letters, digits, space, '-', '_' and '.'";
  if (name.front() == ' ' || name.back() == ' ') return "the name begins or ends with a space";
  bool letter = false;
  for (char c : name) letter = letter || std::isalpha(static_cast<unsigned char>(c));
  if (!letter) return "the name has no letter";
  return "";
}

std::string tidy_name(const std::string& name) {
  std::string out;
  // One space at either end survives, for name_problem to refuse.
  for (char c : name)
    if (c != ' ' || out.empty() || out.back() != ' ') out += c;
  return out;
}

std::string name_key(const std::string& name) {
  // Case folded, punctuation and spaces dropped, each look-alike as the
  // letter it passes for.
  std::string folded;
  for (char c : name) {
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == ' ' || lower == '-' || lower == '_' || lower == '.') continue;
    folded += lower == '0' ? 'o' : lower == '1' || lower == 'i' ? 'l' : lower == '5' ? 's' : lower;
  }
  // A second pass, since dropped separators can bring a pair together: "r-n" gives 'm'. Pairs are
  // taken from the left without overlap, so "vvv" gives "wv".
  std::string key;
  for (size_t i = 0; i < folded.size(); ++i) {
    const bool pair = i + 1 < folded.size();
    if (pair && folded[i] == 'r' && folded[i + 1] == 'n') {
      key += 'm';
      ++i;
    } else if (pair && folded[i] == 'v' && folded[i + 1] == 'v') {
      key += 'w';
      ++i;
    } else {
      key += folded[i];
    }
  }
  return key;
}

std::string new_token() {
  unsigned char bytes[16];
  randombytes_buf(bytes, sizeof bytes);
  return hex_of(bytes, sizeof bytes);
}

bool token_text(const std::string& token) {
  if (token.size() != kTokenDigits) return false;
  // Capitals are refused: token_hash hashes the text itself, so another spelling would give
  // another hash.
  for (const char c : token)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::string token_hash(const std::string& token) { return sha256_hex(token.data(), token.size()); }
