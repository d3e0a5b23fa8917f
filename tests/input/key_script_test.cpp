// Key scripts: what a script's lines deliver, the one-line errors that name the
// bad line and what is wrong with it, and the written form read back.
#include "input/key_script.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// Runs three tables of cases through parse_key_script and format_key_script. Accepted scripts are
// compared as lists of frame and byte, rejected ones by their exact error text, and event lists
// are formatted, parsed again and compared with what went in. Parsed key_event values pass through
// plain into this local pair, which can be compared and printed, so a failed expectation shows
// readable events. A last test pins the written text itself, which the round trip alone would
// leave open.
struct event {
  long frame;
  int byte;
  bool operator==(const event&) const = default;
};
// googletest finds this by argument-dependent lookup when it prints a mismatch; without it a
// failure would show the raw bytes of each struct.
std::ostream& operator<<(std::ostream& os, const event& e) {
  return os << "{" << e.frame << ", " << e.byte << "}";
}
// Copies only the frame and the byte, in order, so the comparisons need neither equality nor
// printing from key_event itself.
std::vector<event> plain(const std::vector<key_event>& events) {
  std::vector<event> out;
  for (const key_event& e : events) out.push_back({e.frame, e.byte});
  return out;
}

// ---- Scripts that parse -------------------------------------------------------

struct good_case {
  // Becomes the suffix of the test's name, so it must be unique within the table and hold only
  // letters, digits and underscores.
  const char* name;
  std::string text;
  std::vector<event> events;
};
// Keeps googletest's description of a parameter to its name instead of a dump of the whole struct,
// whose text can run to thousands of characters.
void PrintTo(const good_case& c, std::ostream* os) { *os << c.name; }

class Good : public testing::TestWithParam<good_case> {};

TEST_P(Good, DeliversItsEvents) {
  const good_case& c = GetParam();
  // The parser has to replace what the vector holds, not append to it: the "empty" case expects no
  // events at all, so this entry must be gone.
  std::vector<key_event> events{{99, 99}};  // left over from somewhere else
  std::string error = "untouched";
  ASSERT_TRUE(parse_key_script(c.text.data(), c.text.size(), &events, &error)) << error;
  EXPECT_EQ(plain(events), c.events);
}

// A release is the press code plus 128: up is 72 pressed and 200 released, esc 1 and 129. The
// longest line is 1 + 4091 + 3 = 4095 characters, or 4096 with its newline. The first byte order
// mark is a literal of its own because a hex escape takes in every hex digit that follows, so
// "\xBF0" would swallow the frame number; the '#' in the other case is no hex digit and needs no
// split.
INSTANTIATE_TEST_SUITE_P(
    Cases, Good,
    testing::Values(
        good_case{"empty", "", {}},
        good_case{"comments_and_blank_lines", "# a run\n\n   \n\t# nothing yet\n", {}},
        good_case{"one_press", "0 +up\n", {{0, 72}}},
        good_case{"line_of_the_longest_length", "7" + std::string(4091, ' ') + "+up\n", {{7, 72}}},
        good_case{"every_name_pressed_and_released",
                  "3 +esc +up +down +left +right\n4 -esc -up -down -left -right\n",
                  {{3, 1},
                   {3, 72},
                   {3, 80},
                   {3, 75},
                   {3, 77},
                   {4, 129},
                   {4, 200},
                   {4, 208},
                   {4, 203},
                   {4, 205}}},
        good_case{"raw_bytes_either_case",
                  "5 0xE0 0x48 0xfa 0x00 0xFF\n",
                  {{5, 224}, {5, 72}, {5, 250}, {5, 0}, {5, 255}}},
        good_case{"comment_after_the_events", "7 +up # off the line\n", {{7, 72}}},
        good_case{"comment_touching_a_word", "7 +up#off\n", {{7, 72}}},
        good_case{"tabs_and_crlf", "1\t+up\r\n2 \t -up\t\r\n", {{1, 72}, {2, 200}}},
        good_case{"no_newline_at_the_end", "9 +esc", {{9, 1}}},
        good_case{"same_frame_on_two_lines_keeps_order", "4 +up\n4 -up\n", {{4, 72}, {4, 200}}},
        good_case{"leading_zeros", "007 +left\n", {{7, 75}}},
        good_case{"largest_frame", "1000000000 +esc\n", {{1000000000, 1}}},
        good_case{"byte_order_mark",
                  "\xEF\xBB\xBF"
                  "0 +up\n",
                  {{0, 72}}},
        good_case{"byte_order_mark_before_a_comment", "\xEF\xBB\xBF# a run\n2 +up\n", {{2, 72}}}),
    [](const testing::TestParamInfo<good_case>& info) { return info.param.name; });

