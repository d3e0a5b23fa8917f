#include "tools/replay/progress.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "platform/platform.h"

namespace {

// A run shorter than this shows nothing; then the line changes this often.
constexpr uint64_t kQuietNs = 1000000000, kEveryNs = 250000000;

void show(progress_line* p, long frames, uint64_t now) {
  const double seconds = static_cast<double>(now - p->start_ns) / 1e9;
  std::fprintf(stderr, "\rvantrel-replay: %ld frames, %.0f frames a second ", frames,
               seconds > 0 ? static_cast<double>(frames) / seconds : 0.0);
  std::fflush(stderr);
  p->shown = true;
}

}  // namespace

void progress_start(progress_line* p) {
  p->on = isatty(STDERR_FILENO) == 1;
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
