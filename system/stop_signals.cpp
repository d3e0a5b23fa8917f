// Ctrl+C, kill and a closed terminal as a request to stop the game, which the
// backends turn into Esc; the file size limit as failed writes.
#include <signal.h>

#include <csignal>
#include <initializer_list>

#include "system/system.h"

namespace {
volatile std::sig_atomic_t stop_requested = 0;
void on_signal(int) { stop_requested = 1; }
}  // namespace

void plat_catch_stop_signals() {
  struct sigaction action = {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a call blocked in start-up returns instead of waiting on.
  action.sa_flags = 0;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
  plat_ignore_file_size_signal();
}

void plat_ignore_file_size_signal() {
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
}

bool plat_take_stop_request() {
  if (!stop_requested) return false;
  stop_requested = 0;
  return true;
}
