// vantrel-track: for track makers.
//
//   vantrel-track check FILE.pcx          is this picture a track the car can lap?
//   vantrel-track import IMAGE.png -o FILE.pcx
//                                         a track picture from a PNG painted in the colour key
//
// Exit status: 0 a sound track, 1 a track with problems (or a file that
// cannot be read or written), 2 a command line that makes no sense.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/track/pcx_check.h"
#include "tools/track/track_check.h"

namespace {

constexpr const char* kUsage =
    "usage: vantrel-track check FILE.pcx\n"
    "       vantrel-track import IMAGE.png -o FILE.pcx";

int usage_error(const std::string& what) {
  std::fprintf(stderr, "vantrel-track: %s\n%s\n", what.c_str(), kUsage);
  return 2;
}

int check(const std::vector<std::string>& args) {
  std::string file;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i].size() > 1 && args[i][0] == '-')
      return usage_error("unknown option '" + args[i] + "'");
    if (!file.empty()) return usage_error("check takes one picture");
    file = args[i];
  }
  if (file.empty()) return usage_error("check needs a picture");
  std::vector<uint8_t> bytes;
  std::string error;
  if (!read_file(file, &bytes, &error)) {
    std::fprintf(stderr, "vantrel-track: %s\n", error.c_str());
    return 1;
  }
  static track_report report;
  check_track_file(file, bytes, &report);
  std::fputs(format_report(report).c_str(), stdout);
  return report.sound() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage_error("expected a command: check or import");
  const std::string command = argv[1];
  const std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "--help" || command == "-h") {
    std::printf("%s\n", kUsage);
    return 0;
  }
  if (command == "check") return check(args);
  return usage_error("unknown command '" + command + "'");
}
