// The player's keys and the touch buttons, turned into the PC key bytes the
// game reads (keys.js). What is held is kept in page.held, so that nothing
// sticks when the page stops looking, and a restart presses it again.
import { $ } from './dom.js';
import * as pcKeys from './keys.js';
import { menuKey, toggleMenu } from './menu.js';
import { drive, restart, setPaused } from './run.js';
import { toggleFullscreen } from './screen.js';
import { toggleMute } from './sound.js';

function send(page, key, down) {
  for (const byte of pcKeys.bytes(key, down)) page.api.keyByte(byte);
}

export function press(page, name, key) {
  // A key held down repeats its make code, as a PC keyboard's typematic does.
  page.held.set(name, key);
  if (page.running) send(page, key, true);
}

export function release(page, name) {
  const key = page.held.get(name);
  if (!key) return;
  page.held.delete(name);
  if (page.running) send(page, key, false);
}

// Every held key let go, so none sticks while the page is not looking.
export function releaseAll(page) {
  for (const name of [...page.held.keys()]) release(page, name);
  for (const b of document.querySelectorAll('#touch button.held')) b.classList.remove('held');
}

// A key pressed on the bar's controls or the end of a run's buttons is theirs.
function inControl(event) {
  return event.target instanceof Element && event.target.closest('#bar, #over, input');
}
// But for the track menu's: T opens it over the end of a run too, and while it
// is open the keys are its own.
const inBar = (event) => event.target instanceof Element && event.target.closest('#bar, input');

// Typing a name on the board is no driving.
const typing = (event) => event.target instanceof HTMLInputElement && event.target.type === 'text';

// The page's own keys, and their touch buttons (data-action): the sound off
// and on, and the pause.
const toggleSound = (page) => toggleMute(page);
const togglePause = (page) => setPaused(page, !page.paused);
const pageKeys = { KeyM: toggleSound, KeyP: togglePause, Pause: togglePause };
const pageButtons = { sound: toggleSound, pause: togglePause };

const isEnter = (event) => event.code === 'Enter' || event.code === 'NumpadEnter';

function keyDown(page, event) {
  if (!page.api || typing(event)) return;
  if (!inBar(event) && menuKey(page, event)) return;  // the track menu's keys, and T
  if (!page.running) {
    if (isEnter(event) && !inControl(event)) {
      event.preventDefault();
      drive(page);
    }
    return;
  }
  if (event.ctrlKey || event.metaKey) return;  // the browser's own shortcuts
  // Enter starts again at the start line at once, as in the window.
  if (isEnter(event) && !inControl(event)) {
    event.preventDefault();
    if (!event.repeat) restart(page);
    return;
  }
  if (event.code === 'KeyF' && !event.repeat && !page.held.has('KeyF')) toggleFullscreen();
  const own = pageKeys[event.code];
  if (own) {  // the page's own keys: the game never sees them
    if (!event.repeat) own(page);
    return;
  }
  // Esc ends the run, paused or not: the game must run a frame to see it.
  if (event.code === 'Escape') setPaused(page, false);
  const key = pcKeys.forCode(event.code);
  if (!key) return;
  if (pcKeys.scrolls.has(event.code) || event.code === 'Tab') event.preventDefault();
  press(page, event.code, key);
}

export function setUpKeys(page) {
  window.addEventListener('keydown', (event) => keyDown(page, event));
  window.addEventListener('keyup', (event) => {
    if (!page.api) return;
    if (pcKeys.scrolls.has(event.code)) event.preventDefault();
    release(page, event.code);
  });
  window.addEventListener('blur', () => releaseAll(page));
  // A hidden page waits, as the window does when it loses the keyboard; P
  // goes on.
  document.addEventListener('visibilitychange', () => {
    if (!document.hidden) return;
    releaseAll(page);
    setPaused(page, true);
  });
}

// The touch buttons send the bytes of the keyboard's keys: the grey arrows,
// and G for the ghost.
const touchKeys = { up: 'ArrowUp', down: 'ArrowDown', left: 'ArrowLeft', right: 'ArrowRight',
  ghost: 'KeyG' };

function holdOnTouch(page, button) {
  const code = touchKeys[button.dataset.key];
  const name = 'touch-' + code;
  const down = (event) => {
    event.preventDefault();
    if (page.menu.open) return;  // the menu takes the keys, as it takes the keyboard's
    try {
      // The finger may slide off the button and still hold it.
      button.setPointerCapture(event.pointerId);
    } catch { /* a pointer the browser does not know */ }
    button.classList.add('held');
    press(page, name, pcKeys.forCode(code));
  };
  const up = (event) => {
    event.preventDefault();
    button.classList.remove('held');
    release(page, name);
  };
  button.addEventListener('pointerdown', down);
  button.addEventListener('pointerup', up);
  button.addEventListener('pointercancel', up);
  button.addEventListener('lostpointercapture', up);
  button.addEventListener('contextmenu', (event) => event.preventDefault());
}

// A button of the page's own keys acts on the press, as its key does, and,
// as its key, only while a run is on, the pause not while the track menu
// holds the run; the tracks button, as T, at any time.
function actOnTouch(page, button) {
  const what = button.dataset.action;
  button.addEventListener('pointerdown', (event) => {
    event.preventDefault();
    if (!page.api) return;
    if (what === 'tracks') toggleMenu(page);
    else if (page.running && !(what === 'pause' && page.menu.open)) pageButtons[what](page);
  });
  button.addEventListener('contextmenu', (event) => event.preventDefault());
}

export function setUpTouch(page) {
  for (const button of document.querySelectorAll('#touch button[data-key]')) holdOnTouch(page, button);
  for (const button of document.querySelectorAll('#touch button[data-action]')) actOnTouch(page, button);
  const showTouch = () => {
    $('touch').hidden = false;
    // The picture makes room for the buttons; the page below it scrolls.
    document.documentElement.classList.add('touch');
    document.body.classList.add('touch');
  };
  if (window.matchMedia('(pointer: coarse)').matches) showTouch();
  window.addEventListener('touchstart', showTouch, { once: true, passive: true });
}
