// The board's small rules on their own: which names a player may take, and
// how the laps a minute are let through over time.
#include <gtest/gtest.h>

#include "board/players.h"
#include "board/rate_limit.h"

namespace {

struct name_case {
  const char* name;
  const char* problem;  // a word of the refusal, or "" when the name may be taken
};

// The longest name taken here has 24 characters, and one of 25 is refused. That one is all digits
// too yet expects "longer", so length must be reported before the missing letter.
TEST(board_rules, names_a_player_may_take) {
  const name_case cases[] = {
      {"Ann", ""},
      {"a", ""},
      {"Cy d-e_f.9", ""},
      {"a23456789012345678901234", ""},
      {"R2 D2", ""},
      {"1234567890123456789012345", "longer"},
      {"", "empty"},
      {" Ann", "space"},
      {"Ann ", "space"},
      {"<b>", "letters"},
      {"x';--", "letters"},
      {"tab\there", "letters"},
      {"\xc3\xa9tienne", "letters"},
      {".", "no letter"},
      {"-", "no letter"},
      {"0", "no letter"},
      {"12 34", "no letter"},
  };
  for (const name_case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string problem = name_problem(c.name);
    // An empty word needs its own branch: find("") matches at 0 in any string, so a refusal would
    // pass unnoticed.
    if (c.problem[0] == '\0')
      EXPECT_EQ(problem, "");
    else
      EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
  }
  EXPECT_EQ(name_key("AnN x"), name_key("ann X"));
}

struct look_alike_case {
  const char* a;
  const char* b;
  bool one;  // one name
};

// Case and separators must fold away, as must rn into m and vv into w. The false rows keep folding
// from going too far: a single n is not m.
TEST(board_rules, names_that_look_alike_are_one_name) {
  const look_alike_case cases[] = {
      {"Ann", "ann", true},           {"Ann", "Ann.", true},       {"Ann", "Ann_", true},
      {"Ann", "A-n-n", true},         {"Ann Lee", "AnnLee", true}, {"AnnI", "Annl", true},
      {"Anni", "Ann1", true},         {"Bob", "B0b", true},        {"Arnie", "Amie", true},
      {"Vvan", "wan", true},          {"Sam", "5am", true},        {"Ann", "Anne", false},
      {"Ann", "Anm", false},          {"Bob", "Rob", false},       {"Ann", "AnnI", false},
      {"Cy d-e_f.9", "cydef9", true},
  };
  for (const look_alike_case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " and " + c.b);
    EXPECT_EQ(name_key(c.a) == name_key(c.b), c.one) << name_key(c.a) << " " << name_key(c.b);
  }
  EXPECT_EQ(tidy_name("Ann   Lee  Jo"), "Ann Lee Jo");
  EXPECT_EQ(tidy_name("Ann"), "Ann");
}

TEST(board_rules, tokens_are_new_each_time_and_kept_as_hashes) {
  const std::string a = new_token(), b = new_token();
  EXPECT_EQ(a.size(), 32u);
  EXPECT_NE(a, b);
  EXPECT_EQ(token_hash(a).size(), 64u);
  // A hash that differed each time could not be matched with the one kept.
  EXPECT_EQ(token_hash(a), token_hash(a));
  EXPECT_NE(token_hash(a), token_hash(b));
}

struct limit_step {
  const char* who;
  // The caller passes the time in, so the steps span 1000 seconds without waiting.
  long at_ms;
  bool allowed;
};

// Ann's three go by 20 ms. At 19999 the next is 1 ms short of its 20 s; at 20030 it is there and
// is spent. Refused tries must cost nothing, or 60030 would fail after 59999. The idle 940 s
// before 1000000 would earn about 47 laps, but only three are let through.
TEST(board_rules, laps_a_minute_come_at_once_then_at_their_pace) {
  rate_limit limit(3);  // three a minute: one every 20 s once the first three are spent
  const limit_step steps[] = {
      {"ann", 0, true},
      {"ann", 10, true},
      {"ann", 20, true},
      {"ann", 30, false},
      {"bob", 30, true},
      {"ann", 19999, false},
      {"ann", 20030, true},
      {"ann", 20040, false},
      {"ann", 40030, true},
      {"ann", 40031, false},
      {"ann", 59999, false},
      {"ann", 60030, true},
      {"ann", 60031, false},
      // Long after, the bucket is full again, and no fuller.
      {"ann", 1000000, true},
      {"ann", 1000001, true},
      {"ann", 1000002, true},
      {"ann", 1000003, false},
  };
  // One limit carries its state through all steps, so their order matters.
  for (const limit_step& s : steps) {
    SCOPED_TRACE(std::string(s.who) + " at " + std::to_string(s.at_ms) + " ms");
    EXPECT_EQ(limit.allow(s.who, s.at_ms), s.allowed);
  }
}

}  // namespace
