// vantrel-mkassets: the game's pictures from their text sources.
//
//   vantrel-mkassets SOURCE_DIR OUT_DIR
//
// reads SOURCE_DIR/cars.txt and SOURCE_DIR/track1.txt, then track2.txt,
// track3.txt and on for as long as the next one is there, and writes
// OUT_DIR/cars.pcx and OUT_DIR/trackN.pcx for each.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/pcx_writer.h"
#include "platform/platform.h"
#include "system/system.h"
#include "tools/mkassets/car_art.h"
#include "tools/mkassets/circuit.h"
#include "tools/mkassets/track_paint.h"

namespace {

constexpr const char* kUsage = "usage: vantrel-mkassets SOURCE_DIR OUT_DIR";

bool write_picture(const std::string& path, const uint8_t* pixels, std::string* error) {
  const std::vector<uint8_t> bytes = pcx_encode(pixels, plat_default_palette());
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) {
    *error = path + ": cannot write: " + std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  // fclose comes first in the test so that the file is closed even after a short fwrite. It also
  // flushes what stdio still buffers, so a full disk may show up only here.
  if (std::fclose(out) != 0 || !written) {
    *error = path + ": cannot write: " + std::strerror(errno);
    return false;
  }
  return true;
}

// Reading, parsing and writing each run only if the step before succeeded, so *error holds the
// message of the one that failed.
bool make_cars(const std::string& sources, const std::string& out, std::string* error) {
  source_file source;
  car_views views;
  if (!read_source(sources + "/cars.txt", &source, error) ||
      !parse_car_views(source, &views, error))
    return false;
  std::vector<uint8_t> picture(kPictureBytes);
  paint_cars_picture(views, picture.data());
  return write_picture(out + "/cars.pcx", picture.data(), error);
}

bool make_track(const std::string& sources, const std::string& out, const std::string& name,
                std::string* error) {
  source_file source;
  circuit track;
  if (!read_source(sources + "/" + name + ".txt", &source, error) ||
      !parse_circuit(source, &track, error))
    return false;
  // sample_centreline fills in length, which the check, the painting and the printed lap all use.
  // The check precedes the painting, so a rejected circuit writes no picture.
  double length = 0;
  const std::vector<road_sample> samples = sample_centreline(track, &length);
  if (!check_circuit(source, track, samples, length, error)) return false;
  std::vector<uint8_t> picture(kPictureBytes);
  paint_track_picture(track, samples, length, picture.data());
  if (!write_picture(out + "/" + name + ".pcx", picture.data(), error)) return false;
  std::printf("%s.pcx: a lap of %.0f texels along the centre of the road\n", name.c_str(), length);
  return true;
}

}  // namespace

// Exits with 2 for a wrong argument count, 1 when a picture could not be made and 0 when all were.
int main(int argc, char** argv) {
  plat_set_program_name("vantrel-mkassets");
  if (argc != 3) {
    plat_message("expected two folders\n%s", kUsage);
    return 2;
  }
  std::string error;
  // track1 is required: it goes to make_track with no test that it exists.
  bool made = make_cars(argv[1], argv[2], &error) && make_track(argv[1], argv[2], "track1", &error);
  // The numbers must run without a gap: with track2 and track4 but no track3, the loop stops at n
  // = 3 and track4 is left out. A failure also ends it, and pictures already written stay.
  for (int n = 2; made; ++n) {
    const std::string name = "track" + std::to_string(n);
    // F_OK asks only whether the file exists, so one that cannot be read still reaches make_track
    // and is reported as an error.
    if (access((std::string(argv[1]) + "/" + name + ".txt").c_str(), F_OK) != 0) break;
    made = make_track(argv[1], argv[2], name, &error);
  }
  if (!made) {
    plat_message("%s", error.c_str());
    return 1;
  }
  return 0;
}
