/*
 * Finds a picture or an author lap by file name in one of two tables linked into the program; both
 * lookups share one linear search.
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
extern const builtin_entry kBuiltinAuthorLaps[];
extern const size_t kBuiltinAuthorLapCount;

namespace {
const uint8_t* find_entry(const builtin_entry* table, size_t count, const char* filename,
                          size_t* size) {
  // Only the part after the last '/' is compared, so "assets/cars.pcx" finds "cars.pcx". The match
  // is exact, case included.
  const char* base = std::strrchr(filename, '/');
  base = base ? base + 1 : filename;
  for (size_t i = 0; i < count; ++i)
    if (std::strcmp(table[i].name, base) == 0) {
      *size = table[i].size;
      return table[i].data;
    }
  // *size keeps its old value here, so test the pointer first.
  return nullptr;
}
}  // namespace

const uint8_t* builtin_picture(const char* filename, size_t* size) {
  return find_entry(kBuiltinPictures, kBuiltinPictureCount, filename, size);
}

const uint8_t* builtin_author_lap(const char* filename, size_t* size) {
  return find_entry(kBuiltinAuthorLaps, kBuiltinAuthorLapCount, filename, size);
}
