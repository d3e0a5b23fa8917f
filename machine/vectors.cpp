// The interrupt vector table, as far as the game uses it: vector 9, the
// keyboard. Every other vector holds a handler that does nothing.
#include "machine/machine.h"
#include "machine/machine_state.h"

namespace {
void no_handler() {}
plat_isr vectors[256];
}  // namespace

plat_isr plat_get_vector(uint8_t number) {
  if (vectors[number]) return vectors[number];
  return number == 9 ? machine_bios_keyboard_isr : no_handler;
}

void plat_set_vector(uint8_t number, plat_isr handler) { vectors[number] = handler; }
