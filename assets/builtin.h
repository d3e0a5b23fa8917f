// The pictures compiled into the program from assets/.
#pragma once

#include <cstddef>
#include <cstdint>

// The built-in copy of the picture with this file name ("cars.pcx",
// "track1.pcx"; any folder part is ignored), or nullptr if there is none.
const uint8_t* builtin_picture(const char* filename, size_t* size);

// The built-in copy of the author lap with this file name ("lap.keys"): a key
// script's text, not ended by a NUL; nullptr if there is none.
const uint8_t* builtin_author_lap(const char* filename, size_t* size);
