// SHA-256 (libsodium's) written as hex digits: the board's track keys and
// the hashes it keeps of tokens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

std::string hex_of(const unsigned char* bytes, size_t size);
std::string sha256_hex(const void* data, size_t size);
// The bytes the hex digits (either case) spell; false if they are not such.
bool bytes_of_hex(const std::string& hex, std::vector<uint8_t>* bytes);
