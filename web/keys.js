// The browser's keys as a PC keyboard sends them: set-1 make codes by
// KeyboardEvent.code, with the E0h prefix for the grey keys the original
// keyboard did not have. The keypad's arrows (Numpad8 and so on, NumLock off or
// on) send their codes without a prefix, as on a PC.
const plain = {
  Escape: 0x01, Minus: 0x0c, Equal: 0x0d, Backspace: 0x0e, Tab: 0x0f,
  BracketLeft: 0x1a, BracketRight: 0x1b, Enter: 0x1c, ControlLeft: 0x1d,
  Semicolon: 0x27, Quote: 0x28, Backquote: 0x29, ShiftLeft: 0x2a, Backslash: 0x2b,
  Comma: 0x33, Period: 0x34, Slash: 0x35, ShiftRight: 0x36, NumpadMultiply: 0x37,
  AltLeft: 0x38, Space: 0x39, CapsLock: 0x3a, NumLock: 0x45, ScrollLock: 0x46,
  Numpad7: 0x47, Numpad8: 0x48, Numpad9: 0x49, NumpadSubtract: 0x4a,
  Numpad4: 0x4b, Numpad5: 0x4c, Numpad6: 0x4d, NumpadAdd: 0x4e,
  Numpad1: 0x4f, Numpad2: 0x50, Numpad3: 0x51, Numpad0: 0x52, NumpadDecimal: 0x53,
  IntlBackslash: 0x56, F11: 0x57, F12: 0x58,
};
// The grey keys: E0h, then the code of their keypad twin.
const grey = {
  NumpadEnter: 0x1c, ControlRight: 0x1d, NumpadDivide: 0x35, AltRight: 0x38,
  Home: 0x47, ArrowUp: 0x48, PageUp: 0x49, ArrowLeft: 0x4b, ArrowRight: 0x4d,
  End: 0x4f, ArrowDown: 0x50, PageDown: 0x51, Insert: 0x52, Delete: 0x53,
  MetaLeft: 0x5b, MetaRight: 0x5c, ContextMenu: 0x5d,
};
// Letters and digits in the PC's own order.
const letters = [0x1e, 0x30, 0x2e, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
  0x31, 0x18, 0x19, 0x10, 0x13, 0x1f, 0x14, 0x16, 0x2f, 0x11, 0x2d, 0x15, 0x2c];
letters.forEach((make, i) => { plain['Key' + String.fromCharCode(65 + i)] = make; });
for (let i = 1; i <= 10; ++i) plain['Digit' + (i % 10)] = 0x01 + i;
for (let i = 1; i <= 10; ++i) plain['F' + i] = 0x3a + i;

// As in the window: W, A, S and D stand for the arrows, and send the very
// bytes the grey arrows send, so a drive records the same whichever are used.
const bound = { KeyW: 'ArrowUp', KeyS: 'ArrowDown', KeyA: 'ArrowLeft', KeyD: 'ArrowRight' };

// The key with this code: {make, extended}, or null if a PC has none.
export function forCode(code) {
  if (Object.hasOwn(bound, code)) code = bound[code];
  if (Object.hasOwn(grey, code)) return { make: grey[code], extended: true };
  if (Object.hasOwn(plain, code)) return { make: plain[code], extended: false };
  return null;
}

// The bytes a press or a release sends.
export function bytes(key, down) {
  const code = down ? key.make : key.make | 0x80;
  return key.extended ? [0xe0, code] : [code];
}

// Keys whose default would scroll the page.
export const scrolls = new Set(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Space',
  'PageUp', 'PageDown', 'Home', 'End']);
