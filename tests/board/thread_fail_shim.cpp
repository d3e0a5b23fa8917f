// Preloaded into a program under test (LD_PRELOAD): its Nth pthread_create
// fails with EAGAIN, as on a system out of threads, and every other start
// goes through. VANTREL_FAIL_THREAD=N, 1 the first; unset, none fails.
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace {

using create_fn = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

// Set as the shim is loaded, before the program's first thread.
create_fn g_real = nullptr;
long g_fail = 0;
std::atomic<long> g_starts{0};

__attribute__((constructor)) void shim_start() {
  g_real = reinterpret_cast<create_fn>(dlsym(RTLD_NEXT, "pthread_create"));
  const char* fail = std::getenv("VANTREL_FAIL_THREAD");
  g_fail = fail ? std::atol(fail) : 0;
}

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*),
                              void* arg) {
  if (++g_starts == g_fail) return EAGAIN;
  return g_real(thread, attr, start, arg);
}
