// Reading a whole file without waiting: what is read, and the one reason
// given for each kind of path that is refused.
#include "host/read_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <ostream>
#include <string>

#include "tests/temp_folder.h"

namespace {

// A whole number of KiB, so the refusal reads "larger than 1 KiB" and not a count of bytes.
constexpr size_t kLimit = 1024;

struct read_case {
  const char* name;
  // Makes what lies at path; false if the test machine cannot.
  bool (*make)(const std::string& path);
  bool ok;
  // Stays 0 for a refused path, where the test expects an empty string.
  size_t size;  // the bytes read
  const char* why;
  // The errno value expected; 0 on success, and also for the pipe, which is refused without one.
  int error;
};

void PrintTo(const read_case& c, std::ostream* os) { *os << c.name; }

// The temporary stream closes at the end of its statement, so the file exists with its n bytes
// before the sparse cases truncate it.
bool write_bytes(const std::string& path, size_t n) {
  std::ofstream(path, std::ios::binary) << std::string(n, 'k');
  return true;
}

// The two cases around kLimit pin it as inclusive: 1024 bytes are read, 1025 are refused with
// EFBIG. The pipe has no writer, so a plain blocking open would hang the test there.
const read_case kCases[] = {
    {"Regular", [](const std::string& p) { return write_bytes(p, 300); }, true, 300, "", 0},
    {"Empty", [](const std::string& p) { return write_bytes(p, 0); }, true, 0, "", 0},
    {"ExactlyAtTheLimit", [](const std::string& p) { return write_bytes(p, kLimit); }, true, kLimit,
     "", 0},
    {"OneOverTheLimit", [](const std::string& p) { return write_bytes(p, kLimit + 1); }, false, 0,
     "larger than 1 KiB", EFBIG},
    {"SparseAndHuge",
     [](const std::string& p) {
       // Stretches the empty file to 1 TiB without storing data. The shift needs off_t, since 1 <<
       // 40 does not fit an int.
       return write_bytes(p, 0) && truncate(p.c_str(), off_t{1} << 40) == 0;
     },
     false, 0, "larger than 1 KiB", EFBIG},
    {"Missing", [](const std::string&) { return true; }, false, 0, "No such file or directory",
     ENOENT},
    {"Folder", [](const std::string& p) { return mkdir(p.c_str(), 0755) == 0; }, false, 0,
     "Is a directory", EISDIR},
    {"PipeWithNoWriter", [](const std::string& p) { return mkfifo(p.c_str(), 0644) == 0; }, false,
     0, "not a regular file", 0},
};

class ReadFile : public testing::TestWithParam<read_case> {};

TEST_P(ReadFile, ReadsOrSaysWhyNot) {
  const read_case& c = GetParam();
  temp_folder dir;
  const std::string path = dir.path + "/file";
  ASSERT_TRUE(c.make(path));
  // Values that no case expects, so the call has to overwrite them all: bytes must be emptied on a
  // refusal, why on a success.
  std::string bytes = "left over", why = "left over";
  int error = -1;
  EXPECT_EQ(host_read_file(path, kLimit, &bytes, &why, &error), c.ok);
  EXPECT_EQ(bytes, std::string(c.size, 'k'));
  EXPECT_EQ(why, c.why);
  EXPECT_EQ(error, c.error);
}

INSTANTIATE_TEST_SUITE_P(Paths, ReadFile, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<read_case>& info) {
                           return std::string(info.param.name);
                         });

// The start of a file, for a reader that needs no more: a longer file gives
// its first bytes instead of being refused; what is not a file is refused
// as ever.
struct start_case {
  const char* name;
  bool (*make)(const std::string& path);
  bool ok;
  // The whole contents, not a size as in read_case, because the sparse file gives zero bytes where
  // the others give 'k'.
  std::string bytes;
  const char* why;
};
void PrintTo(const start_case& c, std::ostream* os) { *os << c.name; }

// Longer holds 3072 bytes and must give its first 1024.
const start_case kStartCases[] = {
    {"Shorter", [](const std::string& p) { return write_bytes(p, 300); }, true,
     std::string(300, 'k'), ""},
    {"Longer", [](const std::string& p) { return write_bytes(p, 3 * kLimit); }, true,
     std::string(kLimit, 'k'), ""},
    {"SparseAndHuge",
     [](const std::string& p) {
       // The hole left by truncate reads as zeros, hence the 1024 zero bytes expected.
       return write_bytes(p, 0) && truncate(p.c_str(), off_t{1} << 40) == 0;
     },
     true, std::string(kLimit, '\0'), ""},
    {"Missing", [](const std::string&) { return true; }, false, "", "No such file or directory"},
    {"PipeWithNoWriter", [](const std::string& p) { return mkfifo(p.c_str(), 0644) == 0; }, false,
     "", "not a regular file"},
};

class ReadFileStart : public testing::TestWithParam<start_case> {};

TEST_P(ReadFileStart, ReadsNoFurtherThanTheLimit) {
  const start_case& c = GetParam();
  temp_folder dir;
  const std::string path = dir.path + "/file";
  ASSERT_TRUE(c.make(path));
  std::string bytes = "left over", why = "left over";
  EXPECT_EQ(host_read_file_start(path, kLimit, &bytes, &why), c.ok);
  EXPECT_EQ(bytes, c.bytes);
  EXPECT_EQ(why, c.why);
}

INSTANTIATE_TEST_SUITE_P(Paths, ReadFileStart, testing::ValuesIn(kStartCases),
                         [](const testing::TestParamInfo<start_case>& info) {
                           return std::string(info.param.name);
                         });

TEST(ReadFile, DeviceIsNotRead) {
  std::string bytes, why;
  // The device never reaches an end of file, so it has to be refused by its kind. The error
  // argument is left out here.
  EXPECT_FALSE(host_read_file("/dev/zero", kLimit, &bytes, &why));
  EXPECT_EQ(why, "not a regular file");
  EXPECT_TRUE(bytes.empty());
}

TEST(ReadFile, LimitsAreSaidInWholeUnits) {
  // 64u << 20 is 67,108,864 bytes, exactly 64 MiB; 1000 is no whole number of KiB and stays in
  // bytes.
  EXPECT_EQ(host_size_words(64u << 20), "64 MiB");
  EXPECT_EQ(host_size_words(64u << 10), "64 KiB");
  EXPECT_EQ(host_size_words(1000), "1000 bytes");
}

}  // namespace
