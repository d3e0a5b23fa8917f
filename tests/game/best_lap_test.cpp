// The best-lap store: a lap kept as the key script that drove it, proved by
// replaying it before it is believed; bad files set aside, never written
// over; folders made when missing; nothing lost when the folder is read-only.
#include "game/best_lap.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "gfx/pcx.h"
#include "gfx/screen.h"
#include "tests/files.h"
#include "tests/temp_folder.h"
#include "tools/replay/runner.h"

namespace {

const std::string kSource = VANTREL_SOURCE_DIR;

void write_text(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}
bool exists(const std::string& path) { return std::filesystem::exists(path); }

std::unique_ptr<track> load_track_picture(const std::string& name) {
  const std::string file = file_text(kSource + "/assets/" + name);
  auto t = std::make_unique<track>();
  pcx_decode(reinterpret_cast<const uint8_t*>(file.data()), file.size(), double_buffer);
  load_track(t->map);
  return t;
}

// Track 1 and the committed lap of it: the car leaves the line in frame 14
// and is back on it in frame 973.
class BestLap : public testing::Test {
 protected:
  void SetUp() override {
    track_ = load_track_picture("track1.pcx");
    std::string error;
    ASSERT_TRUE(load_key_script(kSource + "/tests/runs/lap.keys", &keys_, &error)) << error;
    const std::vector<lap_result> laps = drive_laps(keys_, *track_, 5000);
    ASSERT_EQ(laps.size(), 1u);
    lap_ = laps[0];
    path_ = best_lap_path(folder_.path + "/vantrel", track_id(track_->map));
  }
  best_lap lap_best() const { return best_lap_of(track_id(track_->map), "", lap_, keys_); }

  // Reads the file expecting it set aside: moved to PATH.bad with its bytes,
  // one line naming the file and why.
  void expect_set_aside(const std::string& why, const std::string& aside = ".bad") {
    const bool folder = std::filesystem::is_directory(path_);
    const std::string bytes = folder ? "" : file_text(path_);
    best_lap best;
    std::string note;
    EXPECT_EQ(read_best_lap(path_, *track_, &best, &note), best_read::kSetAside);
    EXPECT_FALSE(exists(path_));
    if (folder)
      EXPECT_TRUE(std::filesystem::is_directory(path_ + aside));
    else
      EXPECT_EQ(file_text(path_ + aside), bytes);
    EXPECT_NE(note.find(path_), std::string::npos) << note;
    EXPECT_NE(note.find(why), std::string::npos) << note;
    EXPECT_NE(note.find("set aside as " + path_ + aside), std::string::npos) << note;
    EXPECT_EQ(note.find('\n'), std::string::npos) << note;
  }

