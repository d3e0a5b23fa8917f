/*
 * Turns the command line into an autodrive_options, and turns the driving settings back into
 * option text for the head of the key script. File names are stored as they stand, while numbers
 * are checked against a table of names and ranges, whose index then picks the field to fill.
 * Parsing stops at the first mistake, and fields already stored by then keep their new values.
 */
#include "tools/autodrive/options.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Both bounds belong to the range; whole marks the values that end up in a long.
struct number_option {
  const char* name;
  double low, high;
  bool whole;
};

// The position in this table is the case number in store, so a new or moved row needs the same
// change there.
constexpr number_option kNumbers[] = {
    {"--top-speed", 0.1, 1.0, false}, {"--bend-slowing", 0.0, 1.0, false},
    {"--slip-gain", 0.0, 5.0, false}, {"--hold", 1, 100, true},
    {"--horizon", 0, 1000, true},     {"--max-frames", 1, 1e6, true},
    {"--tail", 0, 1e4, true}};

void store(autodrive_options* o, int which, double v) {
  switch (which) {
    case 0:
      o->top_speed = v;
      break;
    case 1:
      o->bend_slowing = v;
      break;
    case 2:
      o->slip_gain = v;
      break;
    case 3:
      o->hold = static_cast<long>(v);
      break;
    case 4:
      o->horizon = static_cast<long>(v);
      break;
    case 5:
      o->max_frames = static_cast<long>(v);
      break;
    case 6:
      o->tail = static_cast<long>(v);
      break;
  }
}

}  // namespace

bool parse_autodrive_options(int argc, char** argv, autodrive_options* o, std::string* error) {
  error->clear();
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // The error text is still empty here, which is how the caller recognises help. A mistake
    // earlier on the line is reported first.
    if (a == "--help" || a == "-h") return false;
    std::string* text = a == "--assets" ? &o->assets
                        : a == "--out"  ? &o->out
                        : a == "--log"  ? &o->log
                                        : nullptr;
    int which = -1;
    for (int k = 0; k < static_cast<int>(std::size(kNumbers)); ++k)
      if (a == kNumbers[k].name) which = k;
    if (!text && which < 0) {
      *error = "unknown option '" + a + "'";
      return false;
    }
    if (i + 1 >= argc) {
      *error = "option " + a + " needs a value";
      return false;
    }
    // The next word is the value whatever it looks like: '--out --log' names an output file
    // '--log'.
    const char* v = argv[++i];
    if (text) {
      *text = v;
      continue;
    }
    const number_option& n = kNumbers[which];
    char* end = nullptr;
    const double value = std::strtod(v, &end);
    // The range test is negated as a whole so that NaN, which strtod accepts, fails it too. It
    // also comes before the cast to long, keeping that cast in range. For --hold, '2.5' is refused
    // because 2.5 differs from 2, while '1e1' passes as 10.
    if (end == v || *end || !(value >= n.low && value <= n.high) ||
        (n.whole && value != static_cast<double>(static_cast<long>(value)))) {
      char range[64];
      std::snprintf(range, sizeof range, "%s from %g to %g",
                    n.whole ? "a whole number" : "a number", n.low, n.high);
      *error = "bad value '" + std::string(v) + "' for " + a + " (expected " + range + ")";
      return false;
    }
    // An option given twice keeps its last value.
    store(o, which, value);
  }
  return true;
}

// Leaves out --max-frames, --tail and the file options. %g prints six significant digits, so a
// longer value comes back rounded.
std::string describe_driving(const autodrive_options& o) {
  char text[160];
  std::snprintf(text, sizeof text,
                "--top-speed %g --bend-slowing %g --slip-gain %g --hold %ld --horizon %ld",
                o.top_speed, o.bend_slowing, o.slip_gain, o.hold, o.horizon);
  return text;
}
