// What the common machine's files share among themselves.
#pragma once

// The BIOS's keyboard handler, vector 9 until the game installs its own.
void machine_bios_keyboard_isr();
