// The ports the game touches: the VGA DAC (3C6h..3C9h), the keyboard
// controller's data port (60h), the system control port (61h) and the
// interrupt controller's command port (20h).
#include <cstring>

#include "machine/machine.h"
#include "machine/machine_state.h"

namespace {

struct dac_state {
  uint8_t rgb[256][3];
  uint8_t pixel_mask = 0xFF;
  uint8_t write_index = 0, write_component = 0;
  uint8_t read_index = 0, read_component = 0;
};
dac_state dac;

uint8_t keyboard_latch;      // the last scan-code byte, read on port 60h
uint8_t system_control;      // port 61h, kept as written
bool irq1_in_service;        // set when IRQ 1 is raised, cleared by EOI on 20h
plat_key_filter key_filter;  // a runner's watch on the bytes, or nullptr
void* key_filter_context;

}  // namespace

void plat_machine_enter_mode13() {
  std::memcpy(dac.rgb, plat_default_palette(), sizeof dac.rgb);
  dac.pixel_mask = 0xFF;
  std::memset(plat_video_memory(), 0, kVideoBytes);
}

void plat_dac_palette(uint8_t out[256][3]) {
  for (int i = 0; i < 256; ++i) std::memcpy(out[i], dac.rgb[i & dac.pixel_mask], 3);
}

uint8_t plat_inportb(uint16_t port) {
  switch (port) {
    case 0x60:
      return keyboard_latch;
    case 0x61:
      return system_control;
    case 0x3C6:
      return dac.pixel_mask;
    case 0x3C9: {
      // Each read returns the next component; after blue the index moves on.
      uint8_t v = dac.rgb[dac.read_index][dac.read_component];
      if (++dac.read_component == 3) dac.read_component = 0, ++dac.read_index;
      return v;
    }
    default:
      return 0xFF;
  }
}

void plat_outportb(uint16_t port, uint8_t value) {
  switch (port) {
    case 0x20:
      if (value == 0x20) irq1_in_service = false;  // non-specific end of interrupt
      break;
    case 0x61:
      system_control = value;
      break;
    case 0x3C6:
      dac.pixel_mask = value;
      break;
    case 0x3C7:
      dac.read_index = value, dac.read_component = 0;
      break;
    case 0x3C8:
      dac.write_index = value, dac.write_component = 0;
      break;
    case 0x3C9:
      // The DAC keeps 6 bits a component; three writes fill one entry and move on.
      dac.rgb[dac.write_index][dac.write_component] = value & 63;
      if (++dac.write_component == 3) dac.write_component = 0, ++dac.write_index;
      break;
    default:
      break;
  }
}

void plat_key_byte(uint8_t byte) {
  // A handler that never acknowledged the last byte gets no more, as on the PC.
  if (irq1_in_service) return;
  if (key_filter && !key_filter(key_filter_context, byte)) return;
  keyboard_latch = byte;
  irq1_in_service = true;
  plat_get_vector(9)();
}

void plat_set_key_filter(plat_key_filter filter, void* context) {
  key_filter = filter;
  key_filter_context = context;
}

void machine_bios_keyboard_isr() {
  // The BIOS's own handler: takes the byte and drops it (nobody reads the
  // type-ahead buffer), acknowledges the controller and the interrupt.
  (void)plat_inportb(0x60);
  plat_outportb(0x20, 0x20);
}