// ---- Scripts that do not ------------------------------------------------------

struct bad_case {
  const char* name;
  // A std::string with its own length, since some cases carry a NUL that would cut a C string
  // short.
  std::string text;
  std::string error;  // exactly as reported
};
void PrintTo(const bad_case& c, std::ostream* os) { *os << c.name; }

class Bad : public testing::TestWithParam<bad_case> {};

TEST_P(Bad, NamesTheLineAndWhatIsWrong) {
  const bad_case& c = GetParam();
  std::vector<key_event> events;
  std::string error;
  // EXPECT rather than ASSERT, so the message is still checked when a bad script is wrongly
  // accepted.
  EXPECT_FALSE(parse_key_script(c.text.data(), c.text.size(), &events, &error));
  EXPECT_EQ(error, c.error);
  EXPECT_EQ(error.find('\n'), std::string::npos) << "a message of more than one line";
}

// These endings start with a space because they are joined straight onto the quoted word.
const std::string kExpectedEvent = " (expected +NAME, -NAME or a byte 0xNN)";
const std::string kExpectedName = " (expected esc, up, down, left or right)";
const std::string kExpectedFrame = " (expected a whole number from 0)";

// A word that starts with a sign is reported as an unknown key, even when nothing follows the
// sign; other malformed words are bad events. Frame 1000000001 is one past the largest accepted.
// Columns count from 1, so the NUL after the five characters of "1 +up" is at column 6, and the
// explicit length is what carries it into the string. A quoted word of 40 letters is cut to 24 and
// three dots.
INSTANTIATE_TEST_SUITE_P(
    Cases, Bad,
    testing::Values(
        bad_case{"frame_not_a_number", "x +up\n", "line 1: bad frame number 'x'" + kExpectedFrame},
        bad_case{"negative_frame", "-1 +up\n", "line 1: bad frame number '-1'" + kExpectedFrame},
        bad_case{"event_without_a_frame", "+up\n",
                 "line 1: bad frame number '+up'" + kExpectedFrame},
        bad_case{"frame_too_large", "99999999999 +up\n",
                 "line 1: frame number '99999999999' is too large"},
        bad_case{"frame_just_too_large", "1000000001 +up\n",
                 "line 1: frame number '1000000001' is too large"},
        bad_case{"frames_going_back", "5 +up\n3 -up\n",
                 "line 2: frame 3 comes after frame 5 (frame numbers must not decrease)"},
        bad_case{"frame_without_events", "# start\n\n4\n", "line 3: frame 4 has no events"},
        bad_case{"frame_with_only_a_comment", "4 # later\n", "line 1: frame 4 has no events"},
        bad_case{"unknown_key", "2 +jump\n", "line 1: unknown key 'jump'" + kExpectedName},
        bad_case{"sign_without_a_key", "2 -\n", "line 1: unknown key ''" + kExpectedName},
        bad_case{"key_without_a_sign", "2 up\n", "line 1: bad event 'up'" + kExpectedEvent},
        bad_case{"byte_of_one_digit", "2 0x1\n", "line 1: bad event '0x1'" + kExpectedEvent},
        bad_case{"byte_of_three_digits", "2 0x123\n", "line 1: bad event '0x123'" + kExpectedEvent},
        bad_case{"byte_not_hex", "2 0xG0\n", "line 1: bad event '0xG0'" + kExpectedEvent},
        bad_case{"bad_word_after_good_ones", "2 +up 0x48 +warp\n",
                 "line 1: unknown key 'warp'" + kExpectedName},
        bad_case{"after_good_lines", "0 +up\n1 -up\n2 +esc +warp\n",
                 "line 3: unknown key 'warp'" + kExpectedName},
        bad_case{"crlf_lines_counted", "1 +up\r\n2 +bad\r\n",
                 "line 2: unknown key 'bad'" + kExpectedName},
        bad_case{"control_character_shown_as_question_mark", "2 +\x01z\n",
                 "line 1: unknown key '?z'" + kExpectedName},
        bad_case{"nul_inside_a_word", std::string("1 +up\0\n", 7),
                 "line 1: a NUL byte at column 6 (a key script is text)"},
        // Where a C string would end, the rest of the script quietly gone.
        bad_case{"nul_in_a_comment", std::string("0 +up # a\0\n1 +warp\n", 20),
                 "line 1: a NUL byte at column 10 (a key script is text)"},
        bad_case{"long_word_cut", "2 +" + std::string(40, 'a') + "\n",
                 "line 1: unknown key '" + std::string(24, 'a') + "...'" + kExpectedName},
        // A line past the limit is no key script, however good its words.
        bad_case{"line_too_long", "0 +up\n1" + std::string(4096, ' ') + "+up\n",
                 "line 2: longer than 4096 characters"},
        bad_case{"comment_too_long", "#" + std::string(4096, '#') + "\n",
                 "line 1: longer than 4096 characters"}),
    [](const testing::TestParamInfo<bad_case>& info) { return info.param.name; });

