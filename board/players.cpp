/*
 * Checks a name and folds it to the key it is compared by, and makes tokens and the hashes kept of
 * them.
 */
#include "board/players.h"

#include <sodium.h>

#include <cctype>

#include "board/digest.h"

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
  // isalnum follows the locale, which may count bytes from 0x80 up as letters, so those are
  // refused apart.
  for (char c : name)
    if (!name_character(c) || static_cast<unsigned char>(c) >= 0x80)
      return "the name may hold only letters, digits, space, '-', '_' and '.'";
  if (name.front() == ' ' || name.back() == ' ') return "the name begins or ends with a space";
  return "";
}

std::string name_key(const std::string& name) {
  std::string key = name;
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

std::string new_token() {
  unsigned char bytes[16];
  // libsodium must have been initialised first, which main does with sodium_init before it runs a
  // command.
  randombytes_buf(bytes, sizeof bytes);
  return hex_of(bytes, sizeof bytes);
}

std::string token_hash(const std::string& token) { return sha256_hex(token.data(), token.size()); }
