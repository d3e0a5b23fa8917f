// The game's WebAssembly module (vantrel.js, loaded before the page's
// modules as the classic script emscripten makes): its page_* functions
// wrapped once, and the heap crossed both ways.
import { showMessages } from './dom.js';

// Loads the game into page.game and page.api; resolves once it runs.
export async function loadGame(page) {
  const module = await globalThis.createVantrel({
    // A fatal error ends the game's program; what it said is on the page.
    onExit: () => {
      page.running = false;
      showMessages([...page.gameLines, 'The game has stopped; load the page again to play.']);
    },
    print: (line) => console.log(line),
    printErr: (line) => {
      page.gameLines.push(line);
      console.info(line);
    },
  });
  page.game = module;
  page.api = wrap(module);
  page.timerHz = module.ccall('page_timer_hz', 'number', [], []);
  page.pulsesPerTick = module.ccall('page_pulses_per_tick', 'number', [], []);
}

function wrap(module) {
  const f = (name, result, args) => module.cwrap(name, result, args);
  return {
    driveStart: f('page_drive_start', null, ['string', 'number']),
    scriptBuffer: f('page_script_buffer', 'number', ['number']),
    watchStart: f('page_watch_start', 'string', ['number', 'string', 'number']),
    scriptTrack: f('page_script_track', 'string', ['number']),
    keyByte: f('page_key_byte', null, ['number']),
    frame: f('page_frame', 'number', ['number']),
    driveStop: f('page_drive_stop', null, []),
    runFrames: f('page_run_frames', 'number', ['number', 'number', 'string', 'number', 'number']),
    recording: f('page_recording', 'string', []),
    text: f('page_text', 'number', []),
    framesRun: f('page_frames_run', 'number', []),
    watching: f('page_watching', 'number', []),
    keyHeld: f('page_key_held', 'number', ['number']),
    recordedFrames: f('page_recorded_frames', 'number', []),
    screen: f('page_screen', 'number', ['number']),
    shown: f('page_shown', 'number', ['number']),
    soundStart: f('page_sound_start', null, []),
    soundTake: f('page_sound_take', 'number', ['number']),
    soundWaiting: f('page_sound_waiting', 'number', []),
    useTrackFile: f('page_use_track_file', null, ['string']),
    lapsDone: f('page_laps_done', 'number', []),
    lapFrames: f('page_lap_frames', 'number', ['number']),
    lapScript: f('page_lap_script', 'string', ['number']),
    setBest: f('page_set_best', 'number', ['number']),
    bestFrames: f('page_best_frames', 'number', []),
    clearGhosts: f('page_clear_ghosts', null, []),
    addGhost: f('page_add_ghost', 'number', ['number', 'string']),
    ghostsRaced: f('page_ghosts_raced', 'number', []),
    ghostName: f('page_ghost_name', 'string', ['number']),
    ghostFrames: f('page_ghost_frames', 'number', ['number']),
    authorScript: f('page_author_script', 'string', ['number']),
    sectors: f('page_sectors', 'number', []),
    takeLapSectors: f('page_take_lap_sectors', 'number', ['number']),
    takeMenuSectors: f('page_take_menu_sectors', 'number', []),
    menuTrack: f('page_menu_track', 'number', ['number', 'string']),
    menuSide: f('page_menu_side', 'number', []),
    menuMap: f('page_menu_map', 'number', []),
    menuLap: f('page_menu_lap', 'number', ['number']),
    menuMedalTime: f('page_menu_medal_time', 'number', ['number']),
    medalOf: f('page_medal_of', 'string', ['number', 'number', 'number', 'number', 'number']),
    addToLine: f('page_add_to_line', null, ['string']),
    lapSeconds: f('page_lap_seconds', 'string', ['number']),
    trackName: f('page_track_name', 'string', ['number']),
    trackPicture: f('page_track_picture', 'string', ['number']),
  };
}

// What the game said last of a call that failed (page_text).
export const gameText = (page) => page.game.UTF8ToString(page.api.text());

// A key script's bytes into the game's heap, where the game reads it (the
// same bytes a file gives the runner); null, or what is wrong.
export function scriptIn(page, bytes) {
  const at = page.api.scriptBuffer(bytes.length);
  if (!at) return gameText(page);
  page.game.HEAPU8.set(bytes, at);
  return null;
}

// A key script handed to the game through its heap: -1 when it is not taken.
export function handOver(page, take, script) {
  const bytes = new TextEncoder().encode(script);
  return scriptIn(page, bytes) ? -1 : take(bytes.length);
}

// The player's best sectors of a track (board.sectors, null: none kept) with
// those of a lap the game took in (take: a function of the game's that takes
// them): {sectors, theory}, theory their sum, the theoretical best.
export function withSectors(page, kept, take) {
  const at = page.api.sectors() / 4;
  const cells = page.game.HEAP32.subarray(at, at + 4);
  cells.set(kept || [0, 0, 0, 0]);
  const theory = take();
  return { sectors: [...page.game.HEAP32.subarray(at, at + 4)], theory };
}

// A lap's time as the game writes it.
export const seconds = (page, frames) => page.api.lapSeconds(frames);

// The screen as the game drew it, 320 x 200, RGBA, in base64 (for the tests).
export function screenBase64(page) {
  const at = page.api.screen(0);
  const bytes = page.game.HEAPU8.subarray(at, at + 320 * 200 * 4);
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000)
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  return btoa(text);
}
