#include "host/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

bool file_lock_take(file_lock* lock, const std::string& path, std::string* why) {
  const std::string name = path + ".lock";
  // Read-only is enough to lock, and opens a lock file someone else made.
  lock->fd = open(name.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  int taken = lock->fd < 0 ? -1 : 0;
  while (taken == 0 && flock(lock->fd, LOCK_EX) != 0)
    if (errno != EINTR) taken = -1;
  if (taken == 0) return true;
  *why = name + ": cannot lock: " + std::strerror(errno);
  if (lock->fd >= 0) close(lock->fd);
  lock->fd = -1;
  return false;
}

void file_lock_release(file_lock* lock) {
  if (lock->fd < 0) return;
  close(lock->fd);  // closing lets go of the lock
  lock->fd = -1;
}
