#include "host/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

std::string host_size_words(size_t bytes) {
  if (bytes >= (size_t{1} << 20) && bytes % (size_t{1} << 20) == 0)
    return std::to_string(bytes >> 20) + " MiB";
  if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

namespace {

// Reads the regular file at path into *bytes: the whole of it, refused if it
// is longer than limit, or only its first limit bytes.
bool read_regular_file(const std::string& path, size_t limit, bool whole, std::string* bytes,
                       std::string* why, int* error) {
  bytes->clear();
  why->clear();
  int code = 0;
  // Asked first what the path is: under node a pipe's opening waits even
  // when told not to. Opened without waiting all the same, so that a pipe
  // put there after the question is refused, not waited on.
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    *why = "not a regular file";
    if (error) *error = 0;
    return false;
  }
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    code = errno;
    *why = std::strerror(code);
    if (error) *error = code;
    return false;
  }
  if (fstat(fd, &st) != 0)
    code = errno, *why = std::strerror(code);
  else if (S_ISDIR(st.st_mode))
    code = EISDIR, *why = std::strerror(code);
  else if (!S_ISREG(st.st_mode))
    *why = "not a regular file";
  else if (whole && static_cast<uint64_t>(st.st_size) > limit)
    code = EFBIG, *why = "larger than " + host_size_words(limit);
  char chunk[65536];
  while (why->empty() && (whole || bytes->size() < limit)) {
    const size_t wanted = whole ? sizeof chunk : std::min(sizeof chunk, limit - bytes->size());
    const ssize_t n = read(fd, chunk, wanted);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) code = errno, *why = std::strerror(code);
    if (n <= 0) break;
    // Counted as it comes: the file may grow while it is read.
    if (bytes->size() + static_cast<size_t>(n) > limit)
      code = EFBIG, *why = "larger than " + host_size_words(limit);
    else
      bytes->append(chunk, static_cast<size_t>(n));
  }
  close(fd);
  if (error) *error = code;
  if (why->empty()) return true;
  bytes->clear();
  return false;
}

}  // namespace

bool host_read_file(const std::string& path, size_t limit, std::string* bytes, std::string* why,
                    int* error) {
  return read_regular_file(path, limit, true, bytes, why, error);
}

bool host_read_file_start(const std::string& path, size_t limit, std::string* bytes,
                          std::string* why, int* error) {
  return read_regular_file(path, limit, false, bytes, why, error);
}
