// Our keyboard interrupt handler and the table of held keys.
#include "input/keyboard.h"

#include <cstring>

volatile uint8_t key_table[kKeyTableSize];
plat_isr Old_Key_Isr;

void New_Key_Int() {
  const uint8_t s = plat_inportb(0x60);
  // Acknowledge the byte to the controller through the system control port,
  // then the interrupt to the interrupt controller.
  plat_outportb(0x61, plat_inportb(0x61) & 0x82);
  plat_outportb(0x20, 0x20);
  key_table_byte(key_table, s);
}

void key_table_byte(volatile uint8_t* table, uint8_t s) {
  // Make codes 1..99 press, their break codes 129..227 release; everything
  // else (0, 100..128, 228..255, controller replies) is ignored. The prefixes
  // E0h and E1h read as releases of 96 and 97, so a grey cursor key lands on
  // the same entry as its keypad twin.
  if (s >= 1 && s < kKeyTableSize)
    table[s] = 1;
  else if (s > kKeyReleased && s - kKeyReleased < kKeyTableSize)
    table[s - kKeyReleased] = 0;
}

void Install_Keyboard() {
  Old_Key_Isr = plat_get_vector(9);
  for (int i = 0; i < kKeyTableSize; ++i) key_table[i] = 0;
  plat_set_vector(9, New_Key_Int);
}

void Delete_Keyboard() { plat_set_vector(9, Old_Key_Isr); }
