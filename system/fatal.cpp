// The program's name and messages, and the end of a fatal error, common to every backend: the
// message formatted while what it quotes still exists, the display closed, the program's outputs
// closed, the keyboard back to the BIOS, one line on stderr, exit 1.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "machine/machine.h"
#include "system/system.h"

namespace {
const char* program_name = "vantrel";
plat_fatal_cleanup fatal_cleanup;
void* fatal_cleanup_context;
}  // namespace

void plat_set_program_name(const char* name) { program_name = name; }
const char* plat_program_name() { return program_name; }

namespace {
// The formatted text, however long.
std::string formatted(const char* format, va_list args) {
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, again);
  va_end(again);
  std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(&text[0], text.size() + 1, format, args);
  return text;
}
}  // namespace

void plat_message(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string message = formatted(format, args);
  va_end(args);
  std::fprintf(stderr, "%s: %s\n", program_name, message.c_str());
}

void plat_set_fatal_cleanup(plat_fatal_cleanup cleanup, void* context) {
  fatal_cleanup = cleanup;
  fatal_cleanup_context = context;
}

void plat_fatal_end(void (*close_display)(), const char* format, va_list args) {
  const std::string message = formatted(format, args);
  if (close_display) close_display();
  // Taken off first: a fatal error while closing ends the program plainly.
  const plat_fatal_cleanup cleanup = fatal_cleanup;
  fatal_cleanup = nullptr;
  const char* note = cleanup ? cleanup(fatal_cleanup_context) : nullptr;
  plat_set_vector(9, nullptr);
  std::fprintf(stderr, "%s: %s%s%s\n", program_name, message.c_str(), note ? "; " : "",
               note ? note : "");
  std::exit(1);
}
