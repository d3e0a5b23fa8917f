/*
 * Turns a physical key, as SDL numbers it by position and not by the character the layout gives
 * it, into the code and prefix flag that the input side sends. It keeps no state: input_bind asks
 * it once for each scancode to fill its table, then lays the unbound and bound keys over the
 * answers. Codes stay below 0x80, because send sets the release bit on top of them and hold uses
 * them as an index into 128 counters.
 */
#include "platform/window/sdl_keys.h"

// Runs of keys are worked out from their offset, the rest looked up one by one. A make code of 0
// means the key has none, and input_key drops such a key.
pc_key pc_key_for(SDL_Scancode sc) {
  // Letters, digits and the main block run in the PC's own order.
  static const uint8_t kLetters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                       0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                       0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  // SDL numbers letters by the alphabet but the PC by keyboard rows, hence the table: D is offset
  // 3 and gives 0x20.
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return {kLetters[sc - SDL_SCANCODE_A], false};
  // SDL puts 0 after 9, as the PC's row does, so 0 is offset 9 and gives 0x0B.
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0)
    return {static_cast<uint8_t>(0x02 + (sc - SDL_SCANCODE_1)), false};
  // The run ends at F10 with 0x44; F11 and F12 have codes away from it, so they are cases below.
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F10)
    return {static_cast<uint8_t>(0x3B + (sc - SDL_SCANCODE_F1)), false};
  switch (sc) {
    case SDL_SCANCODE_ESCAPE:
      return {0x01, false};
    case SDL_SCANCODE_MINUS:
      return {0x0C, false};
    case SDL_SCANCODE_EQUALS:
      return {0x0D, false};
    case SDL_SCANCODE_BACKSPACE:
      return {0x0E, false};
    case SDL_SCANCODE_TAB:
      return {0x0F, false};
    case SDL_SCANCODE_LEFTBRACKET:
      return {0x1A, false};
    case SDL_SCANCODE_RIGHTBRACKET:
      return {0x1B, false};
    case SDL_SCANCODE_RETURN:
      return {0x1C, false};
    case SDL_SCANCODE_LCTRL:
      return {0x1D, false};
    case SDL_SCANCODE_SEMICOLON:
      return {0x27, false};
    case SDL_SCANCODE_APOSTROPHE:
      return {0x28, false};
    case SDL_SCANCODE_GRAVE:
      return {0x29, false};
    case SDL_SCANCODE_LSHIFT:
      return {0x2A, false};
    case SDL_SCANCODE_BACKSLASH:
      return {0x2B, false};
    case SDL_SCANCODE_COMMA:
      return {0x33, false};
    case SDL_SCANCODE_PERIOD:
      return {0x34, false};
    case SDL_SCANCODE_SLASH:
      return {0x35, false};
    case SDL_SCANCODE_RSHIFT:
      return {0x36, false};
    case SDL_SCANCODE_KP_MULTIPLY:
      return {0x37, false};
    case SDL_SCANCODE_LALT:
      return {0x38, false};
    case SDL_SCANCODE_SPACE:
      return {0x39, false};
    case SDL_SCANCODE_CAPSLOCK:
      return {0x3A, false};
    case SDL_SCANCODE_NUMLOCKCLEAR:
      return {0x45, false};
    case SDL_SCANCODE_SCROLLLOCK:
      return {0x46, false};
    // The keypad sends the cursor codes itself, without a prefix.
    case SDL_SCANCODE_KP_7:
      return {0x47, false};
    case SDL_SCANCODE_KP_8:
      return {0x48, false};
    case SDL_SCANCODE_KP_9:
      return {0x49, false};
    case SDL_SCANCODE_KP_MINUS:
      return {0x4A, false};
    case SDL_SCANCODE_KP_4:
      return {0x4B, false};
    case SDL_SCANCODE_KP_5:
      return {0x4C, false};
    case SDL_SCANCODE_KP_6:
      return {0x4D, false};
    case SDL_SCANCODE_KP_PLUS:
      return {0x4E, false};
    case SDL_SCANCODE_KP_1:
      return {0x4F, false};
    case SDL_SCANCODE_KP_2:
      return {0x50, false};
    case SDL_SCANCODE_KP_3:
      return {0x51, false};
    case SDL_SCANCODE_KP_0:
      return {0x52, false};
    case SDL_SCANCODE_KP_PERIOD:
      return {0x53, false};
    case SDL_SCANCODE_NONUSBACKSLASH:
      return {0x56, false};
    case SDL_SCANCODE_F11:
      return {0x57, false};
    case SDL_SCANCODE_F12:
      return {0x58, false};
    // The grey keys: E0h, then the code of their keypad twin.
    case SDL_SCANCODE_KP_ENTER:
      return {0x1C, true};
    case SDL_SCANCODE_RCTRL:
      return {0x1D, true};
    // The twin here is the main block's slash, 0x35.
    case SDL_SCANCODE_KP_DIVIDE:
      return {0x35, true};
    case SDL_SCANCODE_RALT:
      return {0x38, true};
    // Same code as keypad 7, but the flag gives it a counter of its own in hold, so letting go of
    // one does not release the other.
    case SDL_SCANCODE_HOME:
      return {0x47, true};
    case SDL_SCANCODE_UP:
      return {0x48, true};
    case SDL_SCANCODE_PAGEUP:
      return {0x49, true};
    case SDL_SCANCODE_LEFT:
      return {0x4B, true};
    case SDL_SCANCODE_RIGHT:
      return {0x4D, true};
    case SDL_SCANCODE_END:
      return {0x4F, true};
    case SDL_SCANCODE_DOWN:
      return {0x50, true};
    case SDL_SCANCODE_PAGEDOWN:
      return {0x51, true};
    case SDL_SCANCODE_INSERT:
      return {0x52, true};
    case SDL_SCANCODE_DELETE:
      return {0x53, true};
    case SDL_SCANCODE_LGUI:
      return {0x5B, true};
    case SDL_SCANCODE_RGUI:
      return {0x5C, true};
    case SDL_SCANCODE_APPLICATION:
      return {0x5D, true};
    // Print Screen, Pause and scancodes without a key end here; a binding in the configuration can
    // still give them a code.
    default:
      return {0, false};
  }
}
