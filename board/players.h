// Players: the rule for a name, and the tokens that prove who sends a lap.
#pragma once

#include <string>

inline constexpr size_t kMaxNameLength = 24;

// "" when the name may be taken, else why not in one line.
std::string name_problem(const std::string& name);

// What two names that differ only in case share: the name in lowercase.
std::string name_key(const std::string& name);

// A new token: 128 bits from the system's random source, as 32 hex digits.
std::string new_token();

// What the board keeps of a token: its SHA-256, as 64 hex digits.
std::string token_hash(const std::string& token);
