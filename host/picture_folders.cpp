/*
 * Finds a pictures folder by testing one candidate after another for either of two known files.
 * Folder and file name are simply joined, so each folder must be empty or end in a slash.
 */
#include "host/picture_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace {

bool is_file(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool holds_pictures(const std::string& folder) {
  return is_file(folder + "cars.pcx") || is_file(folder + "track1.pcx");
}

}  // namespace

std::string program_folder() {
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "";
  // readlink adds no closing NUL, so the length comes from its result.
  const std::string path(self, static_cast<size_t>(n));
  // With no slash, npos + 1 wraps to 0 and the result is empty.
  return path.substr(0, path.rfind('/') + 1);
}

std::string picture_folder(const std::string& program, const std::string& checkout_assets) {
  if (holds_pictures("") || program.empty()) return "";
  if (holds_pictures(program + "../share/vantrel/")) return program + "../share/vantrel/";
  if (!checkout_assets.empty() && is_file(program + "CMakeCache.txt")) {
    const std::string assets =
        checkout_assets.back() == '/' ? checkout_assets : checkout_assets + "/";
    if (holds_pictures(assets)) return assets;
  }
  return "";
}
