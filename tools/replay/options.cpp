#include "tools/replay/options.h"

#include <getopt.h>

#include <cerrno>
#include <cstdlib>

bool parse_replay_options(int argc, char** argv, replay_options* o, std::string* error) {
  enum { kAssets = 1, kKeys, kFrames, kTrace, kDump, kHelp };
  static const option kLong[] = {
      {"assets", required_argument, nullptr, kAssets}, {"keys", required_argument, nullptr, kKeys},
      {"frames", required_argument, nullptr, kFrames}, {"trace", required_argument, nullptr, kTrace},
      {"dump", required_argument, nullptr, kDump},     {"help", no_argument, nullptr, kHelp},
      {nullptr, 0, nullptr, 0}};
  opterr = 0;
  optind = 1;
  for (;;) {
    const int previous = optind;
    const int c = getopt_long(argc, argv, ":", kLong, nullptr);
    if (c == -1) break;
    const std::string word = previous < argc ? argv[previous] : "";
    switch (c) {
      case kAssets: o->assets = optarg; break;
      case kKeys: o->keys = optarg; break;
      case kTrace: o->trace = optarg; break;
      case kDump: o->dump = optarg; break;
      case kFrames: {
        char* end = nullptr;
        errno = 0;
        const long n = std::strtol(optarg, &end, 10);
        if (*optarg < '0' || *optarg > '9' || *end || errno || n < 1 || n > 100000000) {
          *error = "--frames: '" + std::string(optarg) + "' is not a frame count from 1 to 100000000";
          return false;
        }
        o->frames = n;
        break;
      }
      case kHelp: *error = ""; return false;
      case ':': *error = word + ": needs a value"; return false;
      default: *error = word + ": unknown option"; return false;
    }
  }
  if (optind < argc) {
    *error = std::string(argv[optind]) + ": unexpected argument";
    return false;
  }
  return true;
}
