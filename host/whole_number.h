// The one reader of a whole number written by a person or a client: an
// option, a setting, a query argument, a header. Digits only (no sign, no
// space, no leading +), at most 18 of them so the value never overflows,
// then the bounds.
#pragma once

#include <string>

// True with *value when text is a whole number from lo to hi; else false
// with *why one line saying what is wrong ("'12x' is not a whole number",
// "'0' is not from 1 to 1000000").
bool parse_whole(const std::string& text, long lo, long hi, long* value, std::string* why);
