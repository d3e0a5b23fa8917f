// Video memory and the BIOS data area's tick word.
#include <cstring>

#include "machine/machine.h"

namespace {
uint8_t video_memory[kVideoBytes];
volatile uint16_t bios_tick;
}  // namespace

uint8_t* plat_video_memory() { return video_memory; }
const volatile uint16_t* plat_tick_word() { return &bios_tick; }
void plat_set_tick(uint16_t tick) { bios_tick = tick; }
