/*
 * Converts bytes to lowercase hex digits and back, and hashes data with SHA-256 into 64 such
 * digits.
 */
#include "digest/digest.h"

#include <sodium.h>

std::string hex_of(const unsigned char* bytes, size_t size) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * size);
  for (size_t i = 0; i < size; ++i) {
    // The high half goes first: 0x4F becomes 4, then f.
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 15];
  }
  return out;
}

std::string sha256_hex(const void* data, size_t size) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, static_cast<const unsigned char*>(data), size);
  return hex_of(digest, sizeof digest);
}

// Empty text is valid and gives no bytes. An odd length fails with *bytes empty, but a bad digit
// leaves the pairs before it there: 4fzz returns false with 0x4F kept.
bool bytes_of_hex(const std::string& hex, std::vector<uint8_t>* bytes) {
  auto digit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  bytes->clear();
  if (hex.size() % 2 != 0) return false;
  bytes->reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int high = digit(hex[i]), low = digit(hex[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes->push_back(static_cast<uint8_t>(high * 16 + low));
  }
  return true;
}
