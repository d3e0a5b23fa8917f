// The track menu, as the window's: before the first run and on T (or the
// touch layout's tracks button), over the picture (HTML over the canvas,
// never the game's video memory). Each track has its name, its map, the
// player's best lap, the theoretical best (the sum of the player's best
// sectors), the board's record, the medal the best earns and the author
// time. It reads keys as the game does, WASD as the arrows, as the window's
// menu reads them after the bindings: the arrows choose, Enter drives the
// track, R drives it with its author lap as the first ghost, T closes, Esc
// ends the run as it does everywhere; a tap on a track drives it, its button
// races the author, the close button closes. The run stands while it is open.
import * as board from './board.js';
import { boardTrackOf } from './board_table.js';
import { $ } from './dom.js';
import { handOver, seconds, withSectors } from './game.js';
import * as pcKeys from './keys.js';
import { setPaused } from './run.js';
import { toggleFullscreen } from './screen.js';
import { toggleMute } from './sound.js';
import { chooseTrack } from './tracks.js';

const kMostBoardTracks = 12;  // the board's own tracks the menu lists
const builtin = (key) => /^\d+$/.test(key);
const fileOf = (key) => `board-${key.slice(0, 16)}.pcx`;  // where a board's picture is written

// The lap a kept script drives on the menu's track: {frames, theory}, or null.
function keptLap(page, key) {
  const script = board.best(key);
  if (!script) return null;
  const frames = handOver(page, page.api.menuLap, script);
  if (frames <= 0) return null;
  return { frames, theory: withSectors(page, board.sectors(key), page.api.takeMenuSectors).theory };
}

// One track of the menu, its picture read by the game already (menuTrack).
function entryOf(page, key, name) {
  const { api } = page;
  const side = api.menuSide();
  const at = api.menuMap();
  const map = new ImageData(new Uint8ClampedArray(page.game.HEAPU8.subarray(at, at + side * side * 4)), side, side);
  const t = boardTrackOf(page, key);
  const own = [0, 1, 2, 3].map((i) => api.menuMedalTime(i));
  const targets = t?.targets || (own[0] > 0 || own[1] > 0
    ? { author: own[0], gold: own[1], silver: own[2], bronze: own[3] } : null);
  const lap = keptLap(page, key);
  const medal = lap && targets
    ? api.medalOf(lap.frames, targets.author, targets.gold, targets.silver, targets.bronze) : '';
  const author = builtin(key) ? !!api.authorScript(Number(key)) : !!t?.author_lap;
  return { key, name, map, best: lap?.frames ?? null, medal,
    theory: lap?.theory ?? null,
    record: t?.record ? { player: t.record.player, frames: t.record.frames } : null,
    author: author ? targets?.author || 0 : null, targets };
}

// The menu's tracks: the built-in ones at once, the board's as their pictures come.
async function listMenu(page) {
  const built = ++page.menu.built;
  const entries = [];
  for (let n = 1; page.api.trackName(n); ++n) {
    if (page.api.menuTrack(n, '')) entries.push(entryOf(page, String(n), `Track ${n}: ${page.api.trackName(n)}`));
  }
  page.menu.tracks = entries;
  showMenu(page);
  const theirs = page.boardTracks ? [...page.boardTracks.values()].filter((t) => !t.number) : [];
  for (const t of theirs.slice(0, kMostBoardTracks)) {
    try {
      if (!page.game.FS.analyzePath(fileOf(t.id)).exists) page.game.FS.writeFile(fileOf(t.id), await board.picture(t.id));
    } catch {
      continue;  // no picture: the track is not offered
    }
    if (built !== page.menu.built) return;  // the menu was made again meanwhile
    if (page.api.menuTrack(1, fileOf(t.id))) entries.push(entryOf(page, t.id, t.name));
    showMenu(page);
  }
}

const time = (page, frames) => (frames ? `${seconds(page, frames)} s` : '-');

