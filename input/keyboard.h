// The keyboard: our own handler on the keyboard interrupt and the table of
// held keys it keeps.
#pragma once

#include <cstdint>

#include "machine/machine.h"
#include "machine/scan_codes.h"

inline constexpr int kKeyTableSize = 100;

// 1 while the key with that make code is held, 0 once released.
extern volatile uint8_t key_table[kKeyTableSize];
// Whatever handled vector 9 before Install_Keyboard.
extern plat_isr Old_Key_Isr;

void Install_Keyboard();
void Delete_Keyboard();
// The interrupt handler itself; only the keyboard controller calls it.
void New_Key_Int();
// What one scan-code byte does to a table of held keys: the handler's rule,
// for key_table and for the tables of cars fed from a key script.
void key_table_byte(volatile uint8_t* table, uint8_t byte);
