// The keyboard handler: which scan-code bytes press and release which keys and
// which change nothing, the controller and interrupt acknowledgement, and
// taking vector 9 over and giving it back.
#include "input/keyboard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <utility>
#include <vector>

#include "machine/machine_state.h"
#include "platform/platform.h"

namespace {

// The handler only ever stores 0 or 1, so an entry still holding this value
// was not written at all.
constexpr uint8_t kUntouched = 2;

void mark_table() {
  for (int i = 0; i < kKeyTableSize; ++i) key_table[i] = kUntouched;
}

// The table as it should be: untouched but for these (entry, value) stores.
std::vector<int> table_with(const std::vector<std::pair<int, int>>& stores) {
  std::vector<int> t(kKeyTableSize, kUntouched);
  for (auto [entry, value] : stores) t[entry] = value;
  return t;
}

std::vector<int> table() { return std::vector<int>(key_table, key_table + kKeyTableSize); }

class Installed : public testing::Test {
 protected:
  void SetUp() override {
    Install_Keyboard();
    mark_table();
  }
  void TearDown() override { Delete_Keyboard(); }
};

// ---- Bytes to table entries --------------------------------------------------

struct byte_case {
  const char* name;
  std::vector<uint8_t> bytes;               // delivered in order
  std::vector<std::pair<int, int>> stores;  // entries written, and with what
};
void PrintTo(const byte_case& c, std::ostream* os) { *os << c.name; }

class Bytes : public Installed, public testing::WithParamInterface<byte_case> {};

TEST_P(Bytes, ChangeExactlyTheirEntries) {
  const byte_case& c = GetParam();
  for (uint8_t b : c.bytes) plat_key_byte(b);
  EXPECT_EQ(table(), table_with(c.stores));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Bytes,
    testing::Values(
        byte_case{"esc_make", {0x01}, {{1, 1}}}, byte_case{"up_make", {0x48}, {{72, 1}}},
        byte_case{"highest_make_in_the_table", {99}, {{99, 1}}},
        byte_case{"esc_break", {0x81}, {{1, 0}}}, byte_case{"down_break", {0xD0}, {{80, 0}}},
        byte_case{"highest_break_in_the_table", {227}, {{99, 0}}},
        byte_case{"press_then_release", {0x48, 0xC8}, {{72, 0}}},
        byte_case{"typematic_repeats_keep_it_held", {0x4B, 0x4B, 0x4B}, {{75, 1}}},
        byte_case{"two_keys_one_released", {0x48, 0x4D, 0xC8}, {{72, 0}, {77, 1}}},
        byte_case{"byte_0", {0x00}, {}}, byte_case{"byte_128_not_a_release_of_0", {0x80}, {}},
        byte_case{"make_100", {100}, {}}, byte_case{"make_127", {127}, {}},
        byte_case{"break_228", {228}, {}}, byte_case{"break_255", {255}, {}},
        byte_case{"acknowledge_FAh", {0xFA}, {}}, byte_case{"resend_FEh", {0xFE}, {}},
        byte_case{"prefix_E0h_releases_96", {0xE0}, {{96, 0}}},
        byte_case{"prefix_E1h_releases_97", {0xE1}, {{97, 0}}},
        // The grey cursor keys: E0h, then the keypad cursor key's own code.
        byte_case{"grey_up_press", {0xE0, 0x48}, {{96, 0}, {72, 1}}},
        byte_case{"grey_right_press_and_release", {0xE0, 0x4D, 0xE0, 0xCD}, {{96, 0}, {77, 0}}}),
    [](const testing::TestParamInfo<byte_case>& info) { return info.param.name; });

TEST_F(Installed, KeysBeyondTheTableChangeNothing) {
  // Make codes 100..127 with 128 between them and their break codes 228..255.
  for (int b = 100; b <= 128; ++b) plat_key_byte(static_cast<uint8_t>(b));
  EXPECT_EQ(table(), table_with({})) << "after 100..128";
  for (int b = 228; b <= 255; ++b) plat_key_byte(static_cast<uint8_t>(b));
  EXPECT_EQ(table(), table_with({})) << "after 228..255";
}

TEST_F(Installed, HeldKeyReadsOneThroughManyBytesOfOthers) {
  plat_key_byte(0x48);
  for (int i = 0; i < 50; ++i) {
    plat_key_byte(0x4B);
    plat_key_byte(0xCB);
    plat_key_byte(0x48);  // typematic repeat
  }
  EXPECT_EQ(key_table[72], 1);
  EXPECT_EQ(key_table[75], 0);
}

// ---- Acknowledgement ------------------------------------------------------------

struct control_case {
  uint8_t before, after;  // port 61h
};

TEST_F(Installed, SystemControlPortKeepsOnlyBits7And1) {
  const control_case cases[] = {{0xFF, 0x82}, {0x7D, 0x00}, {0x80, 0x80}, {0x03, 0x02}};
  for (const control_case& c : cases) {
    plat_outportb(0x61, c.before);
    plat_key_byte(0x48);
    EXPECT_EQ(plat_inportb(0x61), c.after) << "port 61h was " << int{c.before};
  }
}

// ---- Taking vector 9 over and giving it back -----------------------------------

// Stands in for whatever handled the keyboard before the game.
struct previous_handler_log {
  int calls = 0;
  uint8_t last = 0;
};
previous_handler_log previous_log;

void previous_handler() {
  ++previous_log.calls;
  previous_log.last = plat_inportb(0x60);
  plat_outportb(0x20, 0x20);
}

class Vector9 : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = plat_get_vector(9);
    previous_log = {};
  }
  void TearDown() override { plat_set_vector(9, saved_); }
  plat_isr saved_ = nullptr;
};

