#include "host/open_beneath.h"

#include <fcntl.h>
#include <unistd.h>

// The kernel's openat2 where there is one (Linux 5.6 on); elsewhere (the
// page's build, other systems) the walk alone.
#if defined(__linux__) && __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
#include <sys/syscall.h>
#define VANTREL_HAVE_OPENAT2 1
#endif

#include <cerrno>
#include <cstring>

namespace {

int fail(int number, std::string* why, int* error) {
  *why = std::strerror(number);
  if (error) *error = number;
  return -1;
}

// The same by hand: each part opened from the one before it, a link or ".."
// refused on the way.
int open_walking(int folder, const std::string& relative, std::string* why, int* error) {
  int at = dup(folder);
  if (at < 0) return fail(errno, why, error);
  size_t start = 0;
  for (;;) {
    const size_t slash = relative.find('/', start);
    const std::string part =
        relative.substr(start, slash == std::string::npos ? slash : slash - start);
    const bool last = slash == std::string::npos;
    if (part.empty() || part == "." || part == "..") {
      close(at);
      return fail(EXDEV, why, error);
    }
    const int flags =
        O_NOFOLLOW | O_CLOEXEC | (last ? O_RDONLY | O_NONBLOCK : O_PATH | O_DIRECTORY);
    const int next = openat(at, part.c_str(), flags);
    const int number = errno;
    close(at);
    if (next < 0) return fail(number, why, error);
    if (last) return next;
    at = next;
    start = slash + 1;
  }
}

}  // namespace

int host_open_beneath(const std::string& folder, const std::string& relative, std::string* why,
                      int* error) {
  if (relative.empty() || relative[0] == '/') return fail(EXDEV, why, error);
  const int base = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (base < 0) return fail(errno, why, error);
#ifdef VANTREL_HAVE_OPENAT2
  open_how how{};
  how.flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;  // a FIFO is not waited on
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  const int fd = static_cast<int>(syscall(SYS_openat2, base, relative.c_str(), &how, sizeof how));
  const int number = errno;
  if (fd >= 0 || (number != ENOSYS && number != EPERM)) {
    close(base);
    return fd >= 0 ? fd : fail(number, why, error);
  }
#endif
  const int fd_walked = open_walking(base, relative, why, error);
  close(base);
  return fd_walked;
}