  temp_folder folder_;
  std::unique_ptr<track> track_;
  std::vector<key_event> keys_;
  lap_result lap_{};
  std::string path_;
};

TEST_F(BestLap, TheRulesAloneDriveTheLapTheRunnerTimes) {
  // As vantrel-replay --laps prints it for the same keys.
  EXPECT_EQ(lap_.first_frame, 14);
  EXPECT_EQ(lap_.last_frame, 973);
  EXPECT_EQ(lap_.splits[0], 230);
  EXPECT_EQ(lap_.splits[1], 460);
  EXPECT_EQ(lap_.splits[2], 727);
}

TEST_F(BestLap, IsWrittenIntoMissingFoldersAndProvedWhenReadBack) {
  ASSERT_FALSE(exists(folder_.path + "/vantrel"));
  std::string error;
  ASSERT_TRUE(write_best_lap(path_, lap_best(), &error)) << error;
  // Only the best file: the new one it was written as is gone.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.path + "/vantrel"), {}), 1);

  best_lap best;
  std::string note;
  ASSERT_EQ(read_best_lap(path_, *track_, &best, &note), best_read::kProved) << note;
  EXPECT_TRUE(note.empty());
  EXPECT_EQ(best.track_id, track_id(track_->map));
  EXPECT_EQ(best.lap.first_frame, 14);
  EXPECT_EQ(best.lap.last_frame, 973);
  // The keys up to the lap's end, then Esc just after it.
  ASSERT_FALSE(best.keys.empty());
  EXPECT_EQ(best.keys.back().frame, 974);
  EXPECT_EQ(best.keys.back().byte, 0x01);
  for (size_t i = 0; i + 1 < best.keys.size(); ++i) EXPECT_LE(best.keys[i].frame, 973);
  // The comments give the lap's first and last frame and its time.
  const std::string text = file_text(path_);
  EXPECT_NE(text.find("first 14 last 973 frames 959 time 52.67 splits 230 460 727"),
            std::string::npos)
      << text;
}

TEST_F(BestLap, NoFileIsNoBestAndNoNote) {
  best_lap best;
  std::string note = "left over";
  EXPECT_EQ(read_best_lap(path_, *track_, &best, &note), best_read::kNone);
  EXPECT_TRUE(note.empty());
}

// Ways a best file can be wrong, each made from a good one.
struct bad_file {
  const char* name;
  std::string (*spoil)(const std::string& good);
  const char* why;  // in the note
};
void PrintTo(const bad_file& b, std::ostream* os) { *os << b.name; }

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

class BadBestFile : public BestLap, public testing::WithParamInterface<bad_file> {};

TEST_P(BadBestFile, IsSetAsideWithOneLine) {
  std::string error;
  ASSERT_TRUE(write_best_lap(path_, lap_best(), &error)) << error;
  write_text(path_, GetParam().spoil(file_text(path_)));
  expect_set_aside(GetParam().why);
}

INSTANTIATE_TEST_SUITE_P(
    Spoilt, BadBestFile,
    testing::Values(
        bad_file{"Garbage",
                 [](const std::string&) { return std::string("\x89PNG\r\n\x1a\n\x00\x01", 10); },
                 "does not name its track and lap"},
        bad_file{"CutShort",
                 [](const std::string& good) {
                   return good.substr(0, good.rfind('\n', good.size() / 2) + 1);
                 },
                 "do not drive the lap it claims"},
        bad_file{"KeysMangled",
                 [](const std::string& good) { return replaced(good, "0 +up", "0 +upp"); },
                 "its keys: line"},
        bad_file{"AFasterLapClaimed",
                 [](const std::string& good) {
                   return replaced(good, "last 973 frames 959 time 52.67",
                                   "last 963 frames 949 time 52.12");
                 },
                 "do not drive the lap it claims"},
        bad_file{"TimeNotItsFrames",
                 [](const std::string& good) { return replaced(good, "time 52.67", "time 12.34"); },
                 "frames and time do not agree"},
        bad_file{"AnotherTrackNamed",
                 [](const std::string& good) {
                   return replaced(good, "track ", "track 0123456789abcdef\n# was ");
                 },
                 "it is the best lap of another track"},
        // A claim no drive reaches is refused before any replay that long.
        bad_file{"ALapBeyondAnyDrive",
                 [](const std::string& good) {
                   return replaced(good, "last 973 frames 959 time 52.67",
                                   "last 999999973 frames 999999959 time 54925398.90");
                 },
                 "longer than any drive"},
        // Forged numbers whose difference or time would overflow.
        bad_file{"AFirstFrameFarBelowZero",
                 [](const std::string& good) {
                   return replaced(good, "first 14 ", "first -9223372036854775000 ");
                 },
                 "frames are out of order"},
        bad_file{"ALastFrameNearTheLargest",
                 [](const std::string& good) {
                   return replaced(good, "last 973 frames 959",
                                   "last 9000000000000000000 frames 9000000000000000000");
                 },
                 "longer than any drive"},
        bad_file{"FramesNearTheLargest",
                 [](const std::string& good) {
                   return replaced(good, "frames 959", "frames 9000000000000000000");
                 },
                 "frames and time do not agree"},
        bad_file{"Empty", [](const std::string&) { return std::string(); },
                 "does not name its track and lap"}),
    [](const testing::TestParamInfo<bad_file>& info) { return info.param.name; });

TEST_F(BestLap, ABestFileFromAnotherTrackIsSetAside) {
  // Track 2's own best file, put where track 1's belongs.
  const std::unique_ptr<track> other = load_track_picture("track2.pcx");
  ASSERT_NE(track_id(other->map), track_id(track_->map));
  std::string error;
  ASSERT_TRUE(write_best_lap(path_, best_lap_of(track_id(other->map), "", lap_, keys_), &error))
      << error;
  expect_set_aside("it is the best lap of another track");
}

TEST_F(BestLap, AnUnreadableFileIsSetAsideAndEachBadOneKept) {
  std::filesystem::create_directories(path_);  // a folder where the file should be
  expect_set_aside("it cannot be read");
  write_text(path_, "junk\n");
  expect_set_aside("does not name its track", ".bad-2");
}

// A read-only folder: as root, only the immutable attribute stops writes.
class ReadOnlyFolder : public BestLap {
 protected:
  void SetUp() override {
    BestLap::SetUp();
    std::string error;
    ASSERT_TRUE(write_best_lap(path_, lap_best(), &error)) << error;
    folder_of_best_ = folder_.path + "/vantrel";
    chmod(folder_of_best_.c_str(), 0555);
    if (geteuid() == 0 &&
        std::system(("chattr +i '" + folder_of_best_ + "' 2>/dev/null").c_str()) != 0)
      GTEST_SKIP() << "running as root without chattr: no folder is read-only";
    immutable_ = geteuid() == 0;
  }
  void TearDown() override {
    if (immutable_) std::system(("chattr -i '" + folder_of_best_ + "'").c_str());
    chmod(folder_of_best_.c_str(), 0755);
  }
  std::string folder_of_best_;
  bool immutable_ = false;
};

TEST_F(ReadOnlyFolder, KeepsTheOldBestAndSaysWhyTheNewIsNot) {
  const std::string before = file_text(path_);
  best_lap faster = lap_best();
  faster.lap.last_frame = 900;  // what is written does not matter: it cannot be
  std::string error;
  EXPECT_FALSE(write_best_lap(path_, faster, &error));
  EXPECT_NE(error.find("cannot write the best lap"), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos);
  EXPECT_EQ(file_text(path_), before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_of_best_), {}), 1);
}

