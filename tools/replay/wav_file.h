// A sound file of the run: RIFF WAVE, 44,100 Hz, 16-bit, mono, the samples
// appended frame by frame and the sizes written in at the end.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct wav_file {
  std::FILE* file = nullptr;  // unbuffered: what a write took is in the file
  std::string path;
  uint32_t samples = 0;  // written, as far as the writes said
  int error = 0;         // the system's reason for a write that failed
};

// Creates the file with its header. On failure false, with *error naming it.
bool wav_open(wav_file* wav, const std::string& path, std::string* error);
// Appends count samples. False with *error ("PATH: cannot write the sound:
// REASON") when they cannot all be written; nothing more is added then.
bool wav_add(wav_file* wav, const int16_t* samples, int count, std::string* error);
// Writes the sizes into the header and closes the file; false with *error if
// anything written was lost. After a failed write, the file is cut back to
// its whole samples and the header tells those, so it still plays.
bool wav_close(wav_file* wav, std::string* error);
