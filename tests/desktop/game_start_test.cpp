// The game's start: its command line, and which folder its pictures come
// from (beside the player, an installed game's, the checkout's, none).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "desktop/command_line.h"
#include "host/picture_folders.h"
#include "tests/temp_folder.h"
#include "track/track_list.h"

namespace {

// help, version and error are compared for each row, refused or not; track and file are compared
// when ok is true. Their defaults let a row that chooses no track stop at error, and a row naming
// a picture must spell out track 1 first, because the fields are filled by position.
struct command_case {
  const char* name;
  std::vector<std::string> words;
  bool ok;
  bool help, version;
  const char* error;
  int track = 1;          // the built-in track chosen
  const char* file = "";  // or the picture
};
// GoogleTest prints a failing row through this operator; without it the row would appear as raw
// bytes.
std::ostream& operator<<(std::ostream& os, const command_case& c) { return os << c.name; }

class CommandLine : public testing::TestWithParam<command_case> {};

TEST_P(CommandLine, SetsTheOptionsOrNamesTheBadWord) {
  const command_case& c = GetParam();
  // The row is const and the parser takes char*, so the words are copied into strings whose
  // characters may be written.
  std::vector<std::string> words = c.words;
  // The program's name goes in before any pointer is taken, since an insertion afterwards would
  // leave the pointers in argv dangling.
  words.insert(words.begin(), "vantrel");
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  // argv ends in a null pointer as main's does, but the count passed leaves it out: {"--track",
  // "3"} gives a count of 3 and four entries.
  argv.push_back(nullptr);
  game_options o;
  std::string error;
  EXPECT_EQ(parse_game_options(static_cast<int>(words.size()), argv.data(), &o, &error), c.ok);
  EXPECT_EQ(o.help, c.help);
  EXPECT_EQ(o.version, c.version);
  EXPECT_EQ(error, c.error);
  // A refused command line promises nothing here about the track, so it is checked on success
  // alone.
  if (c.ok) {
    EXPECT_EQ(o.track.number, c.track);
    EXPECT_EQ(o.track.file, c.file);
  }
}

// --help: each line a whole phrase within a terminal's 80 columns, no line
// left hanging on a word that wants the next (the pictures' "from"), and the
// picture of every built-in track named where the pictures are.
TEST(GameHelp, BreaksItsLinesWellAndNamesEveryTracksPicture) {
  const std::string help = kGameHelp;
  size_t start = 0;
  while (start < help.size()) {
    size_t end = help.find('\n', start);
    // A last line without a newline runs to the end of the text; start then becomes size() + 1 and
    // the loop stops.
    if (end == std::string::npos) end = help.size();
    const std::string line = help.substr(start, end - start);
    EXPECT_LE(line.size(), 80u) << line;
    // The space before each word makes it match as a whole word: "command" does not end in " and".
    // The size test comes first because a line shorter than the word would wrap the subtraction,
    // and compare would throw.
    for (const char* hanging : {" from", " and", " the", " of"})
      EXPECT_FALSE(line.size() >= std::strlen(hanging) &&
                   line.compare(line.size() - std::strlen(hanging), std::string::npos, hanging) ==
                       0)
          << "a line hangs on '" << hanging << "': " << line;
    start = end + 1;
  }
  // The search for pictures starts at this heading, so a name given earlier in the help does not
  // count. Without the heading there is no place to start, hence the assertion.
  const size_t pictures = help.find("Pictures:");
  ASSERT_NE(pictures, std::string::npos);
  for (const builtin_track& t : kBuiltinTracks)
    EXPECT_NE(help.find(t.picture, pictures), std::string::npos) << t.picture;
}

// bad_after_good shows that words are taken in order: version stays set although the next word is
// refused. "./2" is a file where a bare 2 would be a track number, and its row expects track 1
// because a picture leaves the number at its default. The names become parts of test names, so
// they must be unique and use underscores, not hyphens.
INSTANTIATE_TEST_SUITE_P(
    Words, CommandLine,
    testing::Values(
        command_case{"none", {}, true, false, false, ""},
        command_case{"help", {"--help"}, true, true, false, ""},
        command_case{"short_help", {"-h"}, true, true, false, ""},
        command_case{"version", {"--version"}, true, false, true, ""},
        command_case{"unknown", {"--fast"}, false, false, false, "--fast: unknown option"},
        command_case{
            "word", {"track2.pcx"}, false, false, false, "track2.pcx: unexpected argument"},
        command_case{
            "bad_after_good", {"--version", "-x"}, false, false, true, "-x: unknown option"},
        command_case{"track", {"--track", "3"}, true, false, false, "", 3},
        command_case{"track_equals", {"--track=2"}, true, false, false, "", 2},
        command_case{"track_file", {"--track", "mine.pcx"}, true, false, false, "", 1, "mine.pcx"},
        command_case{
            "track_file_named_by_digits", {"--track", "./2"}, true, false, false, "", 1, "./2"},
        command_case{"no_such_track",
                     {"--track", "4"},
                     false,
                     false,
                     false,
                     "--track 4: there is no track 4; the built-in tracks are 1 to 3, or give a "
                     "track picture (FILE.pcx)"},
        command_case{"track_zero",
                     {"--track", "0"},
                     false,
                     false,
                     false,
                     "--track 0: there is no track 0; the built-in tracks are 1 to 3, or give a "
                     "track picture (FILE.pcx)"},
        command_case{"track_without_value",
                     {"--track"},
                     false,
                     false,
                     false,
                     "--track: needs a track number or a picture"}),
    [](const auto& info) { return std::string(info.param.name); });

// A scratch tree laid out like an install (bin/, share/vantrel/), a build
// tree (build/ with its CMakeCache.txt) and a checkout (assets/), with the
// current folder a folder of its own inside it.
class PictureFolders : public testing::Test {
 protected:
  // The folders are made before the move, since current_path throws when its target is not there.
  // The old current folder is noted first so that TearDown can return to it.
  void SetUp() override {
    ASSERT_FALSE(root_.path.empty());
    for (const char* folder : {"/here", "/bin", "/share/vantrel", "/build", "/assets"})
      std::filesystem::create_directories(root_.path + folder);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(root_.path + "/here");
  }
  // The current folder belongs to the whole process, so it is put back for the tests that follow,
  // and before root_ is destroyed.
  void TearDown() override { std::filesystem::current_path(previous_); }
  // The temporary stream closes at the end of the statement, so the file is complete when the next
  // line looks for it. Its folder must exist already, as a failed open goes unnoticed here.
  void put(const std::string& path) { std::ofstream(root_.path + "/" + path) << "picture"; }
  // Joins without tidying: a trailing slash or a ".." stays as written, which matters because the
  // answers are compared as text.
  std::string at(const std::string& folder) { return root_.path + "/" + folder; }
  temp_folder root_;
  std::filesystem::path previous_;
};

// The marker of a build tree is not enough by itself: assets holds no picture yet, so the checkout
// is not chosen.
TEST_F(PictureFolders, NoneAnywhereIsTheCurrentFolder) {
  put("build/CMakeCache.txt");
  EXPECT_EQ(picture_folder(at("bin/"), at("assets")), "");
  EXPECT_EQ(picture_folder(at("build/"), at("assets")), "");
}

// The installed folder holds the same picture, so this answer shows the order of the search and
// not a lack of other choices.
TEST_F(PictureFolders, BesideThePlayerFirst) {
  put("here/track1.pcx");
  put("share/vantrel/track1.pcx");
  EXPECT_EQ(picture_folder(at("bin/"), at("assets")), "");
}

// One picture, here cars.pcx without any track, is enough to choose a folder. The path is built
// from the program's folder and keeps its "..".
TEST_F(PictureFolders, ThenTheInstalledGames) {
  put("share/vantrel/cars.pcx");
  EXPECT_EQ(picture_folder(at("bin/"), at("assets")), at("bin/../share/vantrel/"));
}

TEST_F(PictureFolders, ThenTheCheckoutsFromTheBuildTreeOnly) {
  put("assets/cars.pcx");
  put("assets/track1.pcx");
  EXPECT_EQ(picture_folder(at("bin/"), at("assets")), "") << "an installed game is no build tree";
  // The same assets folder is refused from bin/ and taken from build/, the difference being this
  // file beside the program. The answer ends in one slash whether or not the folder was given with
  // one.
  put("build/CMakeCache.txt");
  EXPECT_EQ(picture_folder(at("build/"), at("assets")), at("assets/"));
  EXPECT_EQ(picture_folder(at("build/"), at("assets/")), at("assets/"));
}

// A check that the name merely exists would stop at the current folder; the search must ask for a
// file and go on to the installed one.
TEST_F(PictureFolders, AFolderNamedLikeAPictureIsNone) {
  std::filesystem::create_directories(at("here/cars.pcx"));
  put("share/vantrel/cars.pcx");
  EXPECT_EQ(picture_folder(at("bin/"), ""), at("bin/../share/vantrel/"));
}

// The slash at the end lets a file name be appended directly. The test looks for its own
// executable, so renaming that target means changing the name here too.
TEST(ProgramFolder, IsTheFolderOfThisTest) {
  const std::string folder = program_folder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  EXPECT_TRUE(std::filesystem::exists(folder + "game_start_test"));
}

}  // namespace
