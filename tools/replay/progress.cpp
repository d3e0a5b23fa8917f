#include "tools/replay/progress.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "platform/platform.h"
#include "system/system.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#endif

namespace {

#ifdef __EMSCRIPTEN__
// Under node, the C library's isatty says yes for every standard stream; node
// itself knows whether stderr is a terminal.
EM_JS(int, stderr_is_terminal, (), { return require('tty').isatty(2) ? 1 : 0; });
#else
int stderr_is_terminal() { return isatty(STDERR_FILENO) == 1; }
#endif

// A run shorter than this shows nothing; then the line changes this often.
constexpr uint64_t kQuietNs = 1000000000, kEveryNs = 250000000;

void show(progress_line* p, long frames, uint64_t now) {
  const double seconds = static_cast<double>(now - p->start_ns) / 1e9;
  std::fprintf(stderr, "\r%s: %ld frames, %.0f frames a second ", plat_program_name(), frames,
               seconds > 0 ? static_cast<double>(frames) / seconds : 0.0);
  std::fflush(stderr);
  p->shown = true;
}

}  // namespace

void progress_start(progress_line* p) {
  p->on = stderr_is_terminal() != 0;
  p->shown = false;
  p->start_ns = plat_clock_ns();
  p->next_ns = p->start_ns + kQuietNs;
}

void progress_update(progress_line* p, long frames) {
  if (!p->on) return;
  const uint64_t now = plat_clock_ns();
  if (now < p->next_ns) return;
  show(p, frames, now);
  p->next_ns = now + kEveryNs;
}

void progress_finish(progress_line* p, long frames) {
  if (!p->shown) return;
  show(p, frames, plat_clock_ns());
  std::fputc('\n', stderr);
}