TEST_F(ReadOnlyFolder, ABadFileThatCannotBeMovedIsLeftAlone) {
  // Spoilt through the file itself, which stays writable in the folder.
  chmod(path_.c_str(), 0644);
  write_text(path_, "junk\n");
  best_lap best;
  std::string note;
  EXPECT_EQ(read_best_lap(path_, *track_, &best, &note), best_read::kStuck);
  EXPECT_NE(note.find("no best lap will be written over it"), std::string::npos) << note;
  EXPECT_EQ(file_text(path_), "junk\n");
}

TEST(BestLapFolder, FollowsXdgDataHomeElseHome) {
  const char* data = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  const std::string saved_data = data ? data : "", saved_home = home ? home : "";
  setenv("XDG_DATA_HOME", "/x/data", 1);
  setenv("HOME", "/x/home", 1);
  EXPECT_EQ(best_lap_folder(), "/x/data/vantrel");
  setenv("XDG_DATA_HOME", "relative", 1);  // not absolute: ignored, as the convention says
  EXPECT_EQ(best_lap_folder(), "/x/home/.local/share/vantrel");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(best_lap_folder(), "/x/home/.local/share/vantrel");
  unsetenv("HOME");
  EXPECT_EQ(best_lap_folder(), "");
  EXPECT_EQ(best_lap_path("/f", 0x0123456789abcdefull), "/f/best-0123456789abcdef.keys");
  if (data) setenv("XDG_DATA_HOME", saved_data.c_str(), 1);
  if (home) setenv("HOME", saved_home.c_str(), 1);
}

}  // namespace

namespace {

ino_t inode_of(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_ino;
}

}  // namespace

// A lap as fast as the kept one is no new best: the file is the one that was
// there (the same inode, not a copy renamed over it), and the caller is told
// which lap is kept.
TEST_F(BestLap, ALapEqualToTheKeptOneLeavesTheFileAsItWas) {
  std::string error;
  ASSERT_TRUE(write_best_lap(path_, lap_best(), &error)) << error;
  const ino_t before = inode_of(path_);
  const std::string bytes = file_text(path_);
  best_lap kept;
  std::string note;
  EXPECT_EQ(keep_best_lap(path_, *track_, lap_best(), &kept, &note, &error), best_kept::kBeaten)
      << error;
  EXPECT_EQ(kept.lap.frames(), lap_.frames());
  EXPECT_EQ(inode_of(path_), before) << "the kept file was written again";
  EXPECT_EQ(file_text(path_), bytes);
}
