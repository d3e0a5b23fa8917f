// A scratch folder under /tmp for one test, removed with everything in it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

struct temp_folder {
  std::string path;
  temp_folder() {
    char name[] = "/tmp/vantrel-test-XXXXXX";
    const char* made = mkdtemp(name);
    path = made ? made : "";
  }
  ~temp_folder() {
    if (!path.empty()) std::filesystem::remove_all(path);
  }
  temp_folder(const temp_folder&) = delete;
  temp_folder& operator=(const temp_folder&) = delete;
};
