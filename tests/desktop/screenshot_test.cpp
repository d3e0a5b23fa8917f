// Screenshots: the folder they go to, and the file: the screen at 4:3 under
// a name of its own, never over an earlier one.
#include "desktop/screenshot.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/data_folders.h"
#include "machine/mode13.h"
#include "tests/temp_folder.h"

namespace {

// Sets an environment variable for one test, and puts it back.
struct scoped_env {
  // The old value is copied, because the pointer from getenv may not survive the setenv that
  // follows.
  std::string name, saved;
  // Tells a variable that was unset from one set to nothing, so that each is put back as it was.
  bool had;
  // A null value removes the variable for the length of the scope.
  scoped_env(const char* n, const char* value) : name(n) {
    const char* old = std::getenv(n);
    had = old != nullptr;
    if (had) saved = old;
    if (value)
      setenv(n, value, 1);
    else
      unsetenv(n);
  }
  ~scoped_env() {
    if (had)
      setenv(name.c_str(), saved.c_str(), 1);
    else
      unsetenv(name.c_str());
  }
};

TEST(PicturesFolder, TheEnvironmentsFirstThenUserDirsThenTheCurrentFolder) {
  temp_folder home;
  std::filesystem::create_directories(home.path + "/Pictures");
  std::filesystem::create_directories(home.path + "/shots");
  std::filesystem::create_directories(home.path + "/.config");
  // HOME points into the scratch folder and XDG_CONFIG_HOME is unset, so the user-dirs file is
  // looked for in the scratch .config and the real user's folders play no part.
  scoped_env config("XDG_CONFIG_HOME", nullptr), h("HOME", home.path.c_str());
  {
    // No user-dirs.dirs exists yet, so this answer can come from the variable alone. The block
    // ends its life before the next checks.
    scoped_env pictures("XDG_PICTURES_DIR", (home.path + "/shots").c_str());
    EXPECT_EQ(pictures_folder(), home.path + "/shots/");
  }
  // Leaving the block put back whatever the outside environment had, so the variable has to be
  // removed again.
  scoped_env pictures("XDG_PICTURES_DIR", nullptr);
  EXPECT_EQ(pictures_folder(), "") << "no user-dirs.dirs";
  // The comment and the desktop's entry come first, so the reader must pass over both, and $HOME
  // must be replaced by the scratch folder's path.
  std::ofstream(home.path + "/.config/user-dirs.dirs")
      << "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
         "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n";
  EXPECT_EQ(pictures_folder(), home.path + "/Pictures/");
  // The file still names this folder; the answer changes because the folder itself is looked for.
  std::filesystem::remove(home.path + "/Pictures");
  EXPECT_EQ(pictures_folder(), "") << "a folder that is not there";
}

TEST(Screenshot, TheScreenAt4To3UnderANewName) {
  temp_folder folder;
  uint8_t screen[kVideoBytes];
  for (int i = 0; i < kVideoBytes; ++i)
    screen[i] = static_cast<uint8_t>(i / kScreenWidth);  // row number
  uint8_t dac[256][3] = {};
  // DAC levels run from 0 to 63, so the reds repeat after 64 rows: row 70 has red 6.
  for (int i = 0; i < 256; ++i) dac[i][0] = static_cast<uint8_t>(i & 63);
  std::string first, second, error;
  // Two shots in the same second: the second takes the next free name.
  const std::time_t when = std::time(nullptr);
  // Both calls get the same time, which makes their names collide.
  ASSERT_TRUE(save_screenshot(screen, dac, folder.path, when, &first, &error)) << error;
  ASSERT_TRUE(save_screenshot(screen, dac, folder.path, when, &second, &error)) << error;
  EXPECT_NE(first, second);
  EXPECT_EQ(second.substr(second.size() - 6), "-2.png") << second;
  // Finds anything besides the pictures, such as a partly written file under another extension.
  for (const auto& entry : std::filesystem::directory_iterator(folder.path))
    EXPECT_EQ(entry.path().extension(), ".png") << "left behind: " << entry.path();

  png_image image{};
  // libpng's simplified reader needs a zeroed struct with its version set before the first call.
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, first.c_str())) << image.message;
  EXPECT_EQ(image.width, 640u);
  EXPECT_EQ(image.height, 480u);
  // The format must be chosen before the buffer is sized, as PNG_IMAGE_SIZE depends on it: 640 *
  // 480 * 3 = 921600 bytes.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  // Picture row y shows screen row (2y + 1) * 200 / 960; its red is that
  // row's DAC red at 8 bits.
  for (int y : {0, 1, 239, 479}) {
    // Rows 0 and 1 both show screen row 0. Row 239 gives 479 * 200 / 960 = 99, whose DAC red is
    // 35, and 35 << 2 | 35 >> 4 = 142.
    const int row = (2 * y + 1) * 200 / 960;
    const int red = (row & 63) << 2 | (row & 63) >> 4;
    EXPECT_EQ(rgb[static_cast<size_t>(y) * 640 * 3], red) << "picture row " << y;
  }
}

TEST(Screenshot, AFolderThatIsNotThereIsOneMessage) {
  uint8_t screen[kVideoBytes] = {}, dac[256][3] = {};
  std::string path, error;
  EXPECT_FALSE(
      save_screenshot(screen, dac, "/nonexistent/shots", std::time(nullptr), &path, &error));
  // The message must hold the path that was tried as well as the system's reason, so the prefix is
  // checked up to the start of the file's name.
  EXPECT_NE(error.find("/nonexistent/shots/vantrel-"), std::string::npos) << error;
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}

}  // namespace
