// A track picture read the way the game reads it, and what a track maker
// needs to hear about its form: the game skips the header and decodes
// 64,000 pixels whatever the file says, so a picture of another form loads
// as a meaningless map without a word.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct pcx_form {
  std::vector<std::string> faults;  // as pcx_faults has them; empty: the form is sound
  long pixels_in_file = 0;          // pixels the data holds before the file ends, up to 64,000
};

// Holds a PCX file's bytes to the game's rule for its pictures and counts the
// pixels its data decodes to before the file runs out, as the game does.
pcx_form examine_pcx(const std::vector<uint8_t>& file);

// Reads a whole file. On failure returns false with *error saying why.
bool read_file(const std::string& path, std::vector<uint8_t>* bytes, std::string* error);