TEST_F(Vector9, BiosHandlerDropsBytesBeforeInstallAndAfterDelete) {
  ASSERT_EQ(plat_get_vector(9), machine_bios_keyboard_isr);
  mark_table();
  plat_key_byte(0x48);
  EXPECT_EQ(table(), table_with({})) << "before Install_Keyboard";

  Install_Keyboard();
  EXPECT_EQ(Old_Key_Isr, machine_bios_keyboard_isr);
  EXPECT_EQ(plat_get_vector(9), New_Key_Int);
  plat_key_byte(0x48);
  EXPECT_EQ(key_table[72], 1);

  Delete_Keyboard();
  EXPECT_EQ(plat_get_vector(9), machine_bios_keyboard_isr);
  mark_table();
  plat_key_byte(0xC8);
  plat_key_byte(0x4B);
  EXPECT_EQ(table(), table_with({})) << "after Delete_Keyboard";
}

TEST_F(Vector9, DeleteGivesBackWhicheverHandlerWasThere) {
  plat_set_vector(9, previous_handler);
  Install_Keyboard();
  EXPECT_EQ(Old_Key_Isr, previous_handler);
  plat_key_byte(0x01);
  EXPECT_EQ(previous_log.calls, 0) << "the byte was passed on";
  EXPECT_EQ(key_table[1], 1);

  Delete_Keyboard();
  EXPECT_EQ(plat_get_vector(9), previous_handler);
  mark_table();
  plat_key_byte(0x81);
  EXPECT_EQ(previous_log.calls, 1);
  EXPECT_EQ(previous_log.last, 0x81);
  EXPECT_EQ(table(), table_with({}));
}

TEST_F(Vector9, KeyHeldWhenInstalledReadsReleasedUntilItsNextMake) {
  // Up held through a reinstall: its make code came before, its repeat after.
  Install_Keyboard();
  plat_key_byte(0x48);
  Delete_Keyboard();
  Install_Keyboard();
  EXPECT_EQ(key_table[72], 0);
  plat_key_byte(0x48);
  EXPECT_EQ(key_table[72], 1);
  Delete_Keyboard();
}

TEST_F(Vector9, InstallClearsEveryEntry) {
  for (int i = 0; i < kKeyTableSize; ++i) key_table[i] = 1;
  Install_Keyboard();
  EXPECT_EQ(table(), std::vector<int>(kKeyTableSize, 0));
  Delete_Keyboard();
}

}  // namespace
