// What the kept-file writer promises beyond the bytes: the new file takes the
// old one's permissions (or 0644 where there was none), and it is synced
// before it is renamed over the old one, the folder after. The syncs and the
// rename are seen through this program's own fsync and rename, which stand
// in front of the C library's, note what they were asked, and pass it on.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "host/write_file.h"
#include "tests/files.h"
#include "tests/temp_folder.h"

namespace {

// What the writer asked of the system, in order: "fsync PATH", "rename FROM TO".
std::vector<std::string> g_calls;

std::string path_of_fd(int fd) {
  char to[PATH_MAX];
  const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), to, sizeof to - 1);
  return n > 0 ? std::string(to, static_cast<size_t>(n)) : "?";
}

}  // namespace

extern "C" int fsync(int fd) {
  g_calls.push_back("fsync " + path_of_fd(fd));
  using real_fsync = int (*)(int);
  return reinterpret_cast<real_fsync>(dlsym(RTLD_NEXT, "fsync"))(fd);
}

extern "C" int rename(const char* from, const char* to) noexcept {
  g_calls.push_back(std::string("rename ") + from + " " + to);
  using real_rename = int (*)(const char*, const char*);
  return reinterpret_cast<real_rename>(dlsym(RTLD_NEXT, "rename"))(from, to);
}

namespace {

mode_t mode_of(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

std::string real(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? resolved : path;
}

struct mode_case {
  const char* what;
  int old_mode;  // -1: no old file
  mode_t kept_mode;
};

const mode_case kModes[] = {
    {"no old file", -1, 0644},
    {"an old 0640 file", 0640, 0640},
    {"an old 0600 file (a token)", 0600, 0600},
    {"an old 0755 file", 0755, 0755},
};

TEST(KeptFile, TakesTheOldFilesModeElse0644) {
  for (const mode_case& c : kModes) {
    temp_folder folder;
    const std::string path = folder.path + "/kept";
    if (c.old_mode >= 0) {
      std::ofstream(path) << "old";
      chmod(path.c_str(), static_cast<mode_t>(c.old_mode));
    }
    std::string why;
    ASSERT_TRUE(write_kept_file(path, "test", "new", &why)) << c.what << ": " << why;
    EXPECT_EQ(file_text(path), "new") << c.what;
    EXPECT_EQ(mode_of(path), c.kept_mode) << c.what << std::oct << ": mode 0" << mode_of(path);
  }
}

TEST(KeptFile, SyncsTheNewFileBeforeTheRenameAndTheFolderAfter) {
  temp_folder folder;
  const std::string path = folder.path + "/kept";
  std::ofstream(path) << "old";
  g_calls.clear();
  std::string why;
  ASSERT_TRUE(write_kept_file(path, "test", "new", &why)) << why;
  const std::vector<std::string> calls = g_calls;
  ASSERT_EQ(calls.size(), 3u) << "fsync, rename, fsync; got " << calls.size();
  const std::string renamed = calls[1];
  ASSERT_EQ(renamed.rfind("rename " + path + ".new-", 0), 0u) << renamed;
  const std::string temporary = renamed.substr(7, renamed.find(' ', 7) - 7);
  EXPECT_EQ(renamed, "rename " + temporary + " " + path);
  EXPECT_EQ(calls[0], "fsync " + real(folder.path) + "/" + temporary.substr(folder.path.size() + 1))
      << "the new file is synced before it is renamed";
  EXPECT_EQ(calls[2], "fsync " + real(folder.path)) << "the folder is synced after the rename";
}

TEST(KeptFile, ADeviceIsWrittenStraightWithNoRename) {
  g_calls.clear();
  std::string why;
  ASSERT_TRUE(write_kept_file("/dev/null", "test", "x", &why, kDevicesWrittenStraight)) << why;
  for (const std::string& call : g_calls) EXPECT_NE(call.rfind("rename", 0), 0u) << call;
}

}  // namespace
