#include "tools/replay/wav_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "sound/synth.h"

namespace {

constexpr uint32_t kHeaderBytes = 44;
// A WAVE file holds at most 4 GB; a run that long ends its sound there.
constexpr uint32_t kMaxSamples = (0xFFFFFFFFu - kHeaderBytes) / 2;

void put16(uint8_t* at, uint32_t v) {
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* at, uint32_t v) {
  put16(at, v & 0xFFFF);
  put16(at + 2, v >> 16);
}

// The 44-byte header for a file of the given number of samples.
void make_header(uint8_t* h, uint32_t samples) {
  const uint32_t data = samples * 2;
  std::memcpy(h, "RIFF", 4);
  put32(h + 4, 36 + data);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  put32(h + 16, 16);  // the format chunk's size
  put16(h + 20, 1);   // integer samples
  put16(h + 22, 1);   // one channel
  put32(h + 24, kSoundRate);
  put32(h + 28, kSoundRate * 2);  // bytes a second
  put16(h + 32, 2);               // bytes a sample
  put16(h + 34, 16);              // bits a sample
  std::memcpy(h + 36, "data", 4);
  put32(h + 40, data);
}

}  // namespace

bool wav_open(wav_file* wav, const std::string& path, std::string* error) {
  *wav = wav_file{};
  wav->path = path;
  wav->file = std::fopen(path.c_str(), "wb");
  // Unbuffered, so that after a failure the file holds just what was taken.
  if (wav->file) std::setvbuf(wav->file, nullptr, _IONBF, 0);
  uint8_t header[kHeaderBytes];
  make_header(header, 0);
  if (!wav->file || std::fwrite(header, 1, sizeof header, wav->file) != sizeof header) {
    *error = path + ": cannot write the sound: " + std::strerror(errno);
    if (wav->file) std::fclose(wav->file);
    wav->file = nullptr;
    return false;
  }
  return true;
}

bool wav_add(wav_file* wav, const int16_t* samples, int count, std::string* error) {
  uint8_t bytes[2 * kMaxFrameSamples];
  while (count > 0 && wav->samples < kMaxSamples && !wav->error) {
    int n = count < kMaxFrameSamples ? count : kMaxFrameSamples;
    if (static_cast<uint32_t>(n) > kMaxSamples - wav->samples)
      n = static_cast<int>(kMaxSamples - wav->samples);
    for (int i = 0; i < n; ++i) put16(bytes + 2 * i, static_cast<uint16_t>(samples[i]));
    const size_t written = std::fwrite(bytes, 2, static_cast<size_t>(n), wav->file);
    wav->samples += static_cast<uint32_t>(written);
    if (written != static_cast<size_t>(n)) wav->error = errno ? errno : EIO;
    samples += n;
    count -= n;
  }
  if (!wav->error) return true;
  *error = wav->path + ": cannot write the sound: " + std::strerror(wav->error);
  return false;
}

bool wav_close(wav_file* wav, std::string* error) {
  if (!wav->file) return true;
  const int fd = fileno(wav->file);
  uint32_t samples = wav->samples;
  struct stat st;
  if (wav->error && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    // A write cut short may have left part of a sample: what the file holds
    // whole is what its header tells.
    const off_t held = st.st_size < kHeaderBytes ? 0 : (st.st_size - kHeaderBytes) / 2;
    if (held < samples) samples = static_cast<uint32_t>(held);
    if (ftruncate(fd, kHeaderBytes + off_t{2} * samples) != 0) samples = wav->samples;
  }
  uint8_t header[kHeaderBytes];
  make_header(header, samples);
  // Over the header's own bytes, which take no room a full disk lacks.
  bool ok = pwrite(fd, header, sizeof header, 0) == static_cast<ssize_t>(sizeof header);
  const int why = ok ? 0 : errno;
  ok &= std::fclose(wav->file) == 0;
  wav->file = nullptr;
  if (!ok || wav->error) {
    *error = wav->path + ": cannot write the sound: " +
             std::strerror(wav->error ? wav->error
                           : why      ? why
                                      : errno);
    return false;
  }
  return true;
}
