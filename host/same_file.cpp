/*
 * Turns each path into an identity string and compares the strings. The prefixes "inode " and
 * "path " keep an existing file from matching one still to be made.
 */
#include "host/same_file.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string file_identity(const std::string& given) {
  std::string path = given;
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return "";
    return "inode " + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
  }
  // A link to where the file will be made: the place it leads to.
  for (int hops = 0; hops < 40; ++hops) {
    char target[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    // readlink fails on anything but a link, which ends the walk.
    if (n <= 0) break;
    const std::string to(target, static_cast<size_t>(n));
    // A relative link counts from its own folder: out/a leading to b becomes out/b.
    path = to[0] == '/' ? to : folder_of(path) + "/" + to;
  }
  char folder[PATH_MAX];
  // Only the folder is resolved, since the file itself may not exist yet.
  if (!realpath(folder_of(path).c_str(), folder)) return "";
  return "path " + std::string(folder) + "/" + name_of(path);
}

bool same_file(const std::string& a, const std::string& b) {
  const std::string id = file_identity(a);
  return !id.empty() && id == file_identity(b);
}
