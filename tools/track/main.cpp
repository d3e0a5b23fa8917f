// vantrel-track: for track makers.
//
//   vantrel-track check FILE.pcx [--png MAP.png]
//                                         is this picture a track the car can lap?
//   vantrel-track import IMAGE.png -o FILE.pcx
//                                         a track picture from a PNG painted in the colour key
//   vantrel-track id FILE.pcx|N           the key a board knows the track by
//
// Exit status: 0 a sound track, 1 a track with problems (or a file that
// cannot be read or written), 2 a command line that makes no sense.
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/track_choice.h"
#include "gfx/pcx_writer.h"
#include "host/same_file.h"
#include "host/write_file.h"
#include "platform/platform.h"
#include "system/system.h"
#include "tools/track/import.h"
#include "tools/track/map_picture.h"
#include "trackcheck/pcx_check.h"
#include "trackcheck/track_check.h"
#include "trackkey/track_key.h"

namespace {

constexpr const char* kUsage =
    "usage: vantrel-track check FILE.pcx [--png MAP.png]\n"
    "       vantrel-track import IMAGE.png -o FILE.pcx\n"
    "       vantrel-track id FILE.pcx|N";

int usage_error(const std::string& what) {
  plat_message("%s\n%s", what.c_str(), kUsage);
  return 2;
}

// The legend's title: the file's name without its folder and extension.
std::string title_of(const std::string& path) {
  std::string name = path.substr(path.find_last_of('/') + 1);
  name = name.substr(0, name.find_last_of('.'));
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

int import(const std::vector<std::string>& args) {
  std::string image, out;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-o" || args[i] == "--out") {
      if (i + 1 >= args.size()) return usage_error("option " + args[i] + " needs a file");
      out = args[++i];
    } else if (args[i].size() > 1 && args[i][0] == '-') {
      return usage_error("unknown option '" + args[i] + "'");
    } else if (!image.empty()) {
      return usage_error("import takes one picture");
    } else {
      image = args[i];
    }
  }
  if (image.empty()) return usage_error("import needs a PNG picture");
  if (out.empty()) return usage_error("import needs -o FILE.pcx, the track picture to write");
  if (same_file(image, out)) return usage_error(image + " and -o " + out + " name the same file");
  std::vector<ground_kind> kinds;
  std::string error;
  if (!read_painted_track(image, &kinds, &error)) {
    plat_message("%s", error.c_str());
    return 1;
  }
  std::vector<uint8_t> picture(kPictureBytes);
  paint_imported_track(kinds, title_of(out), picture.data());
  const std::vector<uint8_t> bytes = pcx_encode(picture.data(), plat_default_palette());
  if (!write_kept_file(out, "track picture", std::string(bytes.begin(), bytes.end()), &error)) {
    plat_message("%s", error.c_str());
    return 1;
  }
  std::printf("%s: written from %s\n", out.c_str(), image.c_str());
  // The report holds maps: on the heap, not the stack.
  const auto report = std::make_unique<track_report>();
  check_track_file(out, bytes, report.get());
  std::fputs(format_report(*report).c_str(), stdout);
  if (report->sound()) return 0;
  std::printf("%s: written all the same, as painted; the exit status is 1 for its problems\n",
              out.c_str());
  return 1;
}

int check(const std::vector<std::string>& args) {
  std::string file, png;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--png") {
      if (i + 1 >= args.size()) return usage_error("option --png needs a file");
      png = args[++i];
    } else if (args[i].size() > 1 && args[i][0] == '-') {
      return usage_error("unknown option '" + args[i] + "'");
    } else if (!file.empty()) {
      return usage_error("check takes one picture");
    } else {
      file = args[i];
    }
  }
  if (file.empty()) return usage_error("check needs a picture");
  if (!png.empty() && same_file(file, png))
    return usage_error(file + " and --png " + png + " name the same file");
  // The picture's folder is asked first, so that a long check does not end
  // in a picture that cannot be written.
  if (!png.empty()) {
    const size_t slash = png.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : png.substr(0, slash + 1);
    if (access(folder.c_str(), W_OK) != 0) {
      plat_message("%s: cannot write the picture: %s", png.c_str(), std::strerror(errno));
      return 1;
    }
  }
  std::vector<uint8_t> bytes;
  std::string error;
  if (!read_file(file, &bytes, &error)) {
    plat_message("%s", error.c_str());
    return 1;
  }
  const auto report = std::make_unique<track_report>();
  check_track_file(file, bytes, report.get());
  std::fputs(format_report(*report).c_str(), stdout);
  if (!png.empty()) {
    if (!write_map_picture(*report, png, &error)) {
      plat_message("%s", error.c_str());
      return 1;
    }
    std::printf("%s: the map with the lap and the problems on it\n", png.c_str());
  }
  return report->sound() ? 0 : 1;
}

// The board's key of a track: the SHA-256 of its map as the game captures it.
int id(const std::vector<std::string>& args) {
  if (args.size() != 1) return usage_error("id takes one track: a picture or a built-in number");
  track_choice choice;
  std::string error;
  if (!parse_track_choice(args[0], &choice, &error)) return usage_error(error);
  std::vector<uint8_t> bytes;
  if (choice.file.empty()) {
    size_t size = 0;
    const uint8_t* builtin = builtin_track_picture(choice.number, &size);
    bytes.assign(builtin, builtin + size);
  } else if (!read_file(choice.file, &bytes, &error)) {
    plat_message("%s", error.c_str());
    return 1;
  }
  uint8_t map[kTrackTexels];
  map_of_picture(bytes.data(), bytes.size(), map);
  std::printf("%s\n", track_key(map).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  plat_set_program_name("vantrel-track");
  if (argc < 2) return usage_error("expected a command: check, import or id");
  const std::string command = argv[1];
  const std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "--help" || command == "-h") {
    std::printf("%s\n", kUsage);
    return 0;
  }
  if (command == "check") return check(args);
  if (command == "import") return import(args);
  if (command == "id") return id(args);
  return usage_error("unknown command '" + command + "'");
}
