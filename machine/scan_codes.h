// The PC keyboard's scan codes that the programs name. A key sends its make
// code when pressed and the make code plus kKeyReleased when let go; the grey
// keys (the arrows beside the keypad) send kKeyExtended first.
#pragma once

#include <cstdint>

// Esc ends the run; the backends also send it when the window is closed or a
// signal asks the program to end, so that it ends as Esc ends it.
inline constexpr uint8_t kKeyEsc = 0x01;
inline constexpr uint8_t kKeyG = 0x22;  // shows or hides the ghost
inline constexpr uint8_t kKeyN = 0x31;  // shows or hides the map
// Enter: the player's restarts the run at the start line (the gamepad's Back sends it too).
inline constexpr uint8_t kKeyEnter = 0x1C;
// The arrows the game drives by, on the keypad's codes (grey ones add kKeyExtended).
inline constexpr uint8_t kKeyUp = 0x48, kKeyLeft = 0x4B, kKeyRight = 0x4D, kKeyDown = 0x50;

inline constexpr uint8_t kKeyReleased = 0x80;
inline constexpr uint8_t kKeyExtended = 0xE0;
