/*
 * Finds a picture by the last part of its path in the linked-in table; the first exact match wins,
 * and *size is written only when there is one.
 */
#include "assets/builtin.h"

#include <cstring>

struct builtin_entry {
  const char* name;
  const uint8_t* data;
  size_t size;
};
extern const builtin_entry kBuiltinPictures[];
extern const size_t kBuiltinPictureCount;

const uint8_t* builtin_picture(const char* filename, size_t* size) {
  const char* base = std::strrchr(filename, '/');
  base = base ? base + 1 : filename;
  for (size_t i = 0; i < kBuiltinPictureCount; ++i)
    if (std::strcmp(kBuiltinPictures[i].name, base) == 0) {
      *size = kBuiltinPictures[i].size;
      return kBuiltinPictures[i].data;
    }
  return nullptr;
}
