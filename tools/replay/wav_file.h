// A sound file of the run: RIFF WAVE, 44,100 Hz, 16-bit, mono, the samples
// appended frame by frame and the sizes written in at the end.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct wav_file {
  std::FILE* file = nullptr;
  std::string path;
  uint32_t samples = 0;
  bool failed = false;
};

// Creates the file with its header. On failure false, with *error naming it.
bool wav_open(wav_file* wav, const std::string& path, std::string* error);
// Appends count samples.
void wav_add(wav_file* wav, const int16_t* samples, int count);
// Writes the sizes into the header and closes the file; false with *error if
// anything written was lost.
bool wav_close(wav_file* wav, std::string* error);
