// What the tests ask of the page, on window.vantrel beside the fields the
// page keeps there as it runs: frames at once, independent of the clock, and
// what the game holds and has done, read from the machine.
import { scriptIn, gameText, screenBase64 } from './game.js';
import { takeLaps } from './laps.js';
import { runEnded } from './run.js';
import { closeMenu } from './menu.js';
import { draw } from './screen.js';

export function setUpTestHook(page) {
  const hook = page.hook;
  // Runs a fresh drive of the key script (on track 1, or the one given;
  // watched, or timed as the player's drive) for up to n frames at once and
  // returns {frames, width, height, rgba}: the screen after the last frame,
  // 320 x 200, red, green, blue, alpha a pixel, in base64.
  hook.runFrames = (script, n, trackNumber = 1, asDrive = false) => {
    page.running = false;
    page.lapsTaken = 0;
    ++page.drives;
    const bytes = new TextEncoder().encode(script);
    const refused = scriptIn(page, bytes);
    if (refused) throw new Error(refused);
    const frames = page.api.runFrames(bytes.length, n, '', trackNumber, asDrive ? 1 : 0);
    if (frames < 0) throw new Error(gameText(page));
    if (asDrive) takeLaps(page);
    draw(page);
    runEnded(page);
    return { frames, width: 320, height: 200, rgba: screenBase64(page) };
  };
  hook.state = () => {
    const api = page.api;
    return {
      running: page.running,
      paused: page.paused,
      watching: !!api.watching(),
      frames: api.framesRun(),
      held: { up: api.keyHeld(0x48), down: api.keyHeld(0x50), left: api.keyHeld(0x4b),
        right: api.keyHeld(0x4d), esc: api.keyHeld(0x01) },
    };
  };
  hook.recording = () => page.api.recording();
  // The track menu closed as T closes it, with no key (a key starts the sound).
  hook.closeMenu = () => closeMenu(page);
  hook.screen = () => screenBase64(page);
  hook.soundWaiting = () => page.api.soundWaiting();
}
