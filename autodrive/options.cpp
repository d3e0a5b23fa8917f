/*
 * Turns the command line into driving settings, and the settings back into option text. The parser
 * goes through the arguments once, from left to right: the track has its own parser, plain texts
 * are copied, and numbers are looked up in a table that holds their limits and target fields. It
 * stops at the first bad option or at a request for help, leaving the values already stored in
 * place. A repeated option overwrites the earlier value.
 */
#include "autodrive/options.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Both limits are allowed values. The member pointer that is not null decides where the number
// goes and whether fractions are refused.
struct number_option {
  const char* name;
  double low, high;
  double autodrive_options::*real;  // one of these two is set
  long autodrive_options::*whole;
};

constexpr number_option kNumbers[] = {
    {"--top-speed", 0.1, 1.0, &autodrive_options::top_speed, nullptr},
    {"--bend-slowing", 0.0, 1.0, &autodrive_options::bend_slowing, nullptr},
    {"--slip-gain", 0.0, 5.0, &autodrive_options::slip_gain, nullptr},
    {"--free-slip", 0.0, 3.2, &autodrive_options::free_slip, nullptr},
    {"--slip-price", 0.0, 100.0, &autodrive_options::slip_price, nullptr},
    {"--hold", 1, 100, nullptr, &autodrive_options::hold},
    {"--horizon", 0, 1000, nullptr, &autodrive_options::horizon},
    {"--max-frames", 1, 1e6, nullptr, &autodrive_options::max_frames},
    {"--tail", 0, 1e4, nullptr, &autodrive_options::tail}};

}  // namespace

bool parse_autodrive_options(int argc, char** argv, autodrive_options* o, std::string* error) {
  error->clear();
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") return false;
    if (a == "--track") {
      if (i + 1 >= argc) {
        *error = "option --track needs a value";
        return false;
      }
      std::string why;
      // The ++i takes the value inside the call, so argv[i] in the message below is that same
      // value.
      if (!parse_track_choice(argv[++i], &o->track, &why)) {
        *error = "--track " + std::string(argv[i]) + ": " + why;
        return false;
      }
      continue;
    }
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
    const char* v = argv[++i];
    if (text) {
      *text = v;
      continue;
    }
    const number_option& n = kNumbers[which];
    char* end = nullptr;
    const double value = std::strtod(v, &end);
    // Refuses empty text, trailing characters and, through the negated range test, NaN. The range
    // is tested before the cast, so the value fits a long. For --horizon, "1e3" passes as 1000 but
    // "2.5" fails, since 2.5 differs from 2.
    if (end == v || *end || !(value >= n.low && value <= n.high) ||
        (n.whole && value != static_cast<double>(static_cast<long>(value)))) {
      char range[64];
      std::snprintf(range, sizeof range, "%s from %g to %g",
                    n.whole ? "a whole number" : "a number", n.low, n.high);
      *error = "bad value '" + std::string(v) + "' for " + a + " (expected " + range + ")";
      return false;
    }
    if (n.real)
      o->*n.real = value;
    else
      o->*n.whole = static_cast<long>(value);
  }
  return true;
}

std::string describe_driving(const autodrive_options& o) {
  char text[256];
  // The text spans two lines and the second brings its own '#'; the caller has to put one before
  // the first.
  std::snprintf(text, sizeof text,
                "--top-speed %g --bend-slowing %g --slip-gain %g --hold %ld --horizon %ld\n"
                "#   --free-slip %g --slip-price %g",
                o.top_speed, o.bend_slowing, o.slip_gain, o.hold, o.horizon, o.free_slip,
                o.slip_price);
  return text;
}
