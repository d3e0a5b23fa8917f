// The end of a fatal error, common to both backends: the keyboard goes back to
// the BIOS, one line goes to stderr, and the program exits with status 1.
#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"

void plat_machine_fatal(const char* format, va_list args) {
  plat_set_vector(9, nullptr);
  std::fputs("vantrel: ", stderr);
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
  std::exit(1);
}
