/*
 * Runs parse_whole over a table of texts and bounds, checking whether each text is taken, what
 * value is stored and what the message says of a refusal.
 */
#include "host/whole_number.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

struct whole_case {
  const char* text;
  long lo, hi;
  bool taken;
  long value;       // when taken
  const char* why;  // when not: a part of the line
};

// Digits alone count: -1 is refused although its bounds, -5 to 10, would admit it. Length does not
// decide either, as a long run of leading zeros still reads as 1.
const whole_case kCases[] = {
    {"0", 0, 10, true, 0, ""},
    {"10", 0, 10, true, 10, ""},
    {"007", 0, 10, true, 7, ""},
    {"11", 0, 10, false, 0, "'11' is not from 0 to 10"},
    {"0", 1, 10, false, 0, "'0' is not from 1 to 10"},
    {"", 0, 10, false, 0, "'' is not a whole number"},
    {"-1", -5, 10, false, 0, "not a whole number"},
    {"+1", 0, 10, false, 0, "not a whole number"},
    {" 1", 0, 10, false, 0, "not a whole number"},
    {"1 ", 0, 10, false, 0, "not a whole number"},
    {"1e3", 0, 5000, false, 0, "not a whole number"},
    {"0x10", 0, 100, false, 0, "not a whole number"},
    // Past what a long holds: refused by its bounds, never wrapped.
    {"99999999999999999999", 0, LONG_MAX, false, 0, "is not from 0"},
    {"9999999999999999999", 0, LONG_MAX, false, 0, "is not from 0"},
    {"999999999999999999", 0, LONG_MAX, true, 999999999999999999L, ""},
    {"0000000000000000000000001", 0, 1, true, 1, ""},
};

TEST(whole_number, reads_digits_within_bounds_and_names_the_rest) {
  for (const whole_case& c : kCases) {
    // No case expects -42, so finding it after a refusal shows that nothing was stored, and a
    // taken text must have replaced it.
    long value = -42;
    std::string why;
    EXPECT_EQ(parse_whole(c.text, c.lo, c.hi, &value, &why), c.taken) << "'" << c.text << "'";
    if (c.taken) {
      EXPECT_EQ(value, c.value) << c.text;
    } else {
      EXPECT_EQ(value, -42) << c.text << ": the value is left alone";
      EXPECT_NE(why.find(c.why), std::string::npos) << c.text << ": " << why;
    }
  }
}

TEST(whole_number, shows_a_long_or_unprintable_text_cut) {
  long value = 0;
  std::string why;
  // The message must not grow with the text it refuses, and the escape byte must not reach it,
  // since a terminal would act on it.
  EXPECT_FALSE(parse_whole(std::string(500, 'x') + "\n\x1b", 0, 1, &value, &why));
  EXPECT_LT(why.size(), 80u) << why;
  EXPECT_EQ(why.find('\x1b'), std::string::npos);
}

}  // namespace