// ---- Written and read back ----------------------------------------------------

struct written_case {
  const char* name;
  std::vector<key_event> events;
};
void PrintTo(const written_case& c, std::ostream* os) { *os << c.name; }

class Written : public testing::TestWithParam<written_case> {};

// Compares events, not text, so it would pass even if every byte were written in hex. The script
// is printed on failure because it is the only link between the two lists.
TEST_P(Written, ReadsBackAsTheSameEvents) {
  const std::vector<key_event>& events = GetParam().events;
  const std::string text = format_key_script(events);
  std::vector<key_event> back;
  std::string error;
  ASSERT_TRUE(parse_key_script(text.data(), text.size(), &back, &error)) << error << "\n" << text;
  EXPECT_EQ(plain(back), plain(events)) << text;
}

// The raw bytes include 128, which is the release of no named key, and 0x48, which is also the
// code of up. The last case uses the largest frame the parser accepts, with an esc release (1 +
// 128 = 129).
INSTANTIATE_TEST_SUITE_P(
    Cases, Written,
    testing::Values(written_case{"nothing", {}},
                    written_case{"named_keys", {{0, 72}, {4, 77}, {6, 205}, {6, 1}}},
                    written_case{"raw_bytes", {{3, 0xE0}, {3, 0x48}, {3, 0}, {3, 128}, {9, 255}}},
                    written_case{"one_key_a_frame_far_apart", {{0, 1}, {1000000000, 129}}}),
    [](const testing::TestParamInfo<written_case>& info) { return info.param.name; });

// Events of one frame share a line in their given order, and a new frame starts a new one. Byte
// 200 is 72 + 128 and so becomes -up, while 0xE0 matches no key name and stays a byte with capital
// hex digits.
TEST(Written, OneLineAFrameWithNames) {
  EXPECT_EQ(format_key_script({{0, 72}, {0, 75}, {5, 200}, {5, 0xE0}}),
            "0 +up +left\n5 -up 0xE0\n");
}

}  // namespace
