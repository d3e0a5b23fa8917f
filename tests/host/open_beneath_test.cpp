// host_open_beneath: what a name under the folder may reach, link by link.
#include "host/open_beneath.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "tests/temp_folder.h"

namespace {

// Reads to the end of the file in pieces of up to 256 bytes. A read error ends the loop just as
// the end does, so it shows up as short text in the caller's comparison. The descriptor stays open
// for the caller to close.
std::string read_fd(int fd) {
  std::string out;
  char buffer[256];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
  return out;
}

TEST(open_beneath, opens_what_is_beneath_and_nothing_outside) {
  temp_folder scratch;
  const std::string site = scratch.path + "/site";
  mkdir(site.c_str(), 0700);
  mkdir((site + "/sub").c_str(), 0700);
  std::ofstream(site + "/page.html") << "page";
  std::ofstream(site + "/sub/deep.txt") << "deep";
  // This file lies beside the site folder, not in it, so the names that climb to it must fail for
  // where it is, not for being absent.
  std::ofstream(scratch.path + "/secret.txt") << "secret";
  ASSERT_EQ(symlink((scratch.path + "/secret.txt").c_str(), (site + "/absolute").c_str()), 0);
  ASSERT_EQ(symlink("../secret.txt", (site + "/climbing").c_str()), 0);
  // A link to the folder above: up/secret.txt has no .. in the name itself, and only following the
  // link shows that it leaves the site.
  ASSERT_EQ(symlink("..", (site + "/up").c_str()), 0);
  ASSERT_EQ(symlink("/", (site + "/root").c_str()), 0);
  ASSERT_EQ(mkfifo((site + "/pipe").c_str(), 0600), 0);

  struct row {
    const char* name;
    const char* holds;  // what it reads, or nullptr: refused
  };
  const row rows[] = {
      {"page.html", "page"},      {"sub/deep.txt", "deep"},
      {"../secret.txt", nullptr}, {"sub/../../secret.txt", nullptr},
      {"absolute", nullptr},      {"climbing", nullptr},
      {"up/secret.txt", nullptr}, {"root/etc/passwd", nullptr},
      {"/etc/passwd", nullptr},   {"", nullptr},
      {"missing.txt", nullptr},
  };
  for (const row& r : rows) {
    std::string why;
    // Starts at 0 so that a refused row proves the call set it.
    int error = 0;
    const int fd = host_open_beneath(site, r.name, &why, &error);
    if (r.holds) {
      EXPECT_GE(fd, 0) << r.name << ": " << why;
      if (fd >= 0) {
        EXPECT_EQ(read_fd(fd), r.holds) << r.name;
      }
    } else {
      EXPECT_LT(fd, 0) << r.name << " was opened";
      EXPECT_FALSE(why.empty()) << r.name;
      EXPECT_NE(error, 0) << r.name;
    }
    // Stands outside both branches, so a descriptor from a row that should have been refused is
    // closed too.
    if (fd >= 0) close(fd);
  }
  // A FIFO with no writer is opened without waiting (its caller sees it is
  // no regular file).
  std::string why;
  const int pipe = host_open_beneath(site, "pipe", &why);
  EXPECT_GE(pipe, 0) << why;
  if (pipe >= 0) close(pipe);
}

}  // namespace