function showMenu(page) {
  const { menu } = page;
  const list = $('menu-tracks');
  list.replaceChildren();
  menu.at = Math.min(menu.at, Math.max(0, menu.tracks.length - 1));
  menu.tracks.forEach((m, i) => {
    const li = document.createElement('li');
    li.className = i === menu.at ? 'at' : '';
    li.setAttribute('role', 'option');
    li.setAttribute('aria-selected', String(i === menu.at));
    const canvas = document.createElement('canvas');
    canvas.width = m.map.width;
    canvas.height = m.map.height;
    canvas.getContext('2d').putImageData(m.map, 0, 0);
    const title = document.createElement('strong');
    title.textContent = m.name;  // a board's name is text, never markup
    li.append(canvas, title);
    // The window's lines, in its order; the record's holder and the author
    // time besides, which the window has no room for.
    const lines = [
      `Best ${time(page, m.best)}`,
      `Ideal ${time(page, m.theory)}`,
      m.record ? `Record ${time(page, m.record.frames)} (${m.record.player})` : 'Record -',
      m.medal ? `${m.medal} medal` : m.targets ? 'No medal' : '',
    ];
    if (m.author !== null) lines.push(`Author ${time(page, m.author)}${page.authorFor === m.key ? ', raced' : ''}`);
    for (const line of lines.filter((l) => l)) {
      const span = document.createElement('span');
      span.textContent = line;
      li.append(span);
    }
    if (m.author !== null) {
      const race = document.createElement('button');
      race.type = 'button';
      race.className = 'author';
      race.textContent = 'Race the author';
      race.title = 'Drive this track with its author lap as the first ghost (R)';
      li.append(race);
    }
    // A tap or a click drives the track; on its button, with the author lap.
    li.addEventListener('click', (event) => {
      menu.at = i;
      pick(page, !!event.target.closest?.('button.author'));
    });
    list.append(li);
  });
  page.hook.menu = { open: menu.open, at: menu.at,
    tracks: menu.tracks.map((m) => ({ key: m.key, name: m.name, best: m.best, medal: m.medal,
      theory: m.theory, record: m.record, author: m.author })) };
}

// The menu made again while it is open: the board answered, a lap was kept.
export function refreshMenu(page) {
  if (page.menu.open) listMenu(page);
}

export function openMenu(page) {
  const { menu } = page;
  menu.open = true;
  menu.paused = page.paused;  // the player's own pause, kept when it closes
  $('menu').hidden = false;
  $('paused').hidden = true;
  document.querySelector('#touch [data-action=tracks]').setAttribute('aria-pressed', 'true');
  const at = menu.tracks.findIndex((m) => m.key === page.trackKey);
  if (at >= 0) menu.at = at;
  listMenu(page);  // the run stands after its next frame (run.js)
}

export function closeMenu(page) {
  page.menu.open = false;
  $('menu').hidden = true;
  document.querySelector('#touch [data-action=tracks]').setAttribute('aria-pressed', 'false');
  if (page.hook.menu) page.hook.menu.open = false;
  if (page.menu.paused && page.paused) $('paused').hidden = false;
  else setPaused(page, false);
}

// The menu's close button, for a mouse or a finger.
export function setUpMenu(page) {
  $('menu-close').addEventListener('click', () => {
    if (page.menu.open) closeMenu(page);
  });
}

// T, and the touch layout's tracks button.
export function toggleMenu(page) {
  if (page.menu.open) closeMenu(page);
  else openMenu(page);
}

// The track the arrows are on driven from its start line; with `author`,
// its author lap racing as the first ghost (as R picks it in the window).
function pick(page, author) {
  const m = page.menu.tracks[page.menu.at];
  if (!m || (author && m.author === null)) return;
  page.authorFor = author ? m.key : null;
  if (author) page.authorAt = ++page.picks;
  closeMenu(page);
  chooseTrack(page, m.key);
}

// The keys as the game reads them (the PC's make codes, WASD the arrows').
const kEsc = 0x01, kEnter = 0x1c, kT = 0x14, kR = 0x13;
const kBack = new Set([0x4b, 0x48]), kOn = new Set([0x4d, 0x50]);  // left, up; right, down
// The page's own keys that work in the menu as they do in a run (the window's
// are its own, menu or not); P does not: the menu holds the run already.
const ownKeys = { KeyM: toggleMute, KeyF: toggleFullscreen };

// A key while the menu is open, or T: true when the menu takes it.
export function menuKey(page, event) {
  const { menu } = page;
  const byte = pcKeys.forCode(event.code)?.make;
  if (event.ctrlKey || event.metaKey || event.altKey) return menu.open;  // the browser's own
  if (!menu.open) {
    if (byte !== kT) return false;
    if (!event.repeat) openMenu(page);
    return true;
  }
  if (byte === kEsc && !event.repeat) {
    // Esc ends the run, as outside the menu (the window's Esc quits from it).
    closeMenu(page);
    return false;
  }
  event.preventDefault();
  if (event.repeat && !kBack.has(byte) && !kOn.has(byte)) return true;
  if (ownKeys[event.code]) {
    ownKeys[event.code](page);
    return true;
  }
  const count = menu.tracks.length;
  if (byte === kT) closeMenu(page);
  else if (count && kBack.has(byte)) menu.at = (menu.at + count - 1) % count;
  else if (count && kOn.has(byte)) menu.at = (menu.at + 1) % count;
  else if (byte === kEnter) pick(page, false);
  else if (byte === kR) pick(page, true);
  if (menu.open) showMenu(page);
  return true;
}
