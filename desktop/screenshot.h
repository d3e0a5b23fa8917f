// F12 in the window: the screen as a PNG in the player's pictures folder.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

// Writes the 320 x 200 screen, through the DAC's palette, as a 640 x 480
// picture (4:3, as the window shows it) named vantrel-YYYYMMDD-HHMMSS.png
// after the local time `when`, with -2, -3... if that is taken, in `folder`.
// Written beside and renamed into place. Returns the path, or false with
// *error saying why.
bool save_screenshot(const uint8_t* screen, const uint8_t dac[256][3], const std::string& folder,
                     std::time_t when, std::string* path, std::string* error);

// F12 in the window: the screen saved now in the player's pictures folder
// (host/data_folders.h), and one line on stderr of where or why not.
void keep_screenshot(const uint8_t* screen, const uint8_t dac[256][3]);
