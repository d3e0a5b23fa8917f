// A lock held while a kept file is read again and written, so that two runs
// keeping one file at once take turns: a lock file beside it (PATH.lock),
// locked with flock, which the system lets go of when a holder dies.
#pragma once

#include <string>

struct file_lock {
  int fd = -1;
};

// Waits for the lock beside path and takes it. False with *why ("PATH.lock:
// cannot lock: REASON") when the lock file cannot be made or locked; its
// folder is not made.
bool file_lock_take(file_lock* lock, const std::string& path, std::string* why);

// Lets go of it; the lock file stays for the next holder.
void file_lock_release(file_lock* lock);
