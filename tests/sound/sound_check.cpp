// The window tests' ears: reads what SDL's disk audio driver wrote (raw
// signed 16-bit samples) and says what was heard.
//
//   sound_check heard CAPTURE REF.wav   how many of the reference's frames
//                                       the device got sample for sample, in order
//   sound_check mute CAPTURE            the longest stretch of silence after the
//                                       sound first starts, and whether sound follows
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/sound/sound_analysis.h"

namespace {

std::vector<int16_t> read_raw(const char* path) {
  std::vector<int16_t> s;
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return s;
  uint8_t b[2];
  while (std::fread(b, 1, 2, f) == 2) s.push_back(static_cast<int16_t>(le16(b)));
  std::fclose(f);
  return s;
}

// Frames of the reference found whole in the capture, each after the last.
int heard(const std::vector<int16_t>& capture, const std::vector<int16_t>& reference, int* frames) {
  size_t at = 0;
  int found = 0;
  for (long f = 0; frame_start_sample(f + 1) <= static_cast<long>(reference.size()); ++f) {
    ++*frames;
    const int16_t* want = reference.data() + frame_start_sample(f);
    const size_t n = static_cast<size_t>(frame_start_sample(f + 1) - frame_start_sample(f));
    // The device runs a little ahead or behind: look a second either way.
    const size_t from = at > kSoundRate ? at - kSoundRate : 0;
    for (size_t i = from; i + n <= capture.size() && i < at + kSoundRate; ++i)
      if (std::memcmp(capture.data() + i, want, n * 2) == 0) {
        ++found;
        at = i + n;
        break;
      }
  }
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "heard") == 0) {
    std::string error;
    const std::vector<int16_t> reference = read_wav(argv[3], &error);
    if (!error.empty()) {
      std::fprintf(stderr, "sound_check: %s\n", error.c_str());
      return 2;
    }
    int frames = 0;
    const int found = heard(read_raw(argv[2]), reference, &frames);
    std::printf("%d %d\n", found, frames);
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "mute") == 0) {
    const std::vector<int16_t> s = read_raw(argv[2]);
    size_t i = 0;
    while (i < s.size() && s[i] == 0) ++i;
    size_t longest = 0, run = 0, after = 0;
    for (; i < s.size(); ++i) {
      if (s[i] == 0) {
        ++run;
      } else {
        if (run > longest) longest = run, after = 0;
        run = 0;
        ++after;
      }
    }
    // The silence in hundredths of a second, then the sound after it.
    std::printf("%zu %zu\n", longest * 100 / kSoundRate, after * 100 / kSoundRate);
    return 0;
  }
  std::fprintf(stderr, "usage: sound_check heard CAPTURE REF.wav | sound_check mute CAPTURE\n");
  return 2;
}
