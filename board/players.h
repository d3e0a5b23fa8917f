// Players: the rule for a name, and the tokens that prove who sends a lap.
#pragma once

#include <cstddef>
#include <string>

inline constexpr size_t kMaxNameLength = 24;

// "" when the name may be taken, else why not in one line.
std::string name_problem(const std::string& name);

// The name with each run of spaces made one: the name as it is kept.
std::string tidy_name(const std::string& name);

// What two names that look alike share, their skeleton: case folded,
// spaces, '-', '_' and '.' dropped, and the usual look-alikes (0 and o; 1,
// i and l; 5 and s; rn and m; vv and w) made one. Two names with one
// skeleton are one name.
std::string name_key(const std::string& name);

// A new token: 128 bits from the system's random source, as 32 hex digits.
std::string new_token();
constexpr size_t kTokenDigits = 32;
// Whether a token a client gives is written as new_token writes one.
bool token_text(const std::string& token);

// What the board keeps of a token: its SHA-256, as 64 hex digits.
std::string token_hash(const std::string& token);
